// A record as the language sees it: field values read and written by field number in the forms the
// rest of the system needs, and the flags with which forms and commands decide whether a record is
// new and which fields changed (in the engine, and in the current execution cycle of a form).
// VDBRecord_dbzq wraps a record of the engine; VDBRecord_null is what a table context shows when
// no record is loaded: every read gives an empty value of the field's kind, every write that needs
// storage is refused.
//
// Field operations answer 0 or a negative code and never raise a language error:
// -1 invalid field number, -2 wrong or unconvertible kind, -3 the blob refused its new size or
// data, -4 no value or a failed blob access, -5 no value given, -6 the null record stores nothing,
// -7 a character or byte position outside the value.
#pragma once

#include <cstdint>
#include <set>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"

class CDBZqRecord;
class VDBTableContext;
class VDBZqTableProxy;
template <int N>
struct champvar_template;
using champvar = champvar_template<256>;
namespace nuxo {
class VString;
class VValueSingle;
}  // namespace nuxo

enum : int32_t {
    kRecordFieldOK = 0,
    kRecordFieldInvalid = -1,
    kRecordFieldBadKind = -2,
    kRecordFieldBlobRefused = -3,
    kRecordFieldNoValue = -4,
    kRecordFieldNothingGiven = -5,
    kRecordFieldNullRecord = -6,
    kRecordFieldOutOfRange = -7,
};

// Option bit of the setters: the record takes over the given value (frees or deletes it on every
// path, also when the operation fails).
constexpr uint32_t kRecordTakesValue = 2;

class VDBRecord : public nuxo::VObject, public nuxo::IRefCountable {
public:
    explicit VDBRecord(VDBTableContext* inOwner) : fOwner(inOwner) {}
    VDBRecord(const VDBRecord&) = delete;
    VDBRecord& operator=(const VDBRecord&) = delete;

    VDBTableContext* GetOwner() const { return fOwner; }
    // The owner's table proxy, null without one.
    VDBZqTableProxy* GetTable() const;
    // Above 0, within the proxy's field slots, and the slot holds a field.
    bool IsValidField(int16_t inField) const;

    virtual VDBRecord* Clone() const = 0;
    virtual int32_t GetRecordNumber() const = 0;
    virtual bool IsFieldModified(int16_t inField) const = 0;
    virtual void SetFieldModified(int16_t inField) = 0;
    virtual bool IsAnyFieldModified() const = 0;
    virtual bool IsFieldModifiedInCycle(int16_t inField) const = 0;
    virtual void SetFieldModifiedInCycle(int16_t inField, bool inModified) = 0;
    virtual void ClearAllFieldsModifiedInCycle() = 0;
    virtual bool IsNewRecord() const = 0;
    virtual bool IsOrWasNewRecord() const = 0;
    virtual void ClearIsOrWasNewRecord() = 0;
    virtual void SetIsOrWasNewRecord() = 0;
    virtual bool IsValueMissingForMandatoryField(int16_t inField) const = 0;
    virtual int32_t GetFieldModificationStamp(int16_t inField) const = 0;
    virtual void TouchField(int16_t) {}
    virtual int32_t GetFieldValue(int16_t inField, bool inLookup, champvar* outValue) const = 0;
    virtual int32_t SetFieldValue(int16_t inField, const champvar& inValue, uint32_t inOptions) = 0;
    // Hands out a value without copying; *outOwned tells whether the caller deletes it.
    virtual int32_t GetFieldVValue(int16_t inField, bool inLookup, const nuxo::VValueSingle** outValue,
                                   bool* outOwned) const = 0;
    virtual int32_t SetFieldVValue(int16_t inField, const nuxo::VValueSingle* inValue, uint32_t inOptions) = 0;
    virtual int32_t GetFieldString(int16_t inField, bool inLookup, nuxo::VString& outText) const;
    virtual int32_t SetFieldString(int16_t inField, const nuxo::VString& inText);
    // Positions count from 1.
    virtual int32_t GetFieldIndexedValue(int16_t inField, int32_t inPosition, champvar* outValue,
                                         bool inUnicode) const = 0;
    virtual int32_t SetFieldIndexedValue(int16_t inField, int32_t inPosition, const champvar& inValue,
                                         bool inUnicode) = 0;
    virtual int32_t GetFieldStringLength(int16_t inField, int32_t* outLength, bool inUnicode) = 0;
    virtual int32_t GetFieldBlobSize(int16_t inField, uint64_t* outSize) const = 0;
    virtual int32_t SetFieldBlobSize(int16_t inField, uint64_t inSize, bool inFill, char inFillByte) = 0;
    virtual int32_t SetFieldBlobData(int16_t inField, const void* inData, uint64_t inSize) = 0;
    virtual bool ReserveRecordNumber() = 0;
    virtual void NullifyAllFields() = 0;
    virtual CDBZqRecord* GetDBZqRecord() const = 0;

protected:
    VDBTableContext* fOwner;  // not retained: the table context outlives its records
};

class VDBRecord_dbzq : public VDBRecord {
public:
    // Retains the engine record.
    VDBRecord_dbzq(VDBTableContext* inOwner, CDBZqRecord* inRecord);
    ~VDBRecord_dbzq() override;

    VDBRecord* Clone() const override;
    int32_t GetRecordNumber() const override;
    bool IsFieldModified(int16_t inField) const override;
    void SetFieldModified(int16_t inField) override;
    bool IsAnyFieldModified() const override;
    bool IsFieldModifiedInCycle(int16_t inField) const override { return fModifiedInCycle.count(inField) != 0; }
    void SetFieldModifiedInCycle(int16_t inField, bool inModified) override;
    void ClearAllFieldsModifiedInCycle() override { fModifiedInCycle.clear(); }
    bool IsNewRecord() const override;
    bool IsOrWasNewRecord() const override { return fIsOrWasNew; }
    void ClearIsOrWasNewRecord() override { fIsOrWasNew = false; }
    void SetIsOrWasNewRecord() override { fIsOrWasNew = true; }
    bool IsValueMissingForMandatoryField(int16_t inField) const override;
    int32_t GetFieldModificationStamp(int16_t inField) const override;
    void TouchField(int16_t inField) override;
    int32_t GetFieldValue(int16_t inField, bool inLookup, champvar* outValue) const override;
    int32_t SetFieldValue(int16_t inField, const champvar& inValue, uint32_t inOptions) override;
    int32_t GetFieldVValue(int16_t inField, bool inLookup, const nuxo::VValueSingle** outValue,
                           bool* outOwned) const override;
    int32_t SetFieldVValue(int16_t inField, const nuxo::VValueSingle* inValue, uint32_t inOptions) override;
    int32_t GetFieldString(int16_t inField, bool inLookup, nuxo::VString& outText) const override;
    int32_t SetFieldString(int16_t inField, const nuxo::VString& inText) override;
    int32_t GetFieldIndexedValue(int16_t inField, int32_t inPosition, champvar* outValue,
                                 bool inUnicode) const override;
    int32_t SetFieldIndexedValue(int16_t inField, int32_t inPosition, const champvar& inValue,
                                 bool inUnicode) override;
    int32_t GetFieldStringLength(int16_t inField, int32_t* outLength, bool inUnicode) override;
    int32_t GetFieldBlobSize(int16_t inField, uint64_t* outSize) const override;
    int32_t SetFieldBlobSize(int16_t inField, uint64_t inSize, bool inFill, char inFillByte) override;
    int32_t SetFieldBlobData(int16_t inField, const void* inData, uint64_t inSize) override;
    bool ReserveRecordNumber() override;
    void NullifyAllFields() override;
    CDBZqRecord* GetDBZqRecord() const override { return fRecord; }

private:
    // The engine's value object of a valid field, or null.
    nuxo::VValueSingle* _Value(int16_t inField, bool inLookup) const;
    // A store changed, or tried to change, the field: it joins the cycle set and the engine marks it.
    void _MarkStore(int16_t inField);
    // Stores a language value into the value object, converting it to the field's kind when the
    // kinds differ.
    int32_t _Store(int16_t inField, nuxo::VValueSingle& ioTarget, const champvar& inValue, uint32_t inOptions);

    CDBZqRecord* fRecord;  // retained
    bool fIsOrWasNew = false;
    std::set<int16_t> fModifiedInCycle;
};

class VDBRecord_null : public VDBRecord {
public:
    explicit VDBRecord_null(VDBTableContext* inOwner) : VDBRecord(inOwner) {}

    VDBRecord* Clone() const override;
    int32_t GetRecordNumber() const override { return -1; }
    bool IsFieldModified(int16_t) const override { return false; }
    void SetFieldModified(int16_t) override {}
    bool IsAnyFieldModified() const override { return false; }
    bool IsFieldModifiedInCycle(int16_t) const override { return false; }
    void SetFieldModifiedInCycle(int16_t, bool) override {}
    void ClearAllFieldsModifiedInCycle() override {}
    bool IsNewRecord() const override { return false; }
    bool IsOrWasNewRecord() const override { return false; }
    void ClearIsOrWasNewRecord() override {}
    void SetIsOrWasNewRecord() override {}
    bool IsValueMissingForMandatoryField(int16_t) const override { return false; }
    int32_t GetFieldModificationStamp(int16_t) const override { return 0; }
    int32_t GetFieldValue(int16_t inField, bool inLookup, champvar* outValue) const override;
    int32_t SetFieldValue(int16_t inField, const champvar& inValue, uint32_t inOptions) override;
    int32_t GetFieldVValue(int16_t inField, bool inLookup, const nuxo::VValueSingle** outValue,
                           bool* outOwned) const override;
    int32_t SetFieldVValue(int16_t inField, const nuxo::VValueSingle* inValue, uint32_t inOptions) override;
    int32_t GetFieldIndexedValue(int16_t inField, int32_t inPosition, champvar* outValue,
                                 bool inUnicode) const override;
    int32_t SetFieldIndexedValue(int16_t, int32_t, const champvar&, bool) override { return kRecordFieldNullRecord; }
    int32_t GetFieldStringLength(int16_t inField, int32_t* outLength, bool inUnicode) override;
    int32_t GetFieldBlobSize(int16_t inField, uint64_t* outSize) const override;
    int32_t SetFieldBlobSize(int16_t, uint64_t, bool, char) override { return kRecordFieldNullRecord; }
    int32_t SetFieldBlobData(int16_t, const void*, uint64_t) override { return kRecordFieldNullRecord; }
    bool ReserveRecordNumber() override { return false; }
    void NullifyAllFields() override {}
    CDBZqRecord* GetDBZqRecord() const override { return nullptr; }
};
