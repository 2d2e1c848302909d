// An index over one or more fields of a table. Lookups answer ids, or -1 when nothing matches.
#pragma once

#include <vector>

#include "dbzq/DBZqTypes.h"
#include "nuxo/IRefCountable.h"

class CDBZqIndex : public nuxo::IRefCountable {
public:
    virtual CDBZqTable* GetOwner() const = 0;
    virtual void GetName(nuxo::VString& outName) const = 0;
    virtual int32_t GetKind() const = 0;
    virtual bool IsUnique() const = 0;
    // False once its table or one of its fields is gone.
    virtual bool IsValid() const = 0;
    virtual int32_t GetFieldCount() const = 0;
    // 1-based.
    virtual CDBZqField* RetainField(int32_t inPosition) const = 0;
    // The first id whose key equals the values, one per field in order, or -1.
    virtual DBZqRecordID FindKey(const std::vector<const nuxo::VValueSingle*>& inKey, CDBZqBaseContext* inContext,
                                 nuxo::VError* outError = nullptr) = 0;
    // The first id whose first field equals the value (a text may end with the collator's
    // wildcard), or -1; a pattern the index cannot serve gives 1001, the caller then queries.
    virtual DBZqRecordID FindFirstKey(const nuxo::VValueSingle& inValue, CDBZqBaseContext* inContext,
                                      nuxo::VError* outError = nullptr) = 0;
    // The records in the order of the index's first field (ids ascending among equal keys, nulls
    // first), as a selection; the options give the filter, the limit (the number to take) and the
    // locks.
    virtual CDBZqQueryResult* Scan(CDBZqBaseContext* inContext, bool inAscending, CDBZqQueryOptions* inOptions,
                                   nuxo::VProgressIndicator* inProgress, nuxo::VError* outError = nullptr) = 0;
};
