// What the set, named-selection, sort-line and transfer tests share: an application database over
// an engine base with a data file ("Items": name, number; "Others": code; "Media": picture, blob,
// 64-bit integer, real), a language root and process context, the process database context over
// the engine, and a scripted channel that records request payloads and plays replies as a server
// would send them.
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
#include "VDBTableContext_dbzq.h"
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
        fBaseContext = Adopt(new VDBBaseContext_dbzq(fDatabase.Get(), fEngineContext.Get()));
        fIntl = Adopt(nuxo::VIntlMgr::Create(1033));
        fRoot = Adopt(VDBLanguageRoot_interpreted::Create(fDatabase.Get(), nullptr));
        fContext = NewProcess();
    }
    void TearDown() override {
        fContext = nullptr;
        fRoot = nullptr;
        fIntl = nullptr;
        fBaseContext = nullptr;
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
        context->SetBaseContext(fBaseContext.Get());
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
        return structure_test::EngineSelection(fBase.Get(), inTable, inIDs);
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
    VDBTableContext_dbzq_Table* Table(int16_t inTable) {
        return static_cast<VDBTableContext_dbzq_Table*>(fBaseContext->GetTableContext(inTable, true));
    }

    nuxo::test::ScratchFolder fScratch;
    VRefPtr<CDBZqBase> fBase;
    VRefPtr<SetsDatabase> fDatabase;
    VRefPtr<CDBZqContext> fEngineContext;
    VRefPtr<CDBZqBaseContext> fEngine;
    VRefPtr<VDBBaseContext_dbzq> fBaseContext;
    VRefPtr<nuxo::VIntlMgr> fIntl;
    VRefPtr<VDBLanguageRoot> fRoot;
    VRefPtr<VDBLanguageContext> fContext;
};

}  // namespace sets_test
