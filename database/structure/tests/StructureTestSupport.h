// What the structure tests share: engine tables, fields and relations made by hand, so that a test
// can delete a field, give a number another field, change a type or link a sub-table (which the
// engine cannot do yet), and an application database whose table list a test fills itself.
// A fake table is safe to change while other threads read it: a field, once made, never changes;
// a change puts another field object in its place.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "ProcessTestSupport.h"
#include "VDBZqTableProxy.h"
#include "VZqDatabase_application.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqIndex.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/DBZqBagKeys.h"
#include "dbzq/CDBZqRelation.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VString.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"

namespace structure_test {

using nuxo::VRefPtr;

template <class T>
VRefPtr<T> Adopt(T* inObject) {
    return VRefPtr<T>::Adopt(inObject);
}

inline std::string UTF8(const nuxo::VString& inText) {
    std::string out;
    for (nuxo::VIndex i = 0; i < inText.GetLength(); ++i) out += char(inText.GetCPointer()[i]);
    return out;
}

class FakeRelation;

class FakeField : public CDBZqField {
public:
    FakeField(CDBZqTable* inOwner, int32_t inNumber, const char* inName, EDBZqFieldType inType, int32_t inMaxLength = 0)
        : fOwner(inOwner), fNumber(inNumber), fUUID(true), fName(inName), fType(inType), fMaxLength(inMaxLength) {}

    CDBZqTable* GetOwner() const override { return fOwner; }
    int32_t GetNumber() const override { return fNumber; }
    void GetUUID(nuxo::VUUID& outUUID) const override { outUUID = fUUID; }
    void GetName(nuxo::VString& outName) const override { outName = fName; }
    EDBZqFieldType GetType() const override { return fType; }
    int32_t GetMaxLength() const override { return fMaxLength; }
    bool IsUnique() const override { return fUnique; }
    bool IsNeverNull() const override { return false; }
    bool IsNotNull() const override { return false; }
    bool IsAutoSequence() const override { return false; }
    bool IsAutoGenerate() const override { return false; }
    bool IsStyledText() const override { return fStyledText; }
    bool CanBeIndexed() const override { return fType != DBZQ_PICTURE && fType != DBZQ_BLOB; }
    bool IsIndexed() const override { return fIndexed; }
    bool IsIndexValid() const override { return fIndexed && fIndexValid; }
    nuxo::VValueBag* RetainExtraProperties() const override { return VRefPtr<nuxo::VValueBag>(fExtra).Forget(); }
    nuxo::VError SetExtraProperties(const nuxo::VValueBag* inBag) override {
        fExtra = Adopt(inBag != nullptr ? new nuxo::VValueBag(*inBag) : nullptr);
        return nuxo::VE_OK;
    }
    int32_t GetDefinitionStamp() const override { return fStamp; }
    CDBZqRelation* RetainManyToOneRelation() const override;
    CDBZqRelation* RetainSubTableRelation() const override;

    CDBZqTable* fOwner;
    int32_t fNumber;
    nuxo::VUUID fUUID;
    nuxo::VString fName;
    EDBZqFieldType fType;
    int32_t fMaxLength;
    bool fUnique = false, fIndexed = false, fIndexValid = true, fStyledText = false;
    int32_t fStamp = 1;
    VRefPtr<nuxo::VValueBag> fExtra;
    VRefPtr<FakeRelation> fManyToOne;
    VRefPtr<FakeRelation> fSubTable;
};

// Held by the field it starts from or links (its owner), which it does not retain: the two would
// otherwise keep each other alive. The field at the other end is retained.
class FakeRelation : public CDBZqRelation {
public:
    FakeRelation(CDBZqField* inSource, CDBZqField* inDestination, CDBZqField* inOwner)
        : fSource(inSource), fDestination(inDestination), fOther(inSource == inOwner ? inDestination : inSource) {}
    CDBZqField* RetainSource() const override { return VRefPtr<CDBZqField>(fSource).Forget(); }
    CDBZqField* RetainDestination() const override { return VRefPtr<CDBZqField>(fDestination).Forget(); }
    nuxo::VValueBag* RetainExtraProperties() const override { return VRefPtr<nuxo::VValueBag>(fExtra).Forget(); }

    CDBZqField* fSource;
    CDBZqField* fDestination;
    VRefPtr<CDBZqField> fOther;
    VRefPtr<nuxo::VValueBag> fExtra;
};

inline CDBZqRelation* FakeField::RetainManyToOneRelation() const { return VRefPtr<CDBZqRelation>(fManyToOne).Forget(); }
inline CDBZqRelation* FakeField::RetainSubTableRelation() const { return VRefPtr<CDBZqRelation>(fSubTable).Forget(); }

class FakeTable : public CDBZqTable {
public:
    FakeTable(int32_t inNumber, const char* inName) : fNumber(inNumber), fUUID(true), fName(inName) {}

    // ---- what a test changes (each change moves the table's stamp)
    // A new field at the number (null deletes it); the field's stamp follows the number's.
    // Without inMoveStamp the table's stamp stays (a change the engine did not announce).
    FakeField* PutField(int32_t inNumber, const char* inName, EDBZqFieldType inType, int32_t inMaxLength = 0,
                        bool inMoveStamp = true) {
        std::lock_guard<std::mutex> lock(fMutex);
        if (size_t(inNumber) > fFields.size()) fFields.resize(size_t(inNumber));
        VRefPtr<FakeField>& slot = fFields[size_t(inNumber) - 1];
        const int32_t stamp = slot ? slot->fStamp + 1 : 1;
        slot = inName != nullptr ? Adopt(new FakeField(this, inNumber, inName, inType, inMaxLength)) : nullptr;
        if (slot) slot->fStamp = stamp;
        if (inMoveStamp) ++fStamp;
        return slot.Get();
    }
    void DeleteField(int32_t inNumber) { PutField(inNumber, nullptr, DBZQ_LONG); }
    // The same field (same UUID) with a new type, as a new object.
    FakeField* ChangeType(int32_t inNumber, EDBZqFieldType inType) {
        std::lock_guard<std::mutex> lock(fMutex);
        VRefPtr<FakeField>& slot = fFields[size_t(inNumber) - 1];
        auto next = Adopt(new FakeField(this, inNumber, "", inType, slot->fMaxLength));
        next->fUUID = slot->fUUID;
        next->fName = slot->fName;
        next->fStamp = slot->fStamp + 1;
        slot = next;
        ++fStamp;
        return slot.Get();
    }
    FakeField* Field(int32_t inNumber) const {
        std::lock_guard<std::mutex> lock(fMutex);
        return size_t(inNumber) <= fFields.size() ? fFields[size_t(inNumber) - 1].Get() : nullptr;
    }
    void Touch() {
        std::lock_guard<std::mutex> lock(fMutex);
        ++fStamp;
    }

    CDBZqBase* GetOwner() const override { return nullptr; }
    int32_t GetNumber() const override { return fNumber; }
    void GetUUID(nuxo::VUUID& outUUID) const override { outUUID = fUUID; }
    void GetName(nuxo::VString& outName) const override {
        std::lock_guard<std::mutex> lock(fMutex);
        outName = fName;
    }
    nuxo::VError Rename(const nuxo::VString& inName) override {
        std::lock_guard<std::mutex> lock(fMutex);
        fName = inName;
        return nuxo::VE_OK;
    }
    int32_t GetFieldCount() const override {
        std::lock_guard<std::mutex> lock(fMutex);
        return int32_t(fFields.size());
    }
    CDBZqField* RetainField(int32_t inNumber) const override {
        std::lock_guard<std::mutex> lock(fMutex);
        if (inNumber < 1 || size_t(inNumber) > fFields.size()) return nullptr;
        return VRefPtr<CDBZqField>(fFields[size_t(inNumber) - 1].Get()).Forget();
    }
    CDBZqField* RetainFieldByName(const nuxo::VString&) const override { return nullptr; }
    nuxo::VValueBag* RetainExtraProperties() const override {
        std::lock_guard<std::mutex> lock(fMutex);
        return VRefPtr<nuxo::VValueBag>(fExtra).Forget();
    }
    nuxo::VError SetExtraProperties(const nuxo::VValueBag* inBag) override {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fRefuseWrites) return nuxo::VE_UNKNOWN_ERROR;
        fExtra = Adopt(inBag != nullptr ? new nuxo::VValueBag(*inBag) : nullptr);
        ++fStamp;
        return nuxo::VE_OK;
    }
    int32_t GetDefinitionStamp() const override {
        std::lock_guard<std::mutex> lock(fMutex);
        return fStamp;
    }
    void GetFieldStamps(std::vector<int32_t>& outStamps) const override {
        std::lock_guard<std::mutex> lock(fMutex);
        outStamps.clear();
        for (auto& field : fFields) outStamps.push_back(field ? field->fStamp : 0);
    }
    bool IsHiddenInREST() const override { return fHiddenInREST; }
    int64_t GetSequenceNumber() const override { return 0; }
    void SetSequenceNumber(int64_t) override {}
    int32_t GetIntOption(int32_t) const override { return 0; }
    void SetIntOption(int32_t, int32_t) override {}
    bool GetBoolOption() const override { return false; }
    void SetBoolOption(bool) override {}
    void SetCacheWeight(int32_t) override {}
    int32_t GetCacheWeight() const override { return 0; }
    int32_t CountRecords(CDBZqBaseContext*) override { return 0; }
    CDBZqRecord* NewRecord(CDBZqBaseContext*) override { return nullptr; }
    CDBZqRecord* LoadRecord(DBZqRecordID, EDBZqLockMode, CDBZqBaseContext*, nuxo::VError*) override { return nullptr; }
    nuxo::VError DeleteRecord(DBZqRecordID, CDBZqBaseContext*) override { return VE_DBZQ_NO_SUCH_RECORD; }
    nuxo::VError DeleteAllRecords(CDBZqBaseContext*, nuxo::VProgressIndicator*) override { return nuxo::VE_OK; }
    int32_t WhoLocked(DBZqRecordID, CDBZqBaseContext*, nuxo::VValueBag*) override { return 0; }
    CDBZqIndex* CreateIndex(const std::vector<int32_t>&, int32_t, bool, const nuxo::VString&, CDBZqBaseContext*,
                            nuxo::VSyncEvent*, nuxo::VError*) override {
        return nullptr;
    }
    CDBZqIndex* RetainIndexByName(const nuxo::VString&) const override { return nullptr; }
    int32_t GetIndexCount() const override { return 0; }
    CDBZqIndex* RetainIndex(int32_t) const override { return nullptr; }
    CDBZqSet* NewSet() override { return nullptr; }
    CDBZqSelection* NewSelection(int32_t) override { return nullptr; }
    CDBZqSelection* SelectAllRecords(CDBZqBaseContext*, bool, CDBZqRecord**, nuxo::VError*) override { return nullptr; }
    CDBZqQuery* NewQuery() override { return nullptr; }
    CDBZqQueryResult* Query(CDBZqQuery*, CDBZqBaseContext*, CDBZqQueryOptions*, nuxo::VProgressIndicator*,
                            nuxo::VError*) override {
        return nullptr;
    }
    CDBZqSortingCriteria* NewSortingCriteria() override { return nullptr; }
    nuxo::VValueSingle* ComputeStatistic(CDBZqSelection*, CDBZqField*, int32_t, CDBZqBaseContext*,
                                         nuxo::VProgressIndicator*, nuxo::VError*) override {
        return nullptr;
    }

    int32_t fNumber;
    nuxo::VUUID fUUID;
    bool fHiddenInREST = false;
    bool fRefuseWrites = false;

private:
    mutable std::mutex fMutex;
    nuxo::VString fName;
    std::vector<VRefPtr<FakeField>> fFields;
    VRefPtr<nuxo::VValueBag> fExtra;
    int32_t fStamp = 1;
};

// Links a sub-table field of one table to the table that holds the sub-table's records: the
// relation goes from the sub-table's key field to the link field.
inline void LinkSubTable(FakeField* inLinkField, FakeTable* inSubTable, int32_t inKeyField) {
    inLinkField->fSubTable = Adopt(new FakeRelation(inSubTable->Field(inKeyField), inLinkField, inLinkField));
}

// An application database whose table list the test fills.
class TestDatabase : public VZqDatabase_application {
public:
    VDBZqTableProxy* Put(CDBZqTable* inTable) {
        nuxo::StLocker<nuxo::VCriticalSection> lock(fTablesLock);
        const size_t n = size_t(inTable->GetNumber());
        if (n > fTables.size()) fTables.resize(n);
        fTables[n - 1] = std::make_unique<VDBZqTableProxy>(this, inTable);
        return fTables[n - 1].get();
    }
};

// An engine base in memory (a project's) with the tables given, numbered in order.
struct FieldSpec {
    const char* fName;
    int32_t fType;
    int32_t fMaxLength = 0;
    const char* fFlag = nullptr;  // a boolean attribute set true ("unique" ...)
};
struct TableSpec {
    const char* fName;
    std::vector<FieldSpec> fFields;
};

inline VRefPtr<CDBZqBase> NewMemoryBase(const std::vector<TableSpec>& inTables) {
    namespace k = DBZqBagKeys;
    VRefPtr<CDBZqManager> manager = Adopt(CDBZqManager::RetainManager());
    VRefPtr<CDBZqBase> base = Adopt(manager->CreateMemoryBase(nullptr, nuxo::VUUID(true), nuxo::VString("project")));
    VRefPtr<nuxo::VValueBag> definition = Adopt(new nuxo::VValueBag);
    for (const TableSpec& spec : inTables) {
        auto table = Adopt(new nuxo::VValueBag);
        table->SetAttribute(k::name, nuxo::VString(spec.fName));
        for (const FieldSpec& fieldSpec : spec.fFields) {
            auto field = Adopt(new nuxo::VValueBag);
            field->SetAttribute(k::name, nuxo::VString(fieldSpec.fName));
            int32_t type = fieldSpec.fType, max = fieldSpec.fMaxLength;
            field->SetAttribute(k::type, nuxo::VLong(&type, false));
            if (max != 0) field->SetAttribute(k::limiting_length, nuxo::VLong(&max, false));
            if (fieldSpec.fFlag != nullptr) field->SetAttribute(nuxo::StPackedDictionaryKey(fieldSpec.fFlag), nuxo::VString("true"));
            table->AddElement(k::field, field.Get());
        }
        definition->AddElement(k::table, table.Get());
    }
    EXPECT_EQ(base->CreateElementsFromBag(*definition, nullptr), nuxo::VE_OK);
    return base;
}

// An engine selection of the table holding these record ids, in this order.
inline VRefPtr<CDBZqSelection> EngineSelection(CDBZqBase* inBase, int16_t inTable, const std::vector<int32_t>& inIDs) {
    VRefPtr<CDBZqTable> table = Adopt(inBase->RetainTable(inTable));
    VRefPtr<CDBZqSelection> selection = Adopt(table->NewSelection(4));
    std::vector<DBZqRecordID> ids(inIDs.begin(), inIDs.end());
    EXPECT_EQ(selection->FillWithIDs(ids), nuxo::VE_OK);
    return selection;
}

// An application database over a base, set as the program's application database for the test.
class ApplicationTest : public nuxo_test::ProcessTest {
protected:
    void Open(const std::vector<TableSpec>& inTables) {
        fBase = NewMemoryBase(inTables);
        fDatabase = Adopt(new VZqDatabase_application);
        fDatabase->SetDBZqBase(fBase.Get());
        fDatabase->BuildTableProxies();
        SetApplicationDatabase(fDatabase.Get());
    }
    void TearDown() override {
        SetApplicationDatabase(nullptr);
        fDatabase = nullptr;
        fBase = nullptr;
        ProcessTest::TearDown();
    }
    VDBZqTableProxy* Table(int16_t inNumber) const { return fDatabase->GetCritHandle(inNumber); }

    VRefPtr<CDBZqBase> fBase;
    VRefPtr<VZqDatabase_application> fDatabase;
};

}  // namespace structure_test
