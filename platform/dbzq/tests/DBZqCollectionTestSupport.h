// What the collection tests share: a table "Items" with the kinds queries compare, indexes on
// its name and its number, and small stand-ins for the program's callbacks (columns, arrays of
// values, expressions) written to their contracts.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "DBZqTestSupport.h"
#include "VDBZqCollections.h"
#include "dbzq/CDBZqQuery.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqSet.h"
#include "dbzq/DBZqCallbacks.h"
#include "dbzq/DBZqRawStrings.h"
#include "nuxo/VString.h"

namespace dbzq_test {

enum ItemField : int32_t { kName = 1, kNumber = 2, kReal = 3, kFlag = 4, kNote = 5, kObject = 6 };

inline nuxo::VValueBag* NewItemsDefinition() {
    using namespace nuxo;
    auto* base = new VValueBag;
    auto* items = new VValueBag;
    items->SetAttribute(StPackedDictionaryKey("name"), VString("Items"));
    const std::pair<const char*, int32_t> fields[] = {{"name", 10}, {"number", 4}, {"real", 6},
                                                      {"flag", 1},  {"note", 14},  {"object", 21}};
    for (auto& f : fields) {
        auto* field = new VValueBag;
        field->SetAttribute(StPackedDictionaryKey("name"), VString(f.first));
        field->SetAttribute(StPackedDictionaryKey("type"), VLong(&f.second, false));
        items->AddElement(StPackedDictionaryKey("field"), field);
        field->Release();
    }
    base->AddElement(StPackedDictionaryKey("table"), items);
    items->Release();
    return base;
}

// One item: every value optional (null when absent).
struct Item {
    std::optional<const char*> fName;
    std::optional<int32_t> fNumber;
    std::optional<double> fReal;
    std::optional<bool> fFlag;
    std::optional<const char*> fNote;
    std::optional<const char*> fObject;
};

class CollectionTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        VRefPtr<nuxo::VValueBag> definition = Adopt(NewItemsDefinition());
        nuxo::VError err = 0;
        fBase = Adopt(fManager->CreateStructureFile(FileAt(Path("items.ZqS")), 0, nullptr, definition.Get(),
                                                    nuxo::VUUID(true), &err));
        ASSERT_TRUE(fBase);
        ASSERT_EQ(fBase->CreateElementsFromBag(*definition, nullptr), nuxo::VE_OK);
        ASSERT_EQ(fBase->CreateDataFile(FileAt(Path("items.ZqD")), 2, nullptr), nuxo::VE_OK);
        fItems = Adopt(fBase->RetainTable(1));
        ASSERT_TRUE(fItems);
        for (int i = 0; i < 2; ++i) {
            fContexts[i] = Adopt(fManager->NewContext(nullptr, nullptr, true));
            fBaseContexts[i] = Adopt(fContexts[i]->RetainBaseContext(fBase.Get()));
        }
        fNameIndex = Adopt(fItems->CreateIndex({kName}, 1, false, nuxo::VString("byName"), Ctx(), nullptr));
        fNumberIndex = Adopt(fItems->CreateIndex({kNumber}, 1, false, nuxo::VString("byNumber"), Ctx(), nullptr));
        ASSERT_TRUE(fNameIndex && fNumberIndex);
    }
    void TearDown() override {
        fNameIndex = fNumberIndex = nullptr;
        fBaseContexts[0] = fBaseContexts[1] = nullptr;
        fContexts[0] = fContexts[1] = nullptr;
        fItems = nullptr;
        fBase = nullptr;
        EngineTest::TearDown();
    }

    CDBZqBaseContext* Ctx(int inWhich = 0) const { return fBaseContexts[inWhich].Get(); }
    VRefPtr<CDBZqField> Field(int32_t inNumber) const { return Adopt(fItems->RetainField(inNumber)); }

    DBZqRecordID Add(const Item& inItem, int inContext = 0) {
        using namespace nuxo;
        VRefPtr<CDBZqRecord> record = Adopt(fItems->NewRecord(Ctx(inContext)));
        if (inItem.fName) record->GetFieldValue(kName)->FromString(VString(*inItem.fName));
        if (inItem.fNumber) record->GetFieldValue(kNumber)->FromLong(*inItem.fNumber);
        if (inItem.fReal) record->GetFieldValue(kReal)->FromReal(*inItem.fReal);
        if (inItem.fFlag) record->GetFieldValue(kFlag)->FromBoolean(*inItem.fFlag ? 1 : 0);
        if (inItem.fNote) record->GetFieldValue(kNote)->FromString(VString(*inItem.fNote));
        if (inItem.fObject) record->GetFieldValue(kObject)->FromString(VString(*inItem.fObject));
        for (int32_t f = 1; f <= 6; ++f) record->Touch(f);
        EXPECT_EQ(record->Save(), VE_OK);
        return record->GetID();
    }

    // Runs the query on both roads for the context and expects the same ids; answers them.
    std::vector<DBZqRecordID> Find(CDBZqQuery* inQuery, int inContext = 0) {
        std::vector<DBZqRecordID> roads[2];
        auto* own = dynamic_cast<VDBZqQuery*>(inQuery);
        for (int road = 0; road < 2; ++road) {
            own->fForceInMemory = road == 1;
            nuxo::VError err = 0;
            VRefPtr<CDBZqQueryResult> result = Adopt(fItems->Query(inQuery, Ctx(inContext), nullptr, nullptr, &err));
            EXPECT_EQ(err, nuxo::VE_OK);
            if (result) result->GetSelection()->GetRecordIDs(roads[road]);
        }
        own->fForceInMemory = false;
        EXPECT_EQ(roads[0], roads[1]) << "the SQL road and the engine's evaluator disagree";
        return roads[0];
    }

    // A query of one criterion.
    VRefPtr<CDBZqQuery> One(int32_t inField, int32_t inCode, const nuxo::VValueSingle& inValue) {
        VRefPtr<CDBZqQuery> query = Adopt(fItems->NewQuery());
        EXPECT_EQ(query->AddCriterion(Field(inField).Get(), inCode, inValue), nuxo::VE_OK);
        return query;
    }

    std::vector<DBZqRecordID> IDs(CDBZqSelection* inSelection) const {
        std::vector<DBZqRecordID> ids;
        if (inSelection != nullptr) inSelection->GetRecordIDs(ids);
        return ids;
    }

    VRefPtr<CDBZqBase> fBase;
    VRefPtr<CDBZqTable> fItems;
    VRefPtr<CDBZqContext> fContexts[2];
    VRefPtr<CDBZqBaseContext> fBaseContexts[2];
    VRefPtr<CDBZqIndex> fNameIndex, fNumberIndex;
};

inline nuxo::VString Text(const char* inText) { return nuxo::VString(inText); }
inline nuxo::VLong Long(int32_t inValue) {
    nuxo::VLong value;
    value.FromLong(inValue);
    return value;
}
inline nuxo::VReal Real(double inValue) {
    nuxo::VReal value;
    value.FromReal(inValue);
    return value;
}
inline nuxo::VBoolean Bool(bool inValue) {
    nuxo::VBoolean value;
    value.FromBoolean(inValue ? 1 : 0);
    return value;
}

// Columns of values, as the program's language arrays would hold them.
class TestColumns : public DBZqCollectionManager {
public:
    explicit TestColumns(std::vector<CDBZqField*> inFields) : fFields(std::move(inFields)), fRows(fFields.size()) {}

    nuxo::VError SetCollectionSize(int32_t inSize, bool) override {
        for (auto& column : fRows) column.resize(size_t(inSize));
        return nuxo::VE_OK;
    }
    int32_t GetCollectionSize() const override { return fRows.empty() ? 0 : int32_t(fRows[0].size()); }
    int32_t GetNumberOfColumns() const override { return int32_t(fFields.size()); }
    bool AcceptRawData() const override { return false; }
    CDBZqField* GetColumnRef(int32_t inColumn) const override { return fFields[size_t(inColumn) - 1]; }
    void GetColumnAttributeRef(int32_t, nuxo::VString& outPath) const override { outPath.Clear(); }
    nuxo::VError SetNthElement(int32_t inRow, int32_t inColumn, const nuxo::VValueSingle& inValue) override {
        if (fFailAtRow == inRow) return nuxo::MakeVError(nuxo::kNuxoSignature, 100);
        fRows[size_t(inColumn) - 1][size_t(inRow) - 1].reset(static_cast<nuxo::VValueSingle*>(inValue.Clone()));
        return nuxo::VE_OK;
    }
    nuxo::VError GetNthElement(int32_t inRow, int32_t inColumn, const nuxo::VValueSingle*& outValue,
                               bool& outDisposeIt) override {
        outValue = fRows[size_t(inColumn) - 1][size_t(inRow) - 1].get();
        outDisposeIt = false;
        return nuxo::VE_OK;
    }
    nuxo::VError AddOneElement(int32_t inColumn, const nuxo::VValueSingle& inValue) override {
        fRows[size_t(inColumn) - 1].emplace_back(static_cast<nuxo::VValueSingle*>(inValue.Clone()));
        return nuxo::VE_OK;
    }
    nuxo::OsType GetSignature() const override { return nuxo::MakeOsType("test"); }
    nuxo::VError PutInto(nuxo::VStream&) const override { return VE_DBZQ_CANNOT_STREAM; }

    // Column c's values as texts ("" for null).
    std::vector<std::string> Texts(int32_t inColumn) const {
        std::vector<std::string> out;
        for (auto& value : fRows[size_t(inColumn) - 1]) {
            nuxo::VString text;
            if (value && !value->IsNull()) value->GetString(text);
            std::string s;
            for (nuxo::VIndex i = 1; i <= text.GetLength(); ++i) s += char(text.GetUniChar(i));
            out.push_back(s);
        }
        return out;
    }
    void Put(int32_t inColumn, std::vector<std::unique_ptr<nuxo::VValueSingle>> inValues) {
        fRows[size_t(inColumn) - 1] = std::move(inValues);
    }

    std::vector<CDBZqField*> fFields;
    std::vector<std::vector<std::unique_ptr<nuxo::VValueSingle>>> fRows;
    int32_t fFailAtRow = -1;
};

// An array of values with a raw view: 32-bit longs, or texts as 20-byte records after their
// header, sorted as the program's arrays are.
class TestRawArray : public DBZqArrayOfValues {
public:
    explicit TestRawArray(std::vector<int32_t> inLongs) : fLongs(std::move(inLongs)) {}
    explicit TestRawArray(const std::vector<const char*>& inTexts) {
        for (const char* text : inTexts) fTexts.emplace_back(text);
        fRecords.resize(fTexts.size() + 1);  // element 0: the header
        for (size_t i = 0; i < fTexts.size(); ++i)
            fRecords[i + 1] = {fTexts[i].GetLength(), fTexts[i].GetCPointer(), uint32_t(fTexts[i].GetLength()),
                               uint32_t(i)};
    }
    bool Find(const nuxo::VValueSingle&, const DBZqCompareOptions&) const override { return false; }
    bool FindWithDataPtr(const void*, const DBZqCompareOptions&) const override { return false; }
    const void* GetFirstPtr() const override {
        if (!fRecords.empty()) return DBZqRawStringsFirst(fRecords.data());
        return fLongs.empty() ? nullptr : fLongs.data();
    }
    int32_t Count() const override { return int32_t(fTexts.empty() ? fLongs.size() : fTexts.size()); }
    nuxo::VError PutInto(nuxo::VStream&) const override { return nuxo::VE_OK; }
    nuxo::OsType GetSignature() const override { return kRawSignature; }
    bool IsAllNull() const override { return false; }
    bool AtLeastOneNull() const override { return false; }
    bool CanBeUsedWithIndex(nuxo::VIntlMgr*) const override { return true; }

    std::vector<int32_t> fLongs;
    std::vector<nuxo::VString> fTexts;
    std::vector<DBZqRawStringRecord> fRecords;
};

// An array searched only through Find, as an array of converted values is.
class TestValueArray : public DBZqArrayOfValues {
public:
    explicit TestValueArray(std::vector<int32_t> inLongs) : fLongs(std::move(inLongs)) {}
    bool Find(const nuxo::VValueSingle& inValue, const DBZqCompareOptions&) const override {
        for (int32_t v : fLongs)
            if (inValue.GetLong() == v) return true;
        return false;
    }
    bool FindWithDataPtr(const void*, const DBZqCompareOptions&) const override { return false; }
    const void* GetFirstPtr() const override { return nullptr; }
    int32_t Count() const override { return int32_t(fLongs.size()); }
    nuxo::VError PutInto(nuxo::VStream&) const override { return nuxo::VE_OK; }
    nuxo::OsType GetSignature() const override { return kValueSignature; }
    bool IsAllNull() const override { return false; }
    bool AtLeastOneNull() const override { return false; }
    bool CanBeUsedWithIndex(nuxo::VIntlMgr*) const override { return false; }
    std::vector<int32_t> fLongs;
};

// An expression whose answer and value come from a function of the record.
class TestExpression : public DBZqLanguageExpression {
public:
    using Match = std::function<bool(CDBZqBaseContext*, CDBZqRecord*, nuxo::VError&)>;
    using Value = std::function<nuxo::VValueSingle*(CDBZqBaseContext*, CDBZqRecord*, nuxo::VError&)>;
    explicit TestExpression(Match inMatch, Value inValue = nullptr) : fMatch(std::move(inMatch)), fValue(std::move(inValue)) {}
    void Execute(CDBZqBaseContext* inContext, nuxo::VValueSingle** outResult, CDBZqRecord* inRecord,
                 nuxo::VError& outError) override {
        outError = nuxo::VE_OK;
        *outResult = fValue ? fValue(inContext, inRecord, outError) : nullptr;
    }
    bool ExecuteForQuery(CDBZqBaseContext* inContext, CDBZqRecord* inRecord, nuxo::VError& outError) override {
        outError = nuxo::VE_OK;
        ++fCalls;
        return fMatch(inContext, inRecord, outError);
    }
    void ResetSelectionsAndRecords(CDBZqBaseContext*, int32_t, nuxo::VError& outError) override { outError = nuxo::VE_OK; }
    nuxo::VError PutInto(nuxo::VStream&) const override { return VE_DBZQ_CANNOT_STREAM; }
    nuxo::VError GetDescription(nuxo::VString& outText) const override {
        outText = "test";
        return nuxo::VE_OK;
    }
    Match fMatch;
    Value fValue;
    int32_t fCalls = 0;
};

}  // namespace dbzq_test
