// Value arrays: values holding a counted list of one element kind (kinds 100 to 111). The elements
// live in one block of exactly the size they need (booleans: one bit each, in (count + 8) / 8
// bytes); strings and blobs are owned objects behind pointers; pictures sit in a list of their own.
// Public positions count from 1; the storage operations (moves, swaps, default sort ranges) from 0.
// Stream forms come from outside: counts are checked against the bytes left before any room is
// taken, and a bad form stops the stream with the array empty.
#pragma once

#include "nuxo/ISortable.h"
#include "nuxo/VPodArray.h"
#include "nuxo/VValue.h"

namespace nuxo {

class VBlob;
class VString;
class VTime;
class VDuration;

// What an element must be, compared with the searched value, to pass a search.
enum CompareMethod : int32_t {
    CM_EQUAL = 0,
    CM_SMALLER = 1,
    CM_SMALLER_OR_EQUAL = 2,
    CM_BIGGER = -1,
    CM_BIGGER_OR_EQUAL = -2
};

// The kind word written before an array's count when WriteToStream gets it as its parameter.
constexpr int32_t kArrayKindWordParameter = int32_t(MakeOsType("VVAL"));

class VArrayValue : public VValueMultiple, public ISortable {
public:
    ~VArrayValue() override;

    void Clear() override { SetCount(0); }
    // Arrays have no pointer form.
    void* LoadFromPtr(const void* ptr, bool refOnly = false) override;
    void* WriteToPtr(void* ptr, bool refOnly = false, VSize maxBytes = 0) const override;
    int32_t GetCount() const override { return fCount; }

    virtual ValueKind GetElemValueKind() const = 0;
    // Exactly count elements (new ones zero); false, unchanged, without memory.
    virtual bool SetCount(int32_t count);
    // count zero elements before position index (1 to count + 1).
    virtual bool Insert(int32_t index, int32_t count);
    virtual void Delete(int32_t index, int32_t count);
    // The first element from start on (forward, or backward to 1) passing the method; -1 when none.
    virtual int32_t Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const = 0;
    // Elements from..to counted from 0 (the typed kinds count from 1).
    virtual void Sort(int32_t from, int32_t to, uint8_t descending);
    // A fixed shuffle that depends only on the count.
    virtual void Unsort();
    virtual void FromValue(const VValueSingle& value, int32_t index) = 0;
    virtual void GetValue(VValueSingle& outValue, int32_t index) const = 0;
    // A new single value of the element kind; the caller owns it.
    virtual VValueSingle* CloneValue(int32_t index) const = 0;
    // Becomes a copy of an array of the same kind; false (empty) without memory or for an array of
    // another kind.
    virtual bool Copy(const VArrayValue& source);
    uint8_t* LockAndGetData() const override;
    void UnlockData() const override;
    virtual void MoveElements(int32_t from, int32_t to, int32_t count);
    virtual void DeleteElements(int32_t first, int32_t count);
    virtual void InitElements(int32_t first, int32_t count);

    bool ValidIndex(int32_t index) const { return index >= 1 && index <= fCount; }
    void Destroy() { SetCount(0); }
    int32_t GetDataSize() const { return fDataSize; }
    bool SetDataSize(int32_t bytes);

    // Each appends a zero element and hands the value to the setter of the same element kind;
    // whether it arrives depends on the kind. The new count is returned.
    int32_t AppendBoolean(uint8_t value);
    int32_t AppendByte(char value);
    int32_t AppendWord(int16_t value);
    int32_t AppendLong(int32_t value);
    int32_t AppendLong8(int64_t value);
    int32_t AppendReal(double value);
    int32_t AppendString(const VString& value);
    int32_t AppendDuration(const VDuration& value);
    int32_t AppendTime(const VTime& value);

    // Sorts first and applies its exchanges to the companions that follow, up to a null (at most
    // 14 are read). A companion shorter than first stops the sort before it starts.
    static void SynchronizedSort(uint8_t descending, VArrayValue* first, ...);

protected:
    explicit VArrayValue(int32_t elementSize) : fElementSize(elementSize) {}
    VArrayValue(const VArrayValue& other) : VValueMultiple(other), ISortable(), fElementSize(other.fElementSize) {}

    // The bytes of storage that count elements take.
    virtual int64_t _DataSizeFor(int64_t count) const { return count * fElementSize; }
    // Resizes the block to bytes (new bytes zero); false, unchanged, without memory.
    bool _ResizeData(int64_t bytes);
    // The copy of the storage, byte for byte, that Copy makes once the kinds are known to match.
    bool _CopyStorage(const VArrayValue& source);
    // Reads the count of a stream form and makes room for it: false, with the stream's error set
    // and the array empty, for a negative count, one needing more than the bytes left (each element
    // taking at least minBytes), or no memory.
    bool _ReadCount(VStream* stream, int64_t minBytes, int32_t* outCount);
    void _WriteHeader(VStream* stream, int32_t parameter) const;
    // A new value of the element kind holding the element (through the kind registry).
    VValueSingle* _CloneByKind(int32_t index) const;

    int32_t fElementSize;
    int32_t fCount = 0;
    uint8_t* fData = nullptr;
    int32_t fDataSize = 0;
};

// The info of an array kind: it makes empty arrays; arrays have no pointer form.
template <class A, ValueKind kKind, class Element>
class VValueInfo_array : public VValueInfo_default<A, kKind> {
public:
    VValue* LoadFromPtr(const void*, bool = false) const override { return new A(); }
};

// The kinds whose elements are numbers stored inline.
template <class T>
class VArrayInline : public VArrayValue {
public:
    void SwapElements(uint8_t* data, int32_t i, int32_t j) override;
    CompareResult CompareElements(uint8_t* data, int32_t i, int32_t j) override;
    VError ReadFromStream(VStream* stream, int32_t parameter = 0) override;
    VError WriteToStream(VStream* stream, int32_t parameter = 0) const override;
    bool CanBeEvaluated() const override { return true; }

protected:
    explicit VArrayInline(int32_t count) : VArrayValue(int32_t(sizeof(T))) { SetCount(count < 0 ? 0 : count); }
    VArrayInline(const VArrayInline& other) : VArrayValue(other) { _CopyStorage(other); }

    // The element at a 1-based index, or 0 outside.
    T _Get(int32_t index) const;
    void _Set(int32_t index, T value);
    int32_t _Find(T value, int32_t start, uint8_t forward, CompareMethod method) const;
    int32_t _QuickFind(T value) const;
    CompareResult _CompareTo(T other, int32_t index) const;
    // Elements from..to counted from 1 with QSort.
    void _SortRange(int32_t from, int32_t to, uint8_t descending);
    T _GetMax() const;
    T _GetMin() const;
};

class VArrayBoolean : public VArrayValue {
public:
    explicit VArrayBoolean(int32_t count = 0);
    VArrayBoolean(const VArrayBoolean& other);

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    bool CanBeEvaluated() const override { return true; }
    CompareResult CompareTo(const VValueSingle& value, bool diacritical, int32_t index) const override;
    void FromBoolean(uint8_t value, int32_t index) override;
    ValueKind GetElemValueKind() const override { return VK_BOOLEAN; }
    bool SetCount(int32_t count) override;
    int32_t Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const override;
    int32_t Find(uint8_t value, int32_t start, uint8_t forward, CompareMethod method) const;
    // Elements from..to counted from 1.
    void Sort(int32_t from, int32_t to, uint8_t descending) override;
    // Booleans are not shuffled.
    void Unsort() override;
    void FromValue(const VValueSingle& value, int32_t index) override;
    void GetValue(VValueSingle& outValue, int32_t index) const override;
    VValueSingle* CloneValue(int32_t index) const override;
    void MoveElements(int32_t from, int32_t to, int32_t count) override;
    void InitElements(int32_t first, int32_t count) override;
    uint8_t GetBoolean(int32_t index) const;
    void SwapElements(uint8_t* data, int32_t i, int32_t j) override;
    CompareResult CompareElements(uint8_t* data, int32_t i, int32_t j) override;
    VError ReadFromStream(VStream* stream, int32_t parameter = 0) override;
    VError WriteToStream(VStream* stream, int32_t parameter = 0) const override;

protected:
    int64_t _DataSizeFor(int64_t count) const override { return (count + 8) / 8; }

private:
    bool _Bit(int32_t i) const { return (fData[i >> 3] >> (i & 7)) & 1; }
    void _SetBit(int32_t i, bool on) {
        if (on)
            fData[i >> 3] = uint8_t(fData[i >> 3] | (1u << (i & 7)));
        else
            fData[i >> 3] = uint8_t(fData[i >> 3] & ~(1u << (i & 7)));
    }
};

class VArrayByte : public VArrayInline<char> {
public:
    explicit VArrayByte(int32_t count = 0) : VArrayInline(count) {}
    VArrayByte(const VArrayByte& other) = default;

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override { return new VArrayByte(*this); }
    CompareResult CompareTo(const VValueSingle& value, bool diacritical, int32_t index) const override;
    void FromByte(char value, int32_t index) override { _Set(index, value); }
    ValueKind GetElemValueKind() const override { return VK_BYTE; }
    int32_t Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const override;
    int32_t Find(char value, int32_t start, uint8_t forward, CompareMethod method) const {
        return _Find(value, start, forward, method);
    }
    int32_t QuickFind(char value) const { return _QuickFind(value); }
    void Sort(int32_t from, int32_t to, uint8_t descending) override { _SortRange(from, to, descending); }
    void FromValue(const VValueSingle& value, int32_t index) override;
    void GetValue(VValueSingle& outValue, int32_t index) const override;
    VValueSingle* CloneValue(int32_t index) const override;
    char GetByte(int32_t index) const { return _Get(index); }
    char GetMax() const { return _GetMax(); }
    char GetMin() const { return _GetMin(); }
};

class VArrayWord : public VArrayInline<int16_t> {
public:
    explicit VArrayWord(int32_t count = 0) : VArrayInline(count) {}
    VArrayWord(const VArrayWord& other) = default;

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override { return new VArrayWord(*this); }
    CompareResult CompareTo(const VValueSingle& value, bool diacritical, int32_t index) const override;
    void FromWord(int16_t value, int32_t index) override { _Set(index, value); }
    ValueKind GetElemValueKind() const override { return VK_WORD; }
    int32_t Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const override;
    int32_t Find(int16_t value, int32_t start, uint8_t forward, CompareMethod method) const {
        return _Find(value, start, forward, method);
    }
    int32_t QuickFind(int16_t value) const { return _QuickFind(value); }
    void Sort(int32_t from, int32_t to, uint8_t descending) override { _SortRange(from, to, descending); }
    void FromValue(const VValueSingle& value, int32_t index) override;
    void GetValue(VValueSingle& outValue, int32_t index) const override;
    VValueSingle* CloneValue(int32_t index) const override;
    int16_t GetWord(int32_t index) const { return _Get(index); }
    int16_t GetMax() const { return _GetMax(); }
    int16_t GetMin() const { return _GetMin(); }
};

class VArrayLong : public VArrayInline<int32_t> {
public:
    explicit VArrayLong(int32_t count = 0) : VArrayInline(count) {}
    VArrayLong(const VArrayLong& other) = default;
    VArrayLong& operator=(const VArrayLong& other) {
        Copy(other);
        return *this;
    }

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override { return new VArrayLong(*this); }
    CompareResult CompareTo(const VValueSingle& value, bool diacritical, int32_t index) const override;
    void FromLong(int32_t value, int32_t index) override { _Set(index, value); }
    ValueKind GetElemValueKind() const override { return VK_LONG; }
    int32_t Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const override;
    int32_t Find(int32_t value, int32_t start, uint8_t forward, CompareMethod method) const {
        return _Find(value, start, forward, method);
    }
    int32_t QuickFind(int32_t value) const { return _QuickFind(value); }
    void Sort(int32_t from, int32_t to, uint8_t descending) override { _SortRange(from, to, descending); }
    void FromValue(const VValueSingle& value, int32_t index) override;
    void GetValue(VValueSingle& outValue, int32_t index) const override;
    VValueSingle* CloneValue(int32_t index) const override;
    int32_t GetLong(int32_t index) const { return _Get(index); }
    int32_t GetMax() const { return _GetMax(); }
    int32_t GetMin() const { return _GetMin(); }
};

class VArrayLong8 : public VArrayInline<int64_t> {
public:
    explicit VArrayLong8(int32_t count = 0) : VArrayInline(count) {}
    VArrayLong8(const VArrayLong8& other) = default;

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override { return new VArrayLong8(*this); }
    CompareResult CompareTo(const VValueSingle& value, bool diacritical, int32_t index) const override;
    void FromLong8(int64_t value, int32_t index) override { _Set(index, value); }
    ValueKind GetElemValueKind() const override { return VK_LONG8; }
    int32_t Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const override;
    int32_t Find(int64_t value, int32_t start, uint8_t forward, CompareMethod method) const {
        return _Find(value, start, forward, method);
    }
    int32_t QuickFind(int64_t value) const { return _QuickFind(value); }
    void Sort(int32_t from, int32_t to, uint8_t descending) override { _SortRange(from, to, descending); }
    void FromValue(const VValueSingle& value, int32_t index) override;
    void GetValue(VValueSingle& outValue, int32_t index) const override;
    VValueSingle* CloneValue(int32_t index) const override;
    int64_t GetLong8(int32_t index) const { return _Get(index); }
};

class VArrayReal : public VArrayInline<double> {
public:
    explicit VArrayReal(int32_t count = 0) : VArrayInline(count) {}
    VArrayReal(const VArrayReal& other) = default;

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override { return new VArrayReal(*this); }
    CompareResult CompareTo(const VValueSingle& value, bool diacritical, int32_t index) const override;
    void FromReal(double value, int32_t index) override { _Set(index, value); }
    ValueKind GetElemValueKind() const override { return VK_REAL; }
    int32_t Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const override;
    int32_t Find(double value, int32_t start, uint8_t forward, CompareMethod method) const {
        return _Find(value, start, forward, method);
    }
    int32_t QuickFind(double value) const { return _QuickFind(value); }
    void Sort(int32_t from, int32_t to, uint8_t descending) override { _SortRange(from, to, descending); }
    void FromValue(const VValueSingle& value, int32_t index) override;
    void GetValue(VValueSingle& outValue, int32_t index) const override;
    VValueSingle* CloneValue(int32_t index) const override;
    double GetReal(int32_t index) const { return _Get(index); }
    // Over every element in index order; 0.0 for an empty array.
    double GetSum() const;
    double GetAverage() const;
    // The sum of the squared deviations from the mean.
    double GetSquareSum() const;
    // The population variance: GetSquareSum divided by the count (no square root is taken).
    double GetStdDev() const;
};

// Durations as signed millisecond counts.
class VArrayDuration : public VArrayInline<int64_t> {
public:
    explicit VArrayDuration(int32_t count = 0) : VArrayInline(count) {}
    VArrayDuration(const VArrayDuration& other) = default;

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override { return new VArrayDuration(*this); }
    CompareResult CompareTo(const VValueSingle& value, bool diacritical, int32_t index) const override;
    void FromDuration(const VDuration& value, int32_t index) override;
    ValueKind GetElemValueKind() const override { return VK_DURATION; }
    int32_t Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const override;
    int32_t Find(const VDuration& value, int32_t start, uint8_t forward, CompareMethod method) const;
    int32_t QuickFind(const VDuration& value) const;
    void FromValue(const VValueSingle& value, int32_t index) override;
    void GetValue(VValueSingle& outValue, int32_t index) const override;
    VValueSingle* CloneValue(int32_t index) const override;
    // Outside the elements the duration becomes 0 milliseconds.
    void GetDuration(VDuration& outDuration, int32_t index) const;
};

// Time stamps as their unsigned 64-bit stamps.
class VArrayTime : public VArrayInline<uint64_t> {
public:
    explicit VArrayTime(int32_t count = 0) : VArrayInline(count) {}
    VArrayTime(const VArrayTime& other) = default;

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override { return new VArrayTime(*this); }
    CompareResult CompareTo(const VValueSingle& value, bool diacritical, int32_t index) const override;
    void FromTime(const VTime& value, int32_t index) override;
    ValueKind GetElemValueKind() const override { return VK_TIME; }
    int32_t Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const override;
    int32_t Find(const VTime& value, int32_t start, uint8_t forward, CompareMethod method) const;
    void FromValue(const VValueSingle& value, int32_t index) override;
    void GetValue(VValueSingle& outValue, int32_t index) const override;
    VValueSingle* CloneValue(int32_t index) const override;
    // Outside the elements the time stamp is left unchanged.
    void GetTime(VTime& outTime, int32_t index) const;
};

// Elements are owned objects behind pointers: strings and blobs.
class VArrayOfObjects : public VArrayValue {
public:
    ~VArrayOfObjects() override;
    bool Copy(const VArrayValue& source) override;
    void DeleteElements(int32_t first, int32_t count) override;
    void SwapElements(uint8_t* data, int32_t i, int32_t j) override;
    bool CanBeEvaluated() const override { return true; }

protected:
    explicit VArrayOfObjects(int32_t count);
    VArrayOfObjects(const VArrayOfObjects& other);

    VValueSingle** _Elements() const { return reinterpret_cast<VValueSingle**>(fData); }
    // The storage's copy, then a copy of each object, so that the copy owns its own.
    bool _CopyObjects(const VArrayValue& source);
    // The object at a 1-based index, or null (outside, or an empty element).
    VValueSingle* _At(int32_t index) const { return ValidIndex(index) ? _Elements()[index - 1] : nullptr; }
};

class VArrayString : public VArrayOfObjects {
public:
    static constexpr uint32_t kStringMarker = 2;
    static constexpr uint32_t kNullMarker = 0x4E554C4C;  // 'NULL'

    explicit VArrayString(int32_t count = 0) : VArrayOfObjects(count) {}
    VArrayString(const VArrayString& other) = default;

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override { return new VArrayString(*this); }
    CompareResult CompareTo(const VValueSingle& value, bool diacritical, int32_t index) const override;
    void FromString(const VString& text, int32_t index) override;
    ValueKind GetElemValueKind() const override { return VK_STRING; }
    int32_t Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const override;
    int32_t Find(const VString& text, int32_t start, uint8_t forward, CompareMethod method) const;
    // Binary search of an array in ascending order; an empty element is smaller than any text.
    int32_t QuickFind(const VString& text) const;
    void FromValue(const VValueSingle& value, int32_t index) override;
    void GetValue(VValueSingle& outValue, int32_t index) const override;
    VValueSingle* CloneValue(int32_t index) const override;
    // Cleared when the index is outside or the element is empty.
    void GetString(VString& outText, int32_t index) const;
    CompareResult CompareElements(uint8_t* data, int32_t i, int32_t j) override;
    VError ReadFromStream(VStream* stream, int32_t parameter = 0) override;
    VError WriteToStream(VStream* stream, int32_t parameter = 0) const override;
};

class VArrayBlob : public VArrayOfObjects {
public:
    explicit VArrayBlob(int32_t count = 0) : VArrayOfObjects(count) {}
    VArrayBlob(const VArrayBlob& other) = default;

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override { return new VArrayBlob(*this); }
    CompareResult CompareTo(const VValueSingle& value, bool diacritical, int32_t index) const override;
    ValueKind GetElemValueKind() const override { return VK_BLOB; }
    // Follows the search scheme with the value base's comparison, which finds any two blobs equal.
    int32_t Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const override;
    // Elements take a copy of a blob's bytes (a read-only view is never kept: its owner may go).
    void FromValue(const VValueSingle& value, int32_t index) override;
    void GetValue(VValueSingle& outValue, int32_t index) const override;
    VValueSingle* CloneValue(int32_t index) const override;
    CompareResult CompareElements(uint8_t* data, int32_t i, int32_t j) override;
    VError ReadFromStream(VStream* stream, int32_t parameter = 0) override;
    VError WriteToStream(VStream* stream, int32_t parameter = 0) const override;
};

// Pictures (kind 12) in a list of their own, each owned or empty; they are never compared.
class VArrayImage : public VArrayValue {
public:
    explicit VArrayImage(int32_t count = 0);
    ~VArrayImage() override;
    VArrayImage(const VArrayImage&) = delete;

    const VValueInfo* GetValueInfo() const override;
    ValueKind GetElemValueKind() const override;
    bool SetCount(int32_t count) override;
    bool Insert(int32_t index, int32_t count) override;
    void Delete(int32_t index, int32_t count) override;
    bool Copy(const VArrayValue& source) override;
    // Always 0.
    int32_t Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const override;
    void FromValue(const VValueSingle& value, int32_t index) override;
    // Leaves the value unchanged when the index is outside or the element is empty.
    void GetValue(VValueSingle& outValue, int32_t index) const override;
    VValueSingle* CloneValue(int32_t index) const override;
    void MoveElements(int32_t from, int32_t to, int32_t count) override;
    void DeleteElements(int32_t first, int32_t count) override;
    void InitElements(int32_t first, int32_t count) override;
    void SwapElements(uint8_t* data, int32_t i, int32_t j) override;
    CompareResult CompareElements(uint8_t* data, int32_t i, int32_t j) override;
    void DeleteAllElements();
    VError ReadFromStream(VStream* stream, int32_t parameter = 0) override;
    VError WriteToStream(VStream* stream, int32_t parameter = 0) const override;

private:
    VPodArray<VValueSingle*> fPictures;
};

}  // namespace nuxo
