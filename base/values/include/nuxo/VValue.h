// The base of every value kind (numbers, strings, times, arrays, bags) and the registry that maps a
// 16-bit kind number to its VValueInfo, the object that creates values of that kind and works on
// their raw data. Each info registers itself from its constructor during static initialisation;
// the registry has no lock, so lookups may only run once static initialisation is over.
#pragma once

#include "nuxo/Kernel.h"
#include "nuxo/VObject.h"

namespace nuxo {

class VString;
class VStream;
class VJSONValue;
class VJSONObject;
class VTime;
class VDuration;
class VUUID;
class VBlob;
class VIntlMgr;
class VValueInfo;
class VValueSingle;

using ValueKind = uint16_t;

// Kind numbers of the base library.
constexpr ValueKind VK_EMPTY = 0;
constexpr ValueKind VK_BOOLEAN = 1;
constexpr ValueKind VK_BYTE = 2;
constexpr ValueKind VK_WORD = 3;
constexpr ValueKind VK_LONG = 4;
constexpr ValueKind VK_LONG8 = 5;
constexpr ValueKind VK_REAL = 6;
constexpr ValueKind VK_TIME = 8;
constexpr ValueKind VK_DURATION = 9;
constexpr ValueKind VK_STRING = 10;
constexpr ValueKind VK_BLOB = 11;
constexpr ValueKind VK_UUID = 13;
constexpr ValueKind VK_ARRAY_BOOLEAN = 100;
constexpr ValueKind VK_ARRAY_BYTE = 101;
constexpr ValueKind VK_ARRAY_WORD = 102;
constexpr ValueKind VK_ARRAY_LONG = 103;
constexpr ValueKind VK_ARRAY_LONG8 = 104;
constexpr ValueKind VK_ARRAY_REAL = 105;
constexpr ValueKind VK_ARRAY_TIME = 107;
constexpr ValueKind VK_ARRAY_DURATION = 108;
constexpr ValueKind VK_ARRAY_STRING = 109;
constexpr ValueKind VK_ARRAY_BLOB = 110;
constexpr ValueKind VK_ARRAY_IMAGE = 111;
constexpr ValueKind VK_BAG = 200;
constexpr ValueKind VK_UNDEFINED = 65535;  // the bare base class

// How texts and reals compare. The intl manager is not owned.
class VCompareOptions : public VObject {
public:
    VCompareOptions() = default;

    VIntlMgr* GetIntlManager() const { return fIntlMgr; }
    void SetIntlManager(VIntlMgr* manager) { fIntlMgr = manager; }
    bool IsLike() const { return fLike; }
    void SetLike(bool like) { fLike = like; }
    bool IsDiacritical() const { return fDiacritical; }
    void SetDiacritical(bool diacritical) { fDiacritical = diacritical; }
    bool IsBeginsWith() const { return fBeginsWith; }
    void SetBeginsWith(bool beginsWith) { fBeginsWith = beginsWith; }
    double GetEpsilon() const { return fEpsilon; }
    void SetEpsilon(double epsilon) { fEpsilon = epsilon; }

    // Only the diacritical flag travels through JSON (property "diacritical").
    VError ToJSON(VJSONObject* object) const;
    VError FromJSON(VJSONObject* object);

private:
    VIntlMgr* fIntlMgr = nullptr;
    bool fLike = false;
    bool fDiacritical = false;
    bool fBeginsWith = false;
    double fEpsilon = 1e-6;
};

class VValue : public VObject {
public:
    static constexpr uint8_t kNullFlag = 0x01;
    static constexpr uint8_t kDirtyFlag = 0x02;

    VValue() = default;
    explicit VValue(bool isNull) : fFlags(uint8_t(kDirtyFlag | (isNull ? kNullFlag : 0))) {}
    VValue(const VValue& other) = default;
    VValue& operator=(const VValue& other) = default;
    ~VValue() override;

    virtual const VValueInfo* GetValueInfo() const;
    virtual void Clear();
    virtual const VValueSingle* IsVValueSingle() const;
    virtual VValueSingle* IsVValueSingle();

    virtual VError FromJSONString(const VString& json, uint32_t options = 0);
    virtual VError GetJSONString(VString& outJson, uint32_t options = 0) const;
    virtual VError FromJSONValue(const VJSONValue& json);
    virtual VError GetJSONValue(VJSONValue& outJson, uint32_t options = 0) const;

    // Comparisons with another value of the same kind, or with the raw data (pointer form) of one.
    virtual CompareResult CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const;
    virtual bool EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const;
    virtual CompareResult CompareToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const;
    virtual bool EqualToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const;
    virtual CompareResult Swap_CompareToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const;
    virtual CompareResult CompareToSameKind(const VValue* other, bool diacritical = false) const;
    virtual CompareResult CompareBeginingToSameKind(const VValue* other, bool diacritical = false) const;
    virtual bool EqualToSameKind(const VValue* other, bool diacritical = false) const;
    virtual bool FromValueSameKind(const VValue* other);
    virtual CompareResult CompareToSameKindPtr(const void* ptr, bool diacritical = false) const;
    virtual CompareResult Swap_CompareToSameKindPtr(const void* ptr, bool diacritical = false) const;
    virtual CompareResult CompareBeginingToSameKindPtr(const void* ptr, bool diacritical = false) const;
    virtual CompareResult IsTheBeginingToSameKindPtr(const void* ptr, bool diacritical = false) const;
    virtual bool EqualToSameKindPtr(const void* ptr, bool diacritical = false) const;
    virtual CompareResult CompareToSameKind_Like(const VValue* other, bool diacritical = false) const;
    virtual CompareResult CompareBeginingToSameKind_Like(const VValue* other, bool diacritical = false) const;
    virtual bool EqualToSameKind_Like(const VValue* other, bool diacritical = false) const;
    virtual CompareResult CompareToSameKindPtr_Like(const void* ptr, bool diacritical = false) const;
    virtual CompareResult Swap_CompareToSameKindPtr_Like(const void* ptr, bool diacritical = false) const;
    virtual CompareResult CompareBeginingToSameKindPtr_Like(const void* ptr, bool diacritical = false) const;
    virtual CompareResult IsTheBeginingToSameKindPtr_Like(const void* ptr, bool diacritical = false) const;
    virtual bool EqualToSameKindPtr_Like(const void* ptr, bool diacritical = false) const;
    virtual bool Swap_EqualToSameKindPtr_Like(const void* ptr, bool diacritical = false) const;

    // The pointer form: the value's data laid out in memory without the object. Both return the
    // address just past the data; maxBytes 0 means no limit. The flags are not used by the base kinds.
    virtual void* LoadFromPtr(const void* ptr, bool refOnly = false);
    virtual void* WriteToPtr(void* ptr, bool refOnly = false, VSize maxBytes = 0) const;
    // The size in bytes of the pointer form (at most maxBytes when that is not 0); the first
    // argument is scratch space that the base kinds do not use.
    virtual VSize GetSpace(uint64_t& ioScratch, VSize maxBytes = 0) const;
    virtual bool CanBeStreamed() const;
    virtual VSize GetFullSpaceOnDisk(uint64_t& ioScratch) const;
    virtual VError ReadFromStream(VStream* stream, int32_t parameter = 0);
    virtual VError WriteToStream(VStream* stream, int32_t parameter = 0) const;
    virtual VSize GetStreamSpace() const;

    // Hooks for the values that the database engine keeps; no base kind overrides them.
    virtual VError Flush(void* data, void* context) const;
    virtual void SetReservedBlobNumber(int32_t number);
    virtual VValue* FullyClone(bool forAPush = false) const;
    virtual void RestoreFromPop(void* context);
    virtual void Detach(bool mayEmpty = false);
    virtual bool WillContainBlobData() const;
    virtual void SetOutsidePath(const VString& path, bool relative = false);
    virtual void GetOutsidePath(VString& outPath, bool* outRelative = nullptr);
    virtual void SetOutsideSuffixe(const VString& suffix);
    virtual bool IsOutsidePath();
    virtual VError ReloadFromOutsidePath();
    virtual bool ForcePathIfEmpty() const;
    virtual void SetForcePathIfEmpty(bool force);
    virtual void SetHintRecNum(int32_t table, int32_t field, int32_t record, bool forBlob);
    virtual void AssociateRecord(void* record, int32_t field);
    virtual bool HasInternalPropertyChanged() const;
    virtual void ResetInternalPropertyChanged();
    virtual void AddJSONStamp();
    virtual VError ReadRawFromStream(VStream* stream, int32_t parameter = 0);
    virtual void* GetDataBlob() const;

    virtual VValue* Clone() const = 0;
    virtual bool CanBeEvaluated() const;

    // Called when the null flag or the dirty flag changes (see SetNull and SetDirty).
    virtual void DoNullChanged();
    virtual void DoDirtyChanged();

    bool IsNull() const { return (fFlags & kNullFlag) != 0; }
    bool IsDirty() const { return (fFlags & kDirtyFlag) != 0; }
    // Making a value null also makes it dirty, when it was not yet.
    void SetNull(bool isNull);
    void SetDirty(bool isDirty);

    static const VValueInfo* RegisterValueInfo(const VValueInfo* info);
    static void UnregisterValueInfo(const VValueInfo* info);
    static const VValueInfo* ValueInfoFromValueKind(ValueKind kind);
    // The caller owns the new value; null for an unregistered kind.
    static VValue* NewValueFromValueKind(ValueKind kind);
    static CompareResult InvertCompResult(CompareResult result) {
        return result == CR_SMALLER ? CR_BIGGER : result == CR_BIGGER ? CR_SMALLER : result;
    }

protected:
    // Bits 0x01 (null) and 0x02 (dirty) belong to this class; the kinds use the others.
    uint8_t fFlags = kDirtyFlag;
};

// A value holding one datum.
class VValueSingle : public VValue {
public:
    using VValue::VValue;

    CharSet DebugDump(char* buffer, int& ioSize) const override;
    const VValueSingle* IsVValueSingle() const override;
    VValueSingle* IsVValueSingle() override;
    bool CanBeStreamed() const override;
    VError FromJSONString(const VString& json, uint32_t options = 0) override;
    VError GetJSONString(VString& outJson, uint32_t options = 0) const override;
    VError FromJSONValue(const VJSONValue& json) override;
    VError GetJSONValue(VJSONValue& outJson, uint32_t options = 0) const override;

    virtual uint8_t GetBoolean() const;
    virtual char GetByte() const;
    virtual int16_t GetWord() const;
    virtual int32_t GetLong() const;
    virtual int64_t GetLong8() const;
    virtual int64_t GetLong8OrMilliSeconds() const;
    virtual double GetReal() const;
    virtual void GetDuration(VDuration& outDuration) const;
    virtual void GetTime(VTime& outTime) const;
    virtual void GetString(VString& outString) const;
    virtual void GetVUUID(VUUID& outUUID) const;
    // Double dispatch of conversions: a kind calls the target's setter for its own storage type.
    virtual void GetValue(VValueSingle& outValue) const;
    virtual void FromBoolean(uint8_t value);
    virtual void FromByte(char value);
    virtual void FromWord(int16_t value);
    virtual void FromLong(int32_t value);
    virtual void FromLong8(int64_t value);
    virtual void FromReal(double value);
    virtual void FromDuration(const VDuration& value);
    virtual void FromTime(const VTime& value);
    virtual void FromString(const VString& value);
    virtual void FromVUUID(const VUUID& value);
    virtual void FromValue(const VValueSingle& value);
    virtual void GetXMLString(VString& outText, uint32_t options = 0) const;
    virtual bool FromXMLString(const VString& text);
    virtual CompareResult CompareTo(const VValueSingle& other, bool diacritical = false) const = 0;
    virtual bool EqualTo(const VValueSingle& other, bool diacritical = false) const;

    // A new value of the given kind holding this one converted; null for an unregistered kind or
    // one whose values are not single. The caller owns it.
    VValue* ConvertTo(ValueKind kind) const;
    // A new value fit for a JSON scalar; the caller owns it.
    static VValueSingle* ConvertVValueToJSONScalar(const VValueSingle& value, bool durationAsMilliseconds);
    static JSONType ValueKindToJsonType(ValueKind kind);
};

// A list of values (the arrays).
class VValueMultiple : public VValue {
public:
    using VValue::VValue;

    VValue* Clone() const override;
    bool CanBeEvaluated() const override;

    virtual ValueKind GetValueKind() const;
    virtual int32_t GetCount() const = 0;
    virtual void FromBoolean(uint8_t value, int32_t index);
    virtual void FromByte(char value, int32_t index);
    virtual void FromWord(int16_t value, int32_t index);
    virtual void FromLong(int32_t value, int32_t index);
    virtual void FromLong8(int64_t value, int32_t index);
    virtual void FromReal(double value, int32_t index);
    virtual void FromString(const VString& value, int32_t index);
    virtual void FromDuration(const VDuration& value, int32_t index);
    virtual void FromTime(const VTime& value, int32_t index);
    virtual CompareResult CompareTo(const VValueSingle& other, bool diacritical, int32_t index) const;
};

// The value without data: always null.
class VEmpty : public VValueSingle {
public:
    VEmpty() : VValueSingle(true) {}

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    bool CanBeEvaluated() const override;
    CompareResult CompareTo(const VValueSingle& other, bool diacritical = false) const override;
};

// Creates values of one kind and works on raw data of that kind without a value object.
// An info registers itself when built and unregisters its registered kind when destroyed; infos
// are static objects, one per kind.
class VValueInfo : public VObject {
public:
    explicit VValueInfo(ValueKind kind);
    VValueInfo(ValueKind kind, ValueKind registeredKind);
    ~VValueInfo() override;
    VValueInfo(const VValueInfo&) = delete;
    VValueInfo& operator=(const VValueInfo&) = delete;

    ValueKind GetKind() const { return fKind; }
    ValueKind GetRegisteredKind() const { return fRegisteredKind; }

    virtual VValue* Generate() const = 0;
    virtual VValue* Generate(VBlob* blob) const = 0;
    virtual VValue* LoadFromPtr(const void* ptr, bool refOnly = false) const = 0;
    // Reverses the byte order of the data at ptr in place; returns the address past it.
    virtual void* ByteSwapPtr(void* ptr, bool fromNative) const = 0;
    virtual CompareResult CompareTwoPtrToData(const void* a, const void* b, bool diacritical = false) const;
    virtual CompareResult CompareTwoPtrToDataBegining(const void* a, const void* b, bool diacritical = false) const;
    virtual CompareResult CompareTwoPtrToData_Like(const void* a, const void* b, bool diacritical = false) const;
    virtual CompareResult CompareTwoPtrToDataBegining_Like(const void* a, const void* b,
                                                           bool diacritical = false) const;
    virtual CompareResult CompareTwoPtrToDataWithOptions(const void* a, const void* b,
                                                         const VCompareOptions& options) const;
    virtual VSize GetSizeOfValueDataPtr(const void* ptr) const;
    virtual VSize GetAvgSpace() const;

private:
    ValueKind fKind;
    ValueKind fRegisteredKind;
};

// The info of a kind whose values are built by their default constructor and read from a pointer
// with their own LoadFromPtr.
template <class T, ValueKind kKind>
class VValueInfo_default : public VValueInfo {
public:
    VValueInfo_default() : VValueInfo(kKind) {}
    VValue* Generate() const override { return new T(); }
    VValue* Generate(VBlob*) const override { return Generate(); }
    VValue* LoadFromPtr(const void* ptr, bool refOnly = false) const override {
        T* value = new T();
        value->LoadFromPtr(ptr, refOnly);
        return value;
    }
    void* ByteSwapPtr(void* ptr, bool) const override { return ptr; }
};

class VEmpty_info : public VValueInfo {
public:
    VEmpty_info() : VValueInfo(VK_EMPTY) {}
    VValue* Generate() const override;
    VValue* Generate(VBlob* blob) const override;
    VValue* LoadFromPtr(const void* ptr, bool refOnly = false) const override;
    void* ByteSwapPtr(void* ptr, bool fromNative) const override;
};

}  // namespace nuxo
