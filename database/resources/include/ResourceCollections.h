// The columns through which the engine hands field values back to the structure store: the
// numbers of a selection (VCollection_sLONG) and the distinct types (SimpleLongCollection).
// Each is used by one engine call at a time, inside the store's lock.
#pragma once

#include <cstdint>
#include <vector>

#include "dbzq/DBZqCallbacks.h"
#include "nuxo/VObject.h"

class VCollection_sLONG : public nuxo::VObject, public DBZqCollectionManager {
public:
    // Bound to the field (retained).
    explicit VCollection_sLONG(CDBZqField* field);
    ~VCollection_sLONG() override;

    const std::vector<int32_t>& GetValues() const { return fValues; }

    nuxo::VError SetCollectionSize(int32_t size, bool clear = true) override;
    int32_t GetCollectionSize() const override { return int32_t(fValues.size()); }
    int32_t GetNumberOfColumns() const override { return 1; }
    bool AcceptRawData() const override { return false; }
    CDBZqField* GetColumnRef(int32_t) const override { return fField; }
    void GetColumnAttributeRef(int32_t, nuxo::VString& outPath) const override;
    nuxo::VError SetNthElement(int32_t row, int32_t column, const nuxo::VValueSingle& value) override;
    nuxo::VError GetNthElement(int32_t row, int32_t column, const nuxo::VValueSingle*& outValue,
                               bool& outDisposeIt) override;
    nuxo::VError AddOneElement(int32_t column, const nuxo::VValueSingle& value) override;
    nuxo::OsType GetSignature() const override { return 0; }
    nuxo::VError PutInto(nuxo::VStream& stream) const override;

private:
    CDBZqField* fField;
    std::vector<int32_t> fValues;
};

// Over a vector the caller owns. The engine's distinct values read the field of column 1, so the
// collection names the field its values come from.
class SimpleLongCollection : public DBZqCollectionManager {
public:
    SimpleLongCollection(std::vector<uint32_t>* values, CDBZqField* field) : fValues(values), fField(field) {}

    nuxo::VError SetCollectionSize(int32_t size, bool clear = true) override;
    int32_t GetCollectionSize() const override { return int32_t(fValues->size()); }
    int32_t GetNumberOfColumns() const override { return 0; }
    bool AcceptRawData() const override { return false; }
    CDBZqField* GetColumnRef(int32_t) const override { return fField; }
    void GetColumnAttributeRef(int32_t, nuxo::VString& outPath) const override;
    nuxo::VError SetNthElement(int32_t row, int32_t column, const nuxo::VValueSingle& value) override;
    nuxo::VError GetNthElement(int32_t row, int32_t column, const nuxo::VValueSingle*& outValue,
                               bool& outDisposeIt) override;
    nuxo::VError AddOneElement(int32_t column, const nuxo::VValueSingle& value) override;
    nuxo::OsType GetSignature() const override { return 0; }
    nuxo::VError PutInto(nuxo::VStream& stream) const override;

private:
    std::vector<uint32_t>* fValues;  // not owned
    CDBZqField* fField;              // not retained: lives as long as the call
};
