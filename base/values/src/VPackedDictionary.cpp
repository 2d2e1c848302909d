// Packed dictionaries: keys, the hash index, the scalar dictionary with its backstore of packed
// runs, and the dictionary of bag arrays. A run is one kind unit and the kind's pointer form,
// padded to whole units; runs lie in slot order without gaps, so a run ends where the next begins.
// Everything read from a stream is checked (counts against the bytes left, key lengths against the
// key bytes, cells against the slots, runs against the backstore) before it is used.
#include "nuxo/VPackedDictionary.h"

#include <cassert>
#include <unicode/ustring.h>

#include "nuxo/VStream.h"
#include "nuxo/VString.h"
#include "nuxo/VValue.h"
#include "nuxo/VValueBag.h"

namespace nuxo {

namespace {

constexpr uint32_t kMaxSlots = 0xFFFFFFFEu;  // cells hold 32-bit indexes, one value marks an empty cell
constexpr int32_t kMemTagKey = int32_t(MakeOsType("key "));
// Zero units kept after a backstore read from a stream, so that a kind's size function that looks
// at the first bytes of a run's data never reads outside the block, whatever the run claims.
constexpr VSize kBackstorePad = 32;

inline uint16_t Swap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }

inline int32_t ReadInt32(const void* p, bool swap) {
    uint32_t v;
    memcpy(&v, p, sizeof(v));
    if (swap) v = __builtin_bswap32(v);
    return int32_t(v);
}

// The size in bytes of a kind's pointer form when it does not depend on the data, or -1.
int64_t FixedDataSize(const VValueInfo* info) {
    alignas(8) static const uint8_t kZeros[64] = {};
    alignas(8) uint8_t ones[64];
    memset(ones, 0xFF, sizeof(ones));
    VSize a = info->GetSizeOfValueDataPtr(kZeros);
    VSize b = info->GetSizeOfValueDataPtr(ones);
    return a == b ? int64_t(a) : -1;
}

ValueKind KindOf(const VValueSingle& value) {
    const VValueInfo* info = value.GetValueInfo();
    return info != nullptr ? info->GetKind() : VK_UNDEFINED;
}

}  // namespace

// ---- keys

StPackedDictionaryKey::StPackedDictionaryKey(const char* bytes, VSize length) {
    if (bytes != nullptr && length > 0 && _Own(bytes, length)) fHashCode = GetHashCode(fKey, length);
}

StPackedDictionaryKey::StPackedDictionaryKey(const char* bytes, VSize length, NoCopy)
    : fKey(bytes != nullptr ? bytes : ""), fKeyLength(bytes != nullptr ? length : 0) {
    fHashCode = GetHashCode(fKey, VSize(fKeyLength));
}

StPackedDictionaryKey::StPackedDictionaryKey(const VString& text) {
    _SetFromUTF16(text.GetCPointer(), text.GetLength());
}

StPackedDictionaryKey::StPackedDictionaryKey(const wchar_t* text) {
    if (text == nullptr) return;
    char buffer[kMaxLength + 1];
    VSize length = 0;
    for (const wchar_t* p = text; *p != 0; ++p) {
        uint32_t c = uint32_t(*p);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return;  // not a character: the empty key
        VSize n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (length + n > kMaxLength) return;
        if (n == 1) {
            buffer[length++] = char(c);
        } else {
            static const uint8_t kLead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
            for (VSize k = n; k-- > 1;) {
                buffer[length + k] = char(0x80 | (c & 0x3F));
                c >>= 6;
            }
            buffer[length] = char(kLead[n] | c);
            length += n;
        }
    }
    if (length > 0 && _Own(buffer, length)) fHashCode = GetHashCode(fKey, length);
}

StPackedDictionaryKey& StPackedDictionaryKey::operator=(const StPackedDictionaryKey& other) {
    if (this != &other) {
        _Release();
        _CopyFrom(other);
    }
    return *this;
}

StPackedDictionaryKey::~StPackedDictionaryKey() { _Release(); }

void StPackedDictionaryKey::_Release() {
    VMemory::DisposePtr(fOwnedBuffer);
    fOwnedBuffer = nullptr;
    fKey = "";
    fKeyLength = 0;
    fHashCode = 0;
}

bool StPackedDictionaryKey::_Own(const char* bytes, VSize length) {
    char* buffer = static_cast<char*>(VMemory::NewPtr(length + 1, kMemTagKey));
    if (buffer == nullptr) return false;  // without memory the key stays empty
    memcpy(buffer, bytes, length);
    buffer[length] = 0;
    fOwnedBuffer = buffer;
    fKey = buffer;
    fKeyLength = length;
    return true;
}

void StPackedDictionaryKey::_SetFromUTF16(const char16_t* units, int32_t count) {
    if (count <= 0) return;
    char buffer[kMaxLength + 1];
    int32_t produced = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Lone surrogates become U+FFFD, as every conversion of the library writes them.
    u_strToUTF8WithSub(buffer, int32_t(kMaxLength), &produced, units, count, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return;  // not every character fits: the key is the empty key
    if (produced > 0 && _Own(buffer, VSize(produced))) fHashCode = GetHashCode(fKey, VSize(produced));
}

void StPackedDictionaryKey::_CopyFrom(const StPackedDictionaryKey& other) {
    fHashCode = other.fHashCode;
    fOwnedBuffer = nullptr;
    if (other.fOwnedBuffer != nullptr) {
        if (!_Own(other.fKey, VSize(other.fKeyLength))) {
            fKey = "";
            fKeyLength = 0;
            fHashCode = 0;
        }
    } else {
        fKey = other.fKey;
        fKeyLength = other.fKeyLength;
    }
}

bool StPackedDictionaryKey::Equals(const char* bytes, VSize length) const {
    return length == fKeyLength && (length == 0 || memcmp(bytes, fKey, length) == 0);
}

void StPackedDictionaryKey::GetString(VString& outText) const {
    // Key texts are short: a stack copy gives the zero terminator the UTF-8 decoding needs.
    if (fKeyLength <= kMaxLength) {
        char buffer[kMaxLength + 1];
        memcpy(buffer, fKey, VSize(fKeyLength));
        buffer[fKeyLength] = 0;
        outText = VString(buffer);
    } else {
        outText = VString(fKey);
    }
}


// ---- hash index

uint32_t _VHashKeyMap::_ComputeHashVectorSize(uint64_t n) {
    static const struct { uint64_t fBound; uint32_t fCells; } kSizes[] = {
        {5, 5}, {9, 11}, {18, 23}, {30, 41}, {48, 67}, {77, 113}, {124, 199}, {200, 317}, {323, 521},
        {522, 839}, {844, 1361}, {1365, 2207}, {2208, 3571}, {3572, 5779}, {5779, 9349}, {9350, 15121},
        {15128, 24473}, {24477, 39607}, {39604, 64081}, {64080, 103681}, {103683, 167759},
        {167762, 271429}, {271444, 439199}, {439205, 710641}, {710648, 1149857}, {1149852, 1860503},
        {1860499, 3010349}, {3010350, 4870843}, {4870848, 7881193}, {7881197, 12752029},
        {12752044, 20633237}, {20633240, 33385273}, {33385283, 54018521}, {54018522, 87403763},
        {87403804, 141422317}, {141422325, 228826121}, {228826128, 370248451}, {370248452, 599074561},
        {599074579, 969323023}, {969323030, 1568397599}, {1568397608, 2537720629u}};
    for (const auto& row : kSizes)
        if (n < row.fBound) return row.fCells;
    return 4106118251u;
}

bool _VHashKeyMap::Rebuild(uint64_t entryCount) {
    uint32_t cells = _ComputeHashVectorSize(entryCount);
    fCells.Clear();
    if (!fCells.Resize(cells)) return false;
    memset(fCells.Data(), 0xFF, VSize(cells) * sizeof(uint32_t));
    fProbed = true;
    return true;
}

bool _VHashKeyMap::Put(uint64_t hashCode, uint32_t slotIndex) {
    VSize count = fCells.Size();
    if (count == 0) return false;
    VSize start = VSize(hashCode % count);
    VSize i = start;
    do {
        if (fCells[i] == kEmptyCell) {
            fCells[i] = slotIndex;
            return true;
        }
        if (++i == count) i = 0;
    } while (i != start);
    return false;
}

bool _VHashKeyMap::Rebuild(VStream* stream, uint32_t slotCount) {
    fCells.Clear();
    fProbed = false;
    int32_t count = 0;
    if (stream->Get(&count) != VE_OK) return false;
    if (count <= 0) {
        stream->SetError(VE_STREAM_BAD_SIGNATURE);
        return false;
    }
    if (int64_t(count) * 4 > stream->GetBytesLeft()) {
        stream->SetError(VE_STREAM_EOF);
        return false;
    }
    if (!fCells.Resize(VSize(count))) {
        stream->SetError(VE_MEMORY_FULL);
        return false;
    }
    int32_t read = count;
    if (stream->GetLongs(reinterpret_cast<int32_t*>(fCells.Data()), &read) != VE_OK) {
        fCells.Clear();
        return false;
    }
    // A cell naming no slot would send a lookup outside the slots.
    for (uint32_t cell : fCells) {
        if (cell != kEmptyCell && cell >= slotCount) {
            fCells.Clear();
            stream->SetError(VE_STREAM_BAD_SIGNATURE);
            return false;
        }
    }
    return true;
}

void _VHashKeyMap::WriteToStream(VStream* stream) const {
    stream->Put<int32_t>(int32_t(fCells.Size()));
    stream->PutLongs(reinterpret_cast<const int32_t*>(fCells.Data()), int32_t(fCells.Size()));
}

// ---- keys and slots

template <class Slot>
VPackedDictionary_base<Slot>::VPackedDictionary_base(const VPackedDictionary_base& other) : VObject(other) {
    if (!fKeys.CopyFrom(other.fKeys) || !fSlots.CopyFrom(other.fSlots)) {
        fKeys.Clear();
        fSlots.Clear();
    }
}

template <class Slot>
bool VPackedDictionary_base<Slot>::_KeyMatches(const Slot& slot, const StPackedDictionaryKey& key) const {
    const uint8_t* stored = fKeys.Data() + slot.fKeyOffset;
    return key.Equals(reinterpret_cast<const char*>(stored + 1), stored[0]);
}

template <class Slot>
void VPackedDictionary_base<Slot>::_BuildHashIndex() const {
    VSize n = fSlots.Size();
    if (!fHashMap.Rebuild(n)) return;
    for (VSize i = 0; i < n; ++i) {
        const uint8_t* stored = fKeys.Data() + fSlots[i].fKeyOffset;
        uint64_t hash = StPackedDictionaryKey::GetHashCode(reinterpret_cast<const char*>(stored + 1), stored[0]);
        if (!fHashMap.Put(hash, uint32_t(i))) {
            fHashMap.Clear();  // cannot happen with the table sizes; lookups stay linear if it does
            return;
        }
    }
}

template <class Slot>
Slot* VPackedDictionary_base<Slot>::_Find(const StPackedDictionaryKey& key) const {
    VSize n = fSlots.Size();
    if (fHashMap.IsEmpty() && n > 5) _BuildHashIndex();
    Slot* slots = fSlots.Data();
    if (fHashMap.IsEmpty()) {
        for (VSize i = 0; i < n; ++i)
            if (_KeyMatches(slots[i], key)) return slots + i;
        return _End();
    }
    VSize cellCount = fHashMap.GetCellCount();
    VSize home = VSize(key.GetHashCode() % cellCount);
    uint32_t start = fHashMap.GetCell(home);
    if (start == _VHashKeyMap::kEmptyCell || start >= n) return _End();
    if (fHashMap.IsProbed()) {
        // Every key lies on its probe sequence before the first empty cell: hits and misses both
        // cost a few cells, not a scan of the slots.
        VSize cell = home;
        for (VSize k = 0; k < cellCount; ++k) {
            uint32_t index = fHashMap.GetCell(cell);
            if (index == _VHashKeyMap::kEmptyCell) return _End();
            if (index < n && _KeyMatches(slots[index], key)) return slots + index;
            if (++cell == cellCount) cell = 0;
        }
        return _End();
    }
    // An index whose layout is not known: the cell only says where to start scanning the slots.
    for (VSize i = start; i < n; ++i)
        if (_KeyMatches(slots[i], key)) return slots + i;
    for (VSize i = 0; i < start; ++i)
        if (_KeyMatches(slots[i], key)) return slots + i;
    return _End();
}

template <class Slot>
bool VPackedDictionary_base<Slot>::_IndexFollowsProbing() const {
    VSize cellCount = fHashMap.GetCellCount();
    // The check stops once the probes grow long: an index from outside cannot make it quadratic.
    VSize budget = 32 * fSlots.Size() + 1024;
    for (VSize i = 0; i < fSlots.Size(); ++i) {
        const uint8_t* stored = fKeys.Data() + fSlots[i].fKeyOffset;
        uint64_t hash = StPackedDictionaryKey::GetHashCode(reinterpret_cast<const char*>(stored + 1), stored[0]);
        VSize cell = VSize(hash % cellCount);
        VSize k = 0;
        for (; k < cellCount; ++k) {
            uint32_t index = fHashMap.GetCell(cell);
            if (index == _VHashKeyMap::kEmptyCell || budget == 0) return false;
            --budget;
            if (index == i) break;
            if (++cell == cellCount) cell = 0;
        }
        if (k == cellCount) return false;
    }
    return true;
}

template <class Slot>
VIndex VPackedDictionary_base<Slot>::FindIndex(const StPackedDictionaryKey& key) const {
    Slot* slot = _Find(key);
    return slot == _End() ? -1 : VIndex(slot - fSlots.Data());
}

template <class Slot>
const char* VPackedDictionary_base<Slot>::GetKeyBytes(VIndex index, VSize* outLength) const {
    if (index < 0 || VSize(index) >= fSlots.Size()) {
        *outLength = 0;
        return "";
    }
    const uint8_t* stored = fKeys.Data() + fSlots[VSize(index)].fKeyOffset;
    *outLength = stored[0];
    return reinterpret_cast<const char*>(stored + 1);
}

template <class Slot>
void VPackedDictionary_base<Slot>::GetKeyString(VIndex index, VString& outName) const {
    VSize length = 0;
    const char* bytes = GetKeyBytes(index, &length);
    StPackedDictionaryKey(bytes, length, StPackedDictionaryKey::NoCopy()).GetString(outName);
}

template <class Slot>
Slot* VPackedDictionary_base<Slot>::_AppendKeyAndSlot(const StPackedDictionaryKey& key, const Slot& slot) {
    VSize length = key.GetKeyLength();
    // The length byte cannot hold more: callers keep their names within the limit.
    assert(length <= StPackedDictionaryKey::kMaxLength);
    if (length > StPackedDictionaryKey::kMaxLength || fSlots.Size() >= kMaxSlots) return _End();
    VSize oldKeys = fKeys.Size();
    uint8_t lengthByte = uint8_t(length);
    if (!fKeys.Append(lengthByte)) return _End();
    if (!fKeys.Append(reinterpret_cast<const uint8_t*>(key.GetKey()), length) || !fSlots.Append(slot)) {
        fKeys.Resize(oldKeys);
        return _End();
    }
    Slot* added = fSlots.end() - 1;
    added->fKeyOffset = oldKeys;
    if (!fHashMap.IsEmpty() && !fHashMap.Put(key.GetHashCode(), uint32_t(fSlots.Size() - 1))) _BuildHashIndex();
    return added;
}

template <class Slot>
void VPackedDictionary_base<Slot>::_RemoveKeyAndSlot(VSize index) {
    VSize offset = VSize(fSlots[index].fKeyOffset);
    VSize removed = 1 + VSize(fKeys[offset]);
    fKeys.Erase(offset, removed);
    fSlots.Erase(index, 1);
    for (VSize i = index; i < fSlots.Size(); ++i) fSlots[i].fKeyOffset -= removed;
    fHashMap.Clear();  // rebuilt by the next lookup
}

template <class Slot>
void VPackedDictionary_base<Slot>::_ClearKeys() {
    fKeys.Clear();
    fSlots.Clear();
    fHashMap.Clear();
}

template <class Slot>
void VPackedDictionary_base<Slot>::_WriteKeysToStream(VStream* stream, bool withHashIndex) const {
    if (withHashIndex && fHashMap.IsEmpty() && fSlots.Size() > 5) _BuildHashIndex();
    stream->Put<int32_t>(int32_t(fSlots.Size()));
    stream->Put<int32_t>(int32_t(fKeys.Size()));
    if (!fKeys.IsEmpty()) stream->PutData(fKeys.Data(), fKeys.Size());
    uint8_t withIndex = (withHashIndex && !fHashMap.IsEmpty()) ? 1 : 0;
    stream->Put(withIndex);
    if (withIndex) fHashMap.WriteToStream(stream);
}

template <class Slot>
bool VPackedDictionary_base<Slot>::_ReadKeysFromStream(VStream* stream) {
    _ClearKeys();
    int32_t count = 0;
    int32_t keyBytes = 0;
    stream->Get(&count);
    if (stream->Get(&keyBytes) != VE_OK) return false;
    // Every entry has at least its length byte among the key bytes.
    if (count < 0 || keyBytes < 0 || count > keyBytes) {
        stream->SetError(VE_STREAM_BAD_SIGNATURE);
        return false;
    }
    if (keyBytes > stream->GetBytesLeft()) {
        stream->SetError(VE_STREAM_EOF);
        return false;
    }
    if (!fKeys.Resize(VSize(keyBytes)) || !fSlots.Resize(VSize(count))) {
        _ClearKeys();
        stream->SetError(VE_MEMORY_FULL);
        return false;
    }
    if (keyBytes > 0 && stream->GetData(fKeys.Data(), VSize(keyBytes)) != VE_OK) {
        _ClearKeys();
        return false;
    }
    VSize offset = 0;
    bool wellFormed = true;
    for (VSize i = 0; i < VSize(count) && wellFormed; ++i) {
        wellFormed = offset < VSize(keyBytes);
        if (wellFormed) {
            fSlots[i].fKeyOffset = offset;
            offset += 1 + VSize(fKeys[offset]);
        }
    }
    uint8_t withIndex = 0;
    if (!wellFormed || offset != VSize(keyBytes) || stream->Get(&withIndex) != VE_OK || withIndex > 1) {
        _ClearKeys();
        stream->SetError(VE_STREAM_BAD_SIGNATURE);
        return false;
    }
    if (withIndex == 1) {
        if (!fHashMap.Rebuild(stream, uint32_t(count))) {
            _ClearKeys();
            return false;
        }
        fHashMap.SetProbed(_IndexFollowsProbing());
    } else if (count > 5) {
        _BuildHashIndex();
    }
    return true;
}

template class VPackedDictionary_base<_VPackedDictionary_with_backstore_slot<VPackedValue_VValueSingle>>;
template class VPackedDictionary_base<_VPackedDictionary_slot<VPackedValue_VBagArray>>;

// ---- packed runs

VSize VPackedValue_VValueSingle::GetRunSize(const uint16_t* run) {
    switch (run[0]) {
        case VK_BOOLEAN:
        case VK_BYTE:
            return 3;
        case VK_WORD:
            return 4;
        case VK_LONG:
            return 6;
        case VK_LONG8:
        case VK_REAL:
        case VK_DURATION:
            return 10;
        case VK_STRING:
            return 2 + VString::sInfo.GetSizeOfValueDataPtr(run + 1);
        default: {
            const VValueInfo* info = VValue::ValueInfoFromValueKind(run[0]);
            return info != nullptr ? 2 + info->GetSizeOfValueDataPtr(run + 1) : 2;
        }
    }
}

VSize VPackedValue_VValueSingle::GetUnitsFor(const VValueSingle& value) {
    if (value.GetValueInfo() == nullptr) return 1;
    uint64_t scratch = 0;
    return (value.GetSpace(scratch) + 3) / 2;
}

void VPackedValue_VValueSingle::WriteRun(const VValueSingle& value, uint16_t* run) {
    run[0] = KindOf(value);
    if (value.GetValueInfo() != nullptr) value.WriteToPtr(run + 1);
}

bool VPackedValue_VValueSingle::SaveValueCheckSpace(const VValueSingle& value, uint16_t* run) {
    uint64_t scratch = 0;
    if (value.GetValueInfo() == nullptr || GetRunSize(run) != 2 + value.GetSpace(scratch)) return false;
    WriteRun(value, run);
    return true;
}

// ---- the scalar dictionary

using ScalarDictionary = VPackedDictionary_with_backstore<VPackedValue_VValueSingle>;

ScalarDictionary::VPackedDictionary_with_backstore(const VPackedDictionary_with_backstore& other)
    : VPackedDictionary_base() {
    *this = other;
}

ScalarDictionary::~VPackedDictionary_with_backstore() { _DeleteFrontValues(); }

void ScalarDictionary::_DeleteFrontValues() {
    for (Slot& slot : fSlots) {
        delete slot.fFrontValue;
        slot.fFrontValue = nullptr;
    }
}

void ScalarDictionary::Destroy() {
    _DeleteFrontValues();
    _ClearKeys();
    fBackstore.Clear();
    fPendingPack = false;
}

VSize ScalarDictionary::_RunEnd(VSize slotIndex) const {
    return slotIndex + 1 < fSlots.Size() ? VSize(fSlots[slotIndex + 1].fValueOffset) : fBackstore.Size();
}

ScalarDictionary& ScalarDictionary::operator=(const VPackedDictionary_with_backstore& other) {
    if (this == &other) return *this;
    if (other.fPendingPack) other._Pack();
    Destroy();
    if (!fKeys.CopyFrom(other.fKeys) || !fSlots.CopyFrom(other.fSlots) || !fBackstore.CopyFrom(other.fBackstore) ||
        !fHashMap.CopyFrom(other.fHashMap)) {
        _ClearKeys();
        fBackstore.Clear();
        return *this;
    }
    // The copy reads its values from the packed runs, except null values: runs carry no null flag,
    // so those stay value objects of their own.
    for (VSize i = 0; i < fSlots.Size(); ++i) {
        const VValueSingle* front = other.fSlots[i].fFrontValue;
        fSlots[i].fFrontValue = nullptr;
        if (front != nullptr && front->IsNull()) {
            VValue* copy = front->Clone();
            fSlots[i].fFrontValue = copy != nullptr ? copy->IsVValueSingle() : nullptr;
            if (copy != nullptr && fSlots[i].fFrontValue == nullptr) delete copy;
        }
    }
    return *this;
}

bool ScalarDictionary::Append(const StPackedDictionaryKey& key, const VValueSingle& value) {
    VSize units = VPackedValue_VValueSingle::GetUnitsFor(value);
    VSize offset = fBackstore.Size();
    Slot slot{0, offset, nullptr};
    if (_AppendKeyAndSlot(key, slot) == _End()) return false;
    if (!fBackstore.Resize(offset + units)) {
        _RemoveKeyAndSlot(fSlots.Size() - 1);
        return false;
    }
    VPackedValue_VValueSingle::WriteRun(value, fBackstore.Data() + offset);
    if (value.IsNull()) {
        // The run cannot say null: a null value is also kept as a value object.
        VValue* copy = value.Clone();
        Slot& added = fSlots[fSlots.Size() - 1];
        added.fFrontValue = copy != nullptr ? copy->IsVValueSingle() : nullptr;
        if (copy != nullptr && added.fFrontValue == nullptr) delete copy;
    }
    return true;
}

bool ScalarDictionary::SetExistingValue(const StPackedDictionaryKey& key, const VValueSingle& value) {
    Slot* slot = _Find(key);
    if (slot == _End()) return false;
    VSize index = VSize(slot - fSlots.Data());
    if (slot->fFrontValue == nullptr && !value.IsNull() && _RunUnits(index) > 0 &&
        VPackedValue_VValueSingle::SaveValueCheckSpace(value, fBackstore.Data() + slot->fValueOffset))
        return true;
    if (slot->fFrontValue == &value) {
        // the very object: nothing to copy
    } else if (slot->fFrontValue != nullptr && KindOf(*slot->fFrontValue) == KindOf(value) &&
               slot->fFrontValue->FromValueSameKind(&value)) {
        slot->fFrontValue->SetNull(value.IsNull());
    } else {
        VValue* copy = value.Clone();
        VValueSingle* single = copy != nullptr ? copy->IsVValueSingle() : nullptr;
        if (single == nullptr) {
            delete copy;
            return true;
        }
        delete slot->fFrontValue;
        slot->fFrontValue = single;
    }
    fPendingPack = true;
    return true;
}

void ScalarDictionary::SetValue(const StPackedDictionaryKey& key, VValueSingle* value) {
    Slot* slot = _Find(key);
    if (slot == _End()) {
        Slot added{0, fBackstore.Size(), nullptr};
        slot = _AppendKeyAndSlot(key, added);
        if (slot == _End()) {
            delete value;  // ownership was handed over
            return;
        }
    }
    if (slot->fFrontValue != value) delete slot->fFrontValue;
    slot->fFrontValue = value;
    fPendingPack = true;
}

VValueSingle* ScalarDictionary::_LoadFront(Slot& slot, VSize slotIndex) const {
    if (slot.fFrontValue != nullptr) return slot.fFrontValue;
    if (_RunUnits(slotIndex) == 0) return nullptr;
    const uint16_t* run = fBackstore.Data() + slot.fValueOffset;
    const VValueInfo* info = VValue::ValueInfoFromValueKind(run[0]);
    if (info == nullptr) return nullptr;
    VValue* made = info->LoadFromPtr(run + 1);
    VValueSingle* single = made != nullptr ? made->IsVValueSingle() : nullptr;
    if (single == nullptr) {
        delete made;
        return nullptr;
    }
    // Cached: the value did not change, so the backstore stays current.
    slot.fFrontValue = single;
    return single;
}

bool ScalarDictionary::GetValue(const StPackedDictionaryKey& key, VValueSingle& outValue) const {
    Slot* slot = _Find(key);
    if (slot == _End()) return false;
    if (slot->fFrontValue != nullptr) {
        slot->fFrontValue->GetValue(outValue);
        return true;
    }
    VSize index = VSize(slot - fSlots.Data());
    if (_RunUnits(index) == 0) return true;
    const uint16_t* run = fBackstore.Data() + slot->fValueOffset;
    if (VValue::ValueInfoFromValueKind(run[0]) == nullptr) return true;
    if (KindOf(outValue) == run[0]) {
        outValue.LoadFromPtr(run + 1);
        return true;
    }
    VValueSingle* front = _LoadFront(*slot, index);
    if (front != nullptr) front->GetValue(outValue);
    return true;
}

VValueSingle* ScalarDictionary::GetNthValue(VIndex index) const {
    if (index < 0 || VSize(index) >= fSlots.Size()) return nullptr;
    return _LoadFront(fSlots[VSize(index)], VSize(index));
}

VValueSingle* ScalarDictionary::GetValuePtr(const StPackedDictionaryKey& key) const {
    Slot* slot = _Find(key);
    return slot == _End() ? nullptr : _LoadFront(*slot, VSize(slot - fSlots.Data()));
}

uint16_t ScalarDictionary::GetNthKind(VIndex index) const {
    if (index < 0 || VSize(index) >= fSlots.Size()) return VK_UNDEFINED;
    const Slot& slot = fSlots[VSize(index)];
    if (slot.fFrontValue != nullptr) return KindOf(*slot.fFrontValue);
    return _RunUnits(VSize(index)) > 0 ? fBackstore[slot.fValueOffset] : uint16_t(VK_UNDEFINED);
}

void ScalarDictionary::Clear(const StPackedDictionaryKey& key) {
    Slot* slot = _Find(key);
    if (slot == _End()) return;
    VSize index = VSize(slot - fSlots.Data());
    delete slot->fFrontValue;
    slot->fFrontValue = nullptr;
    VSize offset = VSize(slot->fValueOffset);
    VSize units = _RunUnits(index);
    fBackstore.Erase(offset, units);
    for (VSize i = index + 1; i < fSlots.Size(); ++i) fSlots[i].fValueOffset -= units;
    _RemoveKeyAndSlot(index);
}

void ScalarDictionary::_Pack() const {
    VSize n = fSlots.Size();
    VSize i = 0;
    for (; i < n; ++i) {
        const Slot& slot = fSlots[i];
        if (slot.fFrontValue == nullptr) continue;
        if (_RunUnits(i) == 0 ||
            !VPackedValue_VValueSingle::SaveValueCheckSpace(*slot.fFrontValue, fBackstore.Data() + slot.fValueOffset))
            break;
    }
    if (i == n) {
        fPendingPack = false;
        return;
    }
    // Rebuild the runs in slot order; on a memory failure the dictionary stays as it was.
    VPodArray<uint16_t> runs;
    VPodArray<Slot> slots;
    if (!slots.CopyFrom(fSlots) || !runs.Reserve(fBackstore.Size())) return;
    for (VSize k = 0; k < n; ++k) {
        VSize offset = runs.Size();
        const Slot& slot = fSlots[k];
        VSize units = slot.fFrontValue != nullptr ? VPackedValue_VValueSingle::GetUnitsFor(*slot.fFrontValue)
                                                   : _RunUnits(k);
        // An entry without value object nor run (given a null object) packs as the empty kind.
        if (units == 0) units = 1;
        if (!runs.Resize(offset + units)) return;
        if (slot.fFrontValue != nullptr)
            VPackedValue_VValueSingle::WriteRun(*slot.fFrontValue, runs.Data() + offset);
        else if (_RunUnits(k) > 0)
            memcpy(runs.Data() + offset, fBackstore.Data() + slot.fValueOffset, units * sizeof(uint16_t));
        else
            runs[offset] = VK_EMPTY;
        slots[k].fValueOffset = offset;
    }
    fBackstore.Swap(runs);
    fSlots.Swap(slots);
    fPendingPack = false;
}

void ScalarDictionary::_SwapRuns(bool fromNative) const {
    for (VSize i = 0; i < fSlots.Size(); ++i) {
        if (_RunUnits(i) == 0) continue;
        uint16_t* run = fBackstore.Data() + fSlots[i].fValueOffset;
        uint16_t kind = fromNative ? run[0] : Swap16(run[0]);
        run[0] = Swap16(run[0]);
        const VValueInfo* info = VValue::ValueInfoFromValueKind(kind);
        if (info != nullptr) info->ByteSwapPtr(run + 1, fromNative);
    }
}

VError ScalarDictionary::WriteToStream(VStream* stream, bool withHashIndex) const {
    if (fPendingPack) _Pack();
    if (fPendingPack) return stream->SetError(VE_MEMORY_FULL);  // a form without every run would not read back
    _WriteKeysToStream(stream, withHashIndex);
    VSize units = fBackstore.Size();
    stream->Put<int32_t>(int32_t(units));
    if (units > 0 && stream->GetLastError() == VE_OK) {
        if (stream->NeedSwap()) {
            _SwapRuns(true);
            stream->PutData(fBackstore.Data(), units * sizeof(uint16_t));
            _SwapRuns(false);
        } else {
            stream->PutData(fBackstore.Data(), units * sizeof(uint16_t));
        }
    }
    return stream->GetLastError();
}

bool ScalarDictionary::_CheckRuns(bool swap) {
    VSize total = fBackstore.Size();
    uint16_t* units = fBackstore.Data();
    VSize offset = 0;
    for (Slot& slot : fSlots) {
        slot.fValueOffset = offset;
        slot.fFrontValue = nullptr;
        if (offset >= total) return false;  // every entry has at least its kind unit
        uint16_t* run = units + offset;
        if (swap) run[0] = Swap16(run[0]);
        uint16_t kind = run[0];
        VSize dataBytes = 2 * (total - offset - 1);
        const VValueInfo* info = VValue::ValueInfoFromValueKind(kind);
        int64_t size = 0;
        switch (kind) {
            case VK_BOOLEAN:
            case VK_BYTE:
            case VK_WORD:
            case VK_LONG:
            case VK_LONG8:
            case VK_REAL:
            case VK_DURATION:
                size = int64_t(VPackedValue_VValueSingle::GetRunSize(run));
                break;
            case VK_STRING:
            case VK_BLOB: {
                // A 32-bit count, then that many units or bytes.
                if (dataBytes < 4) return false;
                int32_t count = ReadInt32(run + 1, swap);
                if (count < 0) return false;
                size = 2 + 4 + int64_t(count) * (kind == VK_STRING ? 2 : 1);
                break;
            }
            default:
                if (info == nullptr) {
                    size = 2;
                } else {
                    int64_t fixed = FixedDataSize(info);
                    if (fixed >= 0)
                        size = 2 + fixed;
                    else if (!swap)
                        size = 2 + int64_t(info->GetSizeOfValueDataPtr(run + 1));  // the pad keeps the look in bounds
                    else
                        return false;  // its count could not be checked before swapping
                }
                break;
        }
        int64_t runUnits = (size + 1) / 2;
        if (runUnits > int64_t(total - offset)) return false;
        if (swap && info != nullptr) info->ByteSwapPtr(run + 1, false);
        offset += VSize(runUnits);
    }
    return offset == total;
}

VError ScalarDictionary::ReadFromStream(VStream* stream) {
    Destroy();
    if (stream->GetLastError() != VE_OK) return stream->GetLastError();
    if (!_ReadKeysFromStream(stream)) {
        Destroy();
        return stream->GetLastError();
    }
    int32_t units = 0;
    if (stream->Get(&units) == VE_OK) {
        if (units < 0) {
            stream->SetError(VE_STREAM_BAD_SIGNATURE);
        } else if (2 * int64_t(units) > stream->GetBytesLeft()) {
            stream->SetError(VE_STREAM_EOF);
        } else if (!fBackstore.Reserve(VSize(units) + kBackstorePad) ||
                   !fBackstore.Resize(VSize(units) + kBackstorePad)) {
            stream->SetError(VE_MEMORY_FULL);
        } else {
            fBackstore.Resize(VSize(units));  // the pad stays zero behind the units
            if (units > 0) stream->GetData(fBackstore.Data(), VSize(units) * sizeof(uint16_t));
            if (stream->GetLastError() == VE_OK && !_CheckRuns(stream->NeedSwap()))
                stream->SetError(VE_STREAM_BAD_SIGNATURE);
        }
    }
    if (stream->GetLastError() != VE_OK) Destroy();
    return stream->GetLastError();
}

// ---- the dictionary of bag arrays

using ArrayDictionary = VPackedDictionary<VPackedValue_VBagArray>;

ArrayDictionary::VPackedDictionary(const VPackedDictionary& other) : VPackedDictionary_base(other) {
    for (Slot& slot : fSlots) {
        if (slot.fValue != nullptr) slot.fValue = new VBagArray(*slot.fValue);
    }
}

ArrayDictionary::~VPackedDictionary() { Destroy(); }

void ArrayDictionary::Destroy() {
    for (Slot& slot : fSlots) {
        if (slot.fValue != nullptr) slot.fValue->Release();
        slot.fValue = nullptr;
    }
    _ClearKeys();
}

bool ArrayDictionary::SetValue(const StPackedDictionaryKey& key, VBagArray* array) {
    Slot* slot = _Find(key);
    if (slot == _End()) {
        slot = _AppendKeyAndSlot(key, Slot{0, nullptr});
        if (slot == _End()) return false;
    }
    if (slot->fValue != array) {
        if (array != nullptr) array->Retain();
        VBagArray* old = slot->fValue;
        slot->fValue = array;
        if (old != nullptr) old->Release();
    }
    return true;
}

bool ArrayDictionary::AppendValue(const StPackedDictionaryKey& key, VBagArray* array) {
    if (_AppendKeyAndSlot(key, Slot{0, array}) == _End()) return false;
    if (array != nullptr) array->Retain();
    return true;
}

VBagArray* ArrayDictionary::GetValue(const StPackedDictionaryKey& key) const {
    Slot* slot = _Find(key);
    return slot == _End() ? nullptr : slot->fValue;
}

VBagArray* ArrayDictionary::GetNthValue(VIndex index) const {
    return (index < 0 || VSize(index) >= fSlots.Size()) ? nullptr : fSlots[VSize(index)].fValue;
}

void ArrayDictionary::Clear(const StPackedDictionaryKey& key) {
    Slot* slot = _Find(key);
    if (slot == _End()) return;
    VBagArray* array = slot->fValue;
    _RemoveKeyAndSlot(VSize(slot - fSlots.Data()));
    if (array != nullptr) array->Release();
}

VError ArrayDictionary::ReadFromStream(VStream* stream, int32_t depth) {
    Destroy();
    if (stream->GetLastError() != VE_OK) return stream->GetLastError();
    if (!_ReadKeysFromStream(stream)) {
        Destroy();
        return stream->GetLastError();
    }
    for (Slot& slot : fSlots) {
        slot.fValue = new VBagArray();
        if (slot.fValue->_ReadFromStreamMinimal(stream, depth) != VE_OK) break;
    }
    if (stream->GetLastError() != VE_OK) Destroy();
    return stream->GetLastError();
}

}  // namespace nuxo
