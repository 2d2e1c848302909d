// What the set, named-selection, sort-line and transfer tests share: an application database over
// an engine base with a data file ("Items": name, number; "Others": code; "Media": picture, blob,
// 64-bit integer, real), a language root and
// process context, a process database context with table contexts that keep a selection and a
// position over the engine, and a scripted channel that records request payloads and plays
// replies as a server would send them.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "StructureTestSupport.h"
#include "VDBBaseContext.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageContext_interpreted.h"
#include "VDBTableContext.h"
#include "ZqRequest.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqSet.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VFile.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VPtrStream.h"

namespace sets_test {

using nuxo::VRefPtr;
using nuxo::VString;
using structure_test::Adopt;

// A table context over the engine: a selection, a 0-based position and the loaded record.
class FakeTableContext : public VDBTableContext {
public:
    FakeTableContext(VDBBaseContext* inOwner, VDBZqTableProxy* inTable, CDBZqBaseContext* inEngine)
        : VDBTableContext(inOwner, inTable), fEngine(inEngine) {}

    CDBZqSelection* GetDBZqSelection() const override { return fSelection.Get(); }
    void SetDBZqSelection(CDBZqSelection* inSelection) override { fSelection = VRefPtr<CDBZqSelection>(inSelection); }
    int32_t SetDBZqSelectionFromStream(nuxo::VStream& ioStream, bool inGoTo, int32_t inPosition) override {
        VRefPtr<CDBZqTable> table = Adopt(GetTable()->RetainDBZqTable());
        nuxo::VError err = nuxo::VE_OK;
        VRefPtr<CDBZqSelection> selection =
            Adopt(table->GetOwner()->ReadSelectionFromStream(ioStream, table.Get(), fEngine, &err));
        if (!selection || err != nuxo::VE_OK) return 1;
        SetDBZqSelection(selection.Get());
        if (inGoTo) GotoSelectedRecord(inPosition < 0 ? 0 : inPosition, 0);
        return 0;
    }
    void UnloadCurrentRecord(bool inKeepPosition) override {
        fLoaded = -1;
        if (!inKeepPosition) fPosition = -1;
    }
    void FirstRecord(int32_t) override {
        if (fSelection && fSelection->GetCount() > 0)
            GotoSelectedRecord(0, 0);
        else
            UnloadCurrentRecord(false);
    }
    void GotoSelectedRecord(int32_t inPosition, int32_t) override {
        if (!fSelection || inPosition < 0 || inPosition >= fSelection->GetCount()) return;
        fPosition = inPosition;
        fLoaded = fSelection->GetRecordID(inPosition + 1);
    }
    int32_t GetCurrentSelectedRecordNumber() const override { return fPosition; }
    int32_t GetRecordNumber(int32_t inPosition) const override {
        return fSelection && inPosition >= 0 ? fSelection->GetRecordID(inPosition + 1) : -1;
    }
    int32_t GetCurrentLoadedRecordNumber() const override { return fLoaded; }
    VDBRecord* GetCurrentRecord() override { return nullptr; }
    bool ArraysToSelection(VDBLanguageContext*, std::vector<FieldAndSourceArray>&, bool, bool) override { return false; }
    bool SelectionToArrays(std::vector<FieldAndSourceArray>&, int32_t, int32_t) override { return false; }

    CDBZqBaseContext* fEngine;
    VRefPtr<CDBZqSelection> fSelection;
    int32_t fPosition = -1;
    int32_t fLoaded = -1;
};

class FakeBaseContext : public VDBBaseContext {
public:
    FakeBaseContext(VZqDatabase* inDatabase, CDBZqBaseContext* inEngine) : fDatabase(inDatabase), fEngine(inEngine) {}

    CDBZqBaseContext* GetDBZqBaseContext() const override { return fEngine; }
    VDBTableContext* GetTableContext(int16_t inTable, bool inCreate) override {
        return GetTableContext(inTable > 0 ? fDatabase->GetCritHandle(inTable) : nullptr, inCreate);
    }
    VDBTableContext* GetTableContext(VDBZqTableProxy* inTable, bool inCreate) override {
        if (inTable == nullptr) return nullptr;
        auto found = fTables.find(inTable);
        if (found != fTables.end()) return found->second.get();
        if (!inCreate) return nullptr;
        return (fTables[inTable] = std::make_unique<FakeTableContext>(this, inTable, fEngine)).get();
    }
    void StreamTableReadOnlyStatesIfNecessary(nuxo::VStream& ioStream) override { ioStream.Put(int32_t(0)); }
    FakeTableContext* Table(int16_t inTable) {
        return static_cast<FakeTableContext*>(GetTableContext(inTable, true));
    }

    VZqDatabase* fDatabase;
    CDBZqBaseContext* fEngine;
    std::map<VDBZqTableProxy*, std::unique_ptr<FakeTableContext>> fTables;
};

// Records every request and answers from a script: each reply is an error code and its bytes.
class ScriptedChannel : public IZqRequestChannel {
public:
    struct Sent {
        uint16_t fCode;
        std::vector<uint8_t> fPayload;
    };
    struct Reply {
        int16_t fError = 0;
        std::vector<uint8_t> fBytes;
    };
    ScriptedChannel() { SetZqRequestChannel(this); }
    ~ScriptedChannel() override { SetZqRequestChannel(nullptr); }

    int16_t Exchange(uint16_t inCode, const uint8_t* inPayload, size_t inSize, bool, std::vector<uint8_t>& outReply,
                     bool& outReplySwapped) override {
        fSent.push_back({inCode, std::vector<uint8_t>(inPayload, inPayload + inSize)});
        outReplySwapped = false;
        if (fReplies.empty()) return 0;
        Reply reply = fReplies.front();
        fReplies.pop_front();
        outReply = reply.fBytes;
        return reply.fError;
    }

    std::vector<Sent> fSent;
    std::deque<Reply> fReplies;
};

// Builds the bytes of a payload or reply as this machine writes them.
class Bytes {
public:
    Bytes() { fStream.OpenWriting(); }
    template <class T>
    Bytes& Put(T inValue) {
        fStream.Put(inValue);
        return *this;
    }
    Bytes& Name(const char* inName) {
        fStream.PutValue(VString(inName), false);
        return *this;
    }
    Bytes& Set(const CDBZqSet& inSet) {
        inSet.WriteToStream(fStream);
        return *this;
    }
    Bytes& Selection(const CDBZqSelection& inSelection) {
        inSelection.WriteToStream(fStream);
        return *this;
    }
    std::vector<uint8_t> Get() {
        auto* data = static_cast<const uint8_t*>(fStream.GetDataPtr());
        return std::vector<uint8_t>(data, data + fStream.GetPos());
    }

private:
    nuxo::VPtrStream fStream;
};

// A selection that cannot become a set; everything else goes to the engine's selection.
class UnconvertibleSelection : public CDBZqSelection {
public:
    explicit UnconvertibleSelection(CDBZqSelection* inInner) : f(inInner) {}
    CDBZqTable* GetTable() const override { return f->GetTable(); }
    int32_t GetCount() const override { return f->GetCount(); }
    bool IsEmpty() const override { return f->IsEmpty(); }
    int32_t GetStamp() const override { return f->GetStamp(); }
    DBZqRecordID GetRecordID(int32_t inPosition) const override { return f->GetRecordID(inPosition); }
    int32_t FindRecordPos0(DBZqRecordID inID) const override { return f->FindRecordPos0(inID); }
    void GetRecordIDs(std::vector<DBZqRecordID>& outIDs) const override { f->GetRecordIDs(outIDs); }
    CDBZqSet* NewSet() const override { return nullptr; }
    CDBZqSelection* Clone() const override { return nullptr; }
    CDBZqSet* NewSetBetween(int32_t, int32_t) const override { return nullptr; }
    nuxo::VError FillWithIDs(const std::vector<DBZqRecordID>& inIDs) override { return f->FillWithIDs(inIDs); }
    nuxo::VError AddRecord(DBZqRecordID inID, int32_t inCount) override { return f->AddRecord(inID, inCount); }
    nuxo::VError BecomeSingle(DBZqRecordID inID) override { return f->BecomeSingle(inID); }
    nuxo::VError Reduce(int32_t inCount) override { return f->Reduce(inCount); }
    nuxo::VError RemoveAtPos0(int32_t inPosition) override { return f->RemoveAtPos0(inPosition); }
    nuxo::VError RemoveSet(const CDBZqSet& inSet) override { return f->RemoveSet(inSet); }
    nuxo::VError DeleteRecords(CDBZqBaseContext* c, CDBZqSet* l, nuxo::VProgressIndicator* p) override {
        return f->DeleteRecords(c, l, p);
    }
    nuxo::VError Sort(const CDBZqSortingCriteria& s, CDBZqBaseContext* c, nuxo::VProgressIndicator* p,
                      bool g) override {
        return f->Sort(s, c, p, g);
    }
    nuxo::VError GetDistinctValues(DBZqCollectionManager& v, CDBZqBaseContext* c, nuxo::VProgressIndicator* p,
                                   DBZqCollectionManager* n) override {
        return f->GetDistinctValues(v, c, p, n);
    }
    nuxo::VError ToArrays(DBZqCollectionManager& v, CDBZqBaseContext* c, int32_t a, int32_t b,
                          nuxo::VProgressIndicator* p) override {
        return f->ToArrays(v, c, a, b, p);
    }
    nuxo::VError FromArrays(DBZqCollectionManager& v, CDBZqBaseContext* c, bool a, bool b, CDBZqSet** l,
                            nuxo::VProgressIndicator* p) override {
        return f->FromArrays(v, c, a, b, l, p);
    }
    nuxo::VError WriteToStream(nuxo::VStream& ioStream) const override { return f->WriteToStream(ioStream); }

    VRefPtr<CDBZqSelection> f;
};

// A database whose host may be said to be on a server.
class SetsDatabase : public VZqDatabase_application {
public:
    bool IsHostDatabaseRemote() const override { return fRemote; }
    bool fRemote = false;
};

class SetsTest : public nuxo_test::ProcessTest {
protected:
    enum : int16_t { kItems = 1, kOthers = 2, kMedia = 3 };

    void SetUp() override {
        ProcessTest::SetUp();
        fBase = structure_test::NewMemoryBase({{"Items", {{"name", 10}, {"number", 4}}},
                                               {"Others", {{"code", 4}}},
                                               {"Media", {{"photo", 12}, {"data", 18}, {"big", 5}, {"ratio", 6}}}});
        ASSERT_EQ(fBase->CreateDataFile(nuxo::VFile(fScratch.File("sets.ZqD")), 2, nullptr), nuxo::VE_OK);
        fDatabase = Adopt(new SetsDatabase);
        fDatabase->SetDBZqBase(fBase.Get());
        fDatabase->BuildTableProxies();
        SetApplicationDatabase(fDatabase.Get());
        VRefPtr<CDBZqManager> manager = Adopt(CDBZqManager::RetainManager());
        fEngineContext = Adopt(manager->NewContext(nullptr, nullptr, true));
        fEngine = Adopt(fEngineContext->RetainBaseContext(fBase.Get()));
        fBaseContext = std::make_unique<FakeBaseContext>(fDatabase.Get(), fEngine.Get());
        fIntl = Adopt(nuxo::VIntlMgr::Create(1033));
        fRoot = Adopt(VDBLanguageRoot_interpreted::Create(fDatabase.Get(), nullptr));
        fContext = NewProcess();
    }
    void TearDown() override {
        fContext = nullptr;
        fRoot = nullptr;
        fIntl = nullptr;
        fBaseContext.reset();
        fEngine = nullptr;
        fEngineContext = nullptr;
        SetApplicationDatabase(nullptr);
        fDatabase = nullptr;
        fBase = nullptr;
        ProcessTest::TearDown();
    }

    // Another process of the database, with the same table contexts.
    VRefPtr<VDBLanguageContext> NewProcess() {
        VRefPtr<VDBLanguageContext> context = Adopt(fRoot->CreateContext(nullptr, fIntl.Get()));
        context->SetBaseContext(fBaseContext.get());
        return context;
    }

    // New records of the table, their ids.
    std::vector<int32_t> AddRecords(int16_t inTable, int inCount) {
        VRefPtr<CDBZqTable> table = Adopt(fBase->RetainTable(inTable));
        std::vector<int32_t> ids;
        for (int i = 0; i < inCount; ++i) {
            VRefPtr<CDBZqRecord> record = Adopt(table->NewRecord(fEngine.Get()));
            EXPECT_EQ(record->Save(), nuxo::VE_OK);
            ids.push_back(int32_t(record->GetID()));
        }
        return ids;
    }
    VRefPtr<CDBZqSelection> Selection(int16_t inTable, const std::vector<int32_t>& inIDs) {
        VRefPtr<CDBZqTable> table = Adopt(fBase->RetainTable(inTable));
        VRefPtr<CDBZqSelection> selection = Adopt(table->NewSelection(4));
        std::vector<DBZqRecordID> ids(inIDs.begin(), inIDs.end());
        EXPECT_EQ(selection->FillWithIDs(ids), nuxo::VE_OK);
        return selection;
    }
    VRefPtr<CDBZqSet> EngineSet(int16_t inTable, const std::vector<int32_t>& inIDs) {
        VRefPtr<CDBZqTable> table = Adopt(fBase->RetainTable(inTable));
        VRefPtr<CDBZqSet> set = Adopt(table->NewSet());
        for (int32_t id : inIDs) set->SetRecord(id, true);
        return set;
    }
    static std::vector<int32_t> Members(const CDBZqSet* inSet) {
        std::vector<int32_t> ids;
        if (inSet != nullptr)
            for (int32_t id = inSet->FindNextRecord(0); id >= 0; id = inSet->FindNextRecord(id + 1)) ids.push_back(id);
        return ids;
    }
    static std::vector<int32_t> Records(const CDBZqSelection* inSelection) {
        std::vector<int32_t> ids;
        if (inSelection != nullptr)
            for (int32_t i = 1; i <= inSelection->GetCount(); ++i) ids.push_back(inSelection->GetRecordID(i));
        return ids;
    }
    FakeTableContext* Table(int16_t inTable) { return fBaseContext->Table(inTable); }

    nuxo::test::ScratchFolder fScratch;
    VRefPtr<CDBZqBase> fBase;
    VRefPtr<SetsDatabase> fDatabase;
    VRefPtr<CDBZqContext> fEngineContext;
    VRefPtr<CDBZqBaseContext> fEngine;
    std::unique_ptr<FakeBaseContext> fBaseContext;
    VRefPtr<nuxo::VIntlMgr> fIntl;
    VRefPtr<VDBLanguageRoot> fRoot;
    VRefPtr<VDBLanguageContext> fContext;
};

}  // namespace sets_test
