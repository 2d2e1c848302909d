// Packed dictionaries: short UTF-8 keys mapped to values in a few flat arrays (one block of key
// bytes, one array of slots, an optional hash index built lazily above 5 entries and, for scalar
// values, one array of 16-bit units holding every value in its pointer form). They store the
// attributes and element names of value bags; entries keep their insertion order everywhere.
// Lookups change the dictionary (the lazy index, cached value objects): even readers need the
// caller's lock. Stream forms come from outside and are checked before anything is allocated.
#pragma once

#include <string>

#include "nuxo/Kernel.h"
#include "nuxo/VObject.h"
#include "nuxo/VPodArray.h"

namespace nuxo {

class VString;
class VStream;
class VValueSingle;
class VBagArray;

// A key: UTF-8 bytes (not necessarily terminated; the length rules), with their hash code. Keys
// match by exact bytes: case and normalisation count. A stored key is at most 255 bytes.
class StPackedDictionaryKey {
public:
    static constexpr VSize kMaxLength = 255;
    struct NoCopy {};

    // The empty key.
    StPackedDictionaryKey() = default;
    // A zero-terminated UTF-8 text (a literal, a path): pointed at, not copied; it must outlive the key.
    // Built at compile time from a literal, so that keys of static storage are usable from any
    // other static initialiser.
    constexpr StPackedDictionaryKey(const char* text)
        : fKey(text != nullptr ? text : ""),
          fKeyLength(text != nullptr ? std::char_traits<char>::length(text) : 0),
          fHashCode(GetHashCode(fKey, VSize(fKeyLength))) {}
    // The bytes are copied.
    StPackedDictionaryKey(const char* bytes, VSize length);
    // The bytes are pointed at, not copied.
    StPackedDictionaryKey(const char* bytes, VSize length, NoCopy);
    // The text in UTF-8; a text longer than 255 bytes in UTF-8 gives the empty key.
    StPackedDictionaryKey(const VString& text);
    // A zero-terminated wide text; too long, or holding a character that is not one, gives the empty key.
    StPackedDictionaryKey(const wchar_t* text);
    StPackedDictionaryKey(const StPackedDictionaryKey& other) { _CopyFrom(other); }
    StPackedDictionaryKey& operator=(const StPackedDictionaryKey& other);
    ~StPackedDictionaryKey();

    const char* GetKey() const { return fKey; }
    VSize GetKeyLength() const { return VSize(fKeyLength); }
    uint64_t GetHashCode() const { return fHashCode; }
    bool IsEmpty() const { return fKeyLength == 0; }
    bool Equals(const char* bytes, VSize length) const;
    bool operator==(const StPackedDictionaryKey& other) const { return Equals(other.fKey, other.GetKeyLength()); }
    // The key as text.
    void GetString(VString& outText) const;

    // Folds the length and at most 16 bytes (all of a short text, else the first and last 8) into
    // 32 bits; stored keys, keys read from streams and searched keys all hash this way.
    static constexpr uint64_t GetHashCode(const char* bytes, VSize length) {
        uint32_t h = uint32_t(length);
        if (length <= 16) {
            for (VSize i = 0; i < length; ++i) h = h * 257u + uint8_t(bytes[i]);
        } else {
            for (VSize i = 0; i < 8; ++i) h = h * 257u + uint8_t(bytes[i]);
            for (VSize i = length - 8; i < length; ++i) h = h * 257u + uint8_t(bytes[i]);
        }
        return h;
    }

    void _CopyFrom(const StPackedDictionaryKey& other);

private:
    void _SetFromUTF16(const char16_t* units, int32_t count);
    bool _Own(const char* bytes, VSize length);
    void _Release();

    const char* fKey = "";
    uint64_t fKeyLength = 0;
    char* fOwnedBuffer = nullptr;
    uint64_t fHashCode = 0;
};

// The hash index: a table of 32-bit cells holding slot indexes (0xFFFFFFFF for an empty cell),
// sized to a prime for the entry count. A cell only says where to start scanning the slots.
class _VHashKeyMap {
public:
    static constexpr uint32_t kEmptyCell = 0xFFFFFFFFu;

    static uint32_t _ComputeHashVectorSize(uint64_t entryCount);

    bool IsEmpty() const { return fCells.IsEmpty(); }
    VSize GetCellCount() const { return fCells.Size(); }
    uint32_t GetCell(VSize i) const { return fCells[i]; }
    void Clear() { fCells.Clear(); }
    bool CopyFrom(const _VHashKeyMap& other) {
        fProbed = other.fProbed;
        return fCells.CopyFrom(other.fCells);
    }
    // True when every slot sits where Put would have put it (the index was built here, or read and
    // checked): a lookup may then follow the probe sequence and stop at the first empty cell.
    bool IsProbed() const { return fProbed; }
    void SetProbed(bool probed) { fProbed = probed; }

    // A table of empty cells for that many entries; false, with an empty index, without memory.
    bool Rebuild(uint64_t entryCount);
    // False when every cell is taken.
    bool Put(uint64_t hashCode, uint32_t slotIndex);

    // The stream form: the cell count and the cells. Reading checks the count against the bytes
    // left and every cell against the number of slots; false (the stream's error set) otherwise.
    bool Rebuild(VStream* stream, uint32_t slotCount);
    void WriteToStream(VStream* stream) const;

private:
    VPodArray<uint32_t> fCells;
    bool fProbed = false;
};

// The value policies: which kind of value a dictionary holds.
class VPackedValue_VValueSingle {
public:
    // The size in bytes of the packed run at run (its kind unit included, padding excluded).
    static VSize GetRunSize(const uint16_t* run);
    // Writes the value over the run when the run has exactly the value's size.
    static bool SaveValueCheckSpace(const VValueSingle& value, uint16_t* run);
    // The units a value takes when packed: its kind unit and its pointer form, padded.
    static VSize GetUnitsFor(const VValueSingle& value);
    static void WriteRun(const VValueSingle& value, uint16_t* run);
};

class VPackedValue_VBagArray {};

template <class Policy>
struct _VPackedDictionary_slot;

template <>
struct _VPackedDictionary_slot<VPackedValue_VBagArray> {
    uint64_t fKeyOffset;
    VBagArray* fValue;  // one reference held, or null
};

template <class Policy>
struct _VPackedDictionary_with_backstore_slot;

template <>
struct _VPackedDictionary_with_backstore_slot<VPackedValue_VValueSingle> {
    uint64_t fKeyOffset;
    uint64_t fValueOffset;        // in 16-bit units; the run ends where the next slot's begins
    VValueSingle* fFrontValue;    // owned; when set, the current value
};

// Keys, slots and the hash index, shared by both dictionaries. Slot indexes here count from 0.
template <class Slot>
class VPackedDictionary_base : public VObject {
public:
    VPackedDictionary_base() = default;
    VPackedDictionary_base(const VPackedDictionary_base& other);
    VPackedDictionary_base& operator=(const VPackedDictionary_base&) = delete;

    VIndex GetCount() const { return VIndex(fSlots.Size()); }
    bool IsEmpty() const { return fSlots.IsEmpty(); }
    bool Exists(const StPackedDictionaryKey& key) const { return _Find(key) != _End(); }
    // The 0-based index of the key, or -1.
    VIndex FindIndex(const StPackedDictionaryKey& key) const;
    // The key bytes of the entry at a 0-based index (not terminated).
    const char* GetKeyBytes(VIndex index, VSize* outLength) const;
    void GetKeyString(VIndex index, VString& outName) const;
    bool HasHashIndex() const { return !fHashMap.IsEmpty(); }
    VSize GetHashCellCount() const { return fHashMap.GetCellCount(); }

protected:
    Slot* _End() const { return fSlots.end(); }
    Slot* _Find(const StPackedDictionaryKey& key) const;
    // Returns the new slot, or the end when memory failed or the key is over-long.
    Slot* _AppendKeyAndSlot(const StPackedDictionaryKey& key, const Slot& slot);
    void _WriteKeysToStream(VStream* stream, bool withHashIndex) const;
    // False, with the stream's error set, for a malformed or cut keys section.
    bool _ReadKeysFromStream(VStream* stream);
    // Removes the key bytes and the slot of the entry; the caller has released its value.
    void _RemoveKeyAndSlot(VSize index);
    void _ClearKeys();
    void _BuildHashIndex() const;
    // Whether an index read from a stream places every slot along its probe sequence.
    bool _IndexFollowsProbing() const;
    bool _KeyMatches(const Slot& slot, const StPackedDictionaryKey& key) const;

    VPodArray<uint8_t> fKeys;
    // Mutable with the index: lookups build the index and cache value objects in the slots.
    mutable VPodArray<Slot> fSlots;
    mutable _VHashKeyMap fHashMap;
};

// Attribute name to scalar value. Values live packed in the backstore; a value object exists only
// once a read needed another kind, a write did not fit the packed run, or SetValue handed one over.
template <class Policy>
class VPackedDictionary_with_backstore;

template <>
class VPackedDictionary_with_backstore<VPackedValue_VValueSingle>
    : public VPackedDictionary_base<_VPackedDictionary_with_backstore_slot<VPackedValue_VValueSingle>> {
public:
    using Slot = _VPackedDictionary_with_backstore_slot<VPackedValue_VValueSingle>;

    VPackedDictionary_with_backstore() = default;
    VPackedDictionary_with_backstore(const VPackedDictionary_with_backstore& other);
    ~VPackedDictionary_with_backstore() override;
    // The copy reads every value from its packed runs (the source is packed first).
    VPackedDictionary_with_backstore& operator=(const VPackedDictionary_with_backstore& other);

    // Stores a copy of the value under an existing key; false, nothing changed, when absent.
    bool SetExistingValue(const StPackedDictionaryKey& key, const VValueSingle& value);
    // Adds a key the caller knows to be absent, with a packed copy of the value.
    bool Append(const StPackedDictionaryKey& key, const VValueSingle& value);
    // Makes the object the entry's value, taking ownership; adds the key when absent.
    void SetValue(const StPackedDictionaryKey& key, VValueSingle* value);
    // False when absent; otherwise outValue gets the value converted to its kind.
    bool GetValue(const StPackedDictionaryKey& key, VValueSingle& outValue) const;
    // The value object of the entry at a 0-based index (made from the packed run and kept when
    // there is none); the dictionary keeps ownership. Null out of range or for an unknown kind.
    VValueSingle* GetNthValue(VIndex index) const;
    // The value object of the key, as GetNthValue.
    VValueSingle* GetValuePtr(const StPackedDictionaryKey& key) const;
    // The kind of the entry at a 0-based index.
    uint16_t GetNthKind(VIndex index) const;
    // Removes the entry if present.
    void Clear(const StPackedDictionaryKey& key);
    // Removes every entry.
    void Destroy();
    // Tells the dictionary that a value object it handed out was changed in place.
    void MarkPendingPack() const { fPendingPack = true; }

    VError WriteToStream(VStream* stream, bool withHashIndex) const;
    VError ReadFromStream(VStream* stream);

    void _Pack() const;
    bool IsPendingPack() const { return fPendingPack; }
    VSize GetBackstoreUnits() const { return fBackstore.Size(); }

private:
    VSize _RunEnd(VSize slotIndex) const;
    VSize _RunUnits(VSize slotIndex) const { return _RunEnd(slotIndex) - VSize(fSlots[slotIndex].fValueOffset); }
    VValueSingle* _LoadFront(Slot& slot, VSize slotIndex) const;
    bool _CheckRuns(bool swap);
    void _SwapRuns(bool fromNative) const;
    void _DeleteFrontValues();

    mutable VPodArray<uint16_t> fBackstore;
    mutable bool fPendingPack = false;
};

// Element name to an array of bags; the dictionary holds one reference to each array.
template <class Policy>
class VPackedDictionary;

template <>
class VPackedDictionary<VPackedValue_VBagArray>
    : public VPackedDictionary_base<_VPackedDictionary_slot<VPackedValue_VBagArray>> {
public:
    using Slot = _VPackedDictionary_slot<VPackedValue_VBagArray>;

    VPackedDictionary() = default;
    // Deep copy: every array (and so every bag) is copied.
    VPackedDictionary(const VPackedDictionary& other);
    ~VPackedDictionary() override;

    // Finds or appends the key; retains the new array (when not null) and releases the old one.
    // False when the key could not be added.
    bool SetValue(const StPackedDictionaryKey& key, VBagArray* array);
    VBagArray* GetValue(const StPackedDictionaryKey& key) const;
    VBagArray* GetNthValue(VIndex index) const;
    // Appends a key with its array (retained); for rebuilding a dictionary in another order.
    bool AppendValue(const StPackedDictionaryKey& key, VBagArray* array);
    // Removes the entry and releases its array.
    void Clear(const StPackedDictionaryKey& key);
    void Destroy();

    void _WriteKeys(VStream* stream, bool withHashIndex) const { _WriteKeysToStream(stream, withHashIndex); }
    // Reads the names and then each array in its minimal form, nested depth levels deep.
    VError ReadFromStream(VStream* stream, int32_t depth = 0);
};

using VBagAttributes = VPackedDictionary_with_backstore<VPackedValue_VValueSingle>;
using VBagElements = VPackedDictionary<VPackedValue_VBagArray>;

}  // namespace nuxo
