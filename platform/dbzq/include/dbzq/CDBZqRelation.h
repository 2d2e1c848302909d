// A relation: many-to-one from its source field to its destination field (a sub-table's relation
// goes from the sub-table's key field to the link field of the table that holds it), with its extra
// properties.
#pragma once

#include "dbzq/DBZqTypes.h"
#include "nuxo/IRefCountable.h"

class CDBZqRelation : public nuxo::IRefCountable {
public:
    // Retained; null once the field is gone.
    virtual CDBZqField* RetainSource() const = 0;
    virtual CDBZqField* RetainDestination() const = 0;
    // Retained; null when there are none.
    virtual nuxo::VValueBag* RetainExtraProperties() const = 0;
};
