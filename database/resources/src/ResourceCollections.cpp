// The store's collections for the engine.
#include "ResourceCollections.h"

#include <new>

#include "dbzq/CDBZqField.h"
#include "nuxo/VString.h"

using namespace nuxo;

VCollection_sLONG::VCollection_sLONG(CDBZqField* field) : fField(field) {
    if (fField != nullptr) fField->Retain();
}

VCollection_sLONG::~VCollection_sLONG() {
    if (fField != nullptr) fField->Release();
}

VError VCollection_sLONG::SetCollectionSize(int32_t size, bool clear) {
    if (size < 0) return VE_INVALID_PARAMETER;
    try {
        if (clear) fValues.clear();
        fValues.resize(size_t(size), 0);
    } catch (const std::bad_alloc&) {
        return VE_MEMORY_FULL;
    }
    return VE_OK;
}

void VCollection_sLONG::GetColumnAttributeRef(int32_t, VString& outPath) const { outPath.Clear(); }

VError VCollection_sLONG::SetNthElement(int32_t row, int32_t, const VValueSingle& value) {
    if (row < 1 || size_t(row) > fValues.size()) return VE_UNKNOWN_ERROR;
    fValues[size_t(row) - 1] = value.GetLong();
    return VE_OK;
}

VError VCollection_sLONG::GetNthElement(int32_t, int32_t, const VValueSingle*& outValue, bool& outDisposeIt) {
    outValue = nullptr;
    outDisposeIt = false;
    return VE_MEMORY_FULL;
}

VError VCollection_sLONG::AddOneElement(int32_t, const VValueSingle&) { return VE_MEMORY_FULL; }

VError VCollection_sLONG::PutInto(VStream&) const { return VE_DBZQ_CANNOT_STREAM; }

VError SimpleLongCollection::SetCollectionSize(int32_t size, bool) {
    if (size < 0) return VE_UNKNOWN_ERROR;
    try {
        fValues->resize(size_t(size), 0);
    } catch (const std::bad_alloc&) {
        return VE_UNKNOWN_ERROR;
    }
    return VE_OK;
}

void SimpleLongCollection::GetColumnAttributeRef(int32_t, VString& outPath) const { outPath.Clear(); }

VError SimpleLongCollection::SetNthElement(int32_t row, int32_t, const VValueSingle& value) {
    if (row < 1 || size_t(row) > fValues->size()) return VE_UNKNOWN_ERROR;
    (*fValues)[size_t(row) - 1] = uint32_t(value.GetLong());
    return VE_OK;
}

VError SimpleLongCollection::GetNthElement(int32_t, int32_t, const VValueSingle*& outValue, bool& outDisposeIt) {
    outValue = nullptr;
    outDisposeIt = false;
    return VE_OK;
}

VError SimpleLongCollection::AddOneElement(int32_t, const VValueSingle& value) {
    try {
        fValues->push_back(uint32_t(value.GetLong()));
    } catch (const std::bad_alloc&) {
        return VE_UNKNOWN_ERROR;
    }
    return VE_OK;
}

VError SimpleLongCollection::PutInto(VStream&) const { return VE_DBZQ_CANNOT_STREAM; }
