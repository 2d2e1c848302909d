// A loaded record: its id, flags and the values of its fields. GetFieldValue hands out the
// record's own value object: the program writes into it and then touches the field; values are
// never compared to find changes.
#pragma once

#include "dbzq/DBZqTypes.h"
#include "nuxo/IRefCountable.h"

class CDBZqRecord : public nuxo::IRefCountable {
public:
    // Ids from 0; -3 for a new record not yet saved.
    virtual DBZqRecordID GetID() const = 0;
    virtual bool IsNew() const = 0;
    // The sequence number the table gave the record when it was made new; 0 for a loaded record.
    virtual int64_t GetSequenceNumber() const = 0;
    // Loaded in mode 0, or locked by another context.
    virtual bool IsReadOnly() const = 0;
    virtual CDBZqTable* GetTable() const = 0;
    virtual CDBZqBaseContext* GetContext() const = 0;

    // The record's own value of the field, null for an invalid number. The flag is accepted for
    // callers that pass one and has no effect.
    virtual nuxo::VValueSingle* GetFieldValue(int32_t inField, bool inForLookup = false) = 0;
    virtual void SetFieldToNull(int32_t inField) = 0;
    // Marks the field modified and raises its stamp.
    virtual void Touch(int32_t inField) = 0;
    virtual bool IsFieldModified(int32_t inField) const = 0;
    virtual bool IsAnyFieldModified() const = 0;
    // 1 after load, +1 on every touch or set to null; 0 for an invalid field.
    virtual int32_t GetFieldStamp(int32_t inField) const = 0;

    // Refusals: 1066 locked by another context, 1115 duplicate, 1120 null in a "not_null" field,
    // 1002 loaded read-only, 1109 the record no longer exists.
    virtual nuxo::VError Save() = 0;
    virtual nuxo::VError Delete() = 0;
    // Gives a new record its id now (the id is not given back).
    virtual nuxo::VError ReserveRecordNumber() = 0;
    // A copy of the record with its values (retained); it shares the lock.
    virtual CDBZqRecord* Clone() const = 0;
    // Ends the record's use of its lock when asked (true); false keeps the lock.
    virtual void Detach(bool inReleaseLock) = 0;
};
