// A field's definition, as the structure gives it.
#pragma once

#include "dbzq/DBZqTypes.h"
#include "nuxo/IRefCountable.h"

class CDBZqField : public nuxo::IRefCountable {
public:
    virtual CDBZqTable* GetOwner() const = 0;
    virtual int32_t GetNumber() const = 0;
    virtual void GetUUID(nuxo::VUUID& outUUID) const = 0;
    virtual void GetName(nuxo::VString& outName) const = 0;
    virtual EDBZqFieldType GetType() const = 0;
    // "limiting_length", 0 for none.
    virtual int32_t GetMaxLength() const = 0;
    virtual bool IsUnique() const = 0;
    virtual bool IsNeverNull() const = 0;
    virtual bool IsNotNull() const = 0;
    virtual bool IsAutoSequence() const = 0;
    virtual bool IsAutoGenerate() const = 0;
    virtual bool IsStyledText() const = 0;
    virtual bool CanBeIndexed() const = 0;
    virtual bool IsIndexed() const = 0;
    virtual bool IsIndexValid() const = 0;
    virtual nuxo::VValueBag* RetainExtraProperties() const = 0;
    virtual nuxo::VError SetExtraProperties(const nuxo::VValueBag* inBag) = 0;
    virtual int32_t GetDefinitionStamp() const = 0;
    // The many-to-one relation that starts at the field, and for a sub-table link (type 15) the
    // relation that ties it to its sub-table; retained, null when there is none.
    virtual CDBZqRelation* RetainManyToOneRelation() const = 0;
    virtual CDBZqRelation* RetainSubTableRelation() const = 0;
};
