// The record commands run from method text over an application database with a data file: records
// created, assigned, saved, counted, walked, loaded by number and deleted, read back through the
// fields of the current record, and still there once the data file is opened again.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "CVConversions.h"
#include "DatabaseCommands.h"
#include "FileTestSupport.h"
#include "LanguageErrors.h"
#include "MethodTestSupport.h"
#include "StructureTestSupport.h"
#include "VDBBaseContext.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageContext_interpreted.h"
#include "VDBTableContext.h"
#include "VLegacyLanguage.h"
#include "VZqTokens.h"
#include "calcblock.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqManager.h"
#include "nuxo/VFile.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VLocalizationManager.h"

using method_test::StValue;
using method_test::TokenName;
using nuxo::VRefPtr;
using nuxo::VString;
using structure_test::Adopt;

namespace {

// A project method kept in memory.
class StoredMethod : public ILanguageMethod {
public:
    StoredMethod(const std::string& inName, int32_t inID, ILanguageDatabase* inDatabase)
        : fName(inName), fID(inID), fDatabase(inDatabase) {}
    void GetName(VString& outName) const override { outName = VString(fName.c_str()); }
    bool IsVisible(bool) const override { return true; }
    bool IsZqActionAllowed() const override { return false; }
    int32_t GetID() const override { return fID; }
    ILanguageDatabase* GetDatabase() const override { return fDatabase; }

private:
    std::string fName;
    int32_t fID;
    ILanguageDatabase* fDatabase;
};

// The application database with methods stored from text.
class MethodsDatabase : public VZqDatabase_application {
public:
    ~MethodsDatabase() override {
        for (auto& entry : fMethods) entry.second.second->Release();
    }
    bool Store(const std::string& inName, const std::string& inText, const VLegacyLanguage* inLanguage) {
        VZqTokens* tokens = VZqTokens::CreateTokens(this, inLanguage, false, nullptr, VString(inText.c_str()));
        if (tokens == nullptr) return false;
        auto found = fMethods.find(inName);
        if (found != fMethods.end()) {
            found->second.second->Release();
            found->second.second = tokens;
        } else {
            fMethods[inName] = {int32_t(fMethods.size()) + 1, tokens};
        }
        return true;
    }
    ILanguageMethod* RetainRunnableMethodInfo(const VString& inName) const override {
        for (const auto& entry : fMethods)
            if (inName.EqualToString(VString(entry.first.c_str())))
                return new StoredMethod(entry.first, entry.second.first, const_cast<MethodsDatabase*>(this));
        return nullptr;
    }
    int16_t LoadMethod(const VCodeDescriptor& inCode, VZqTokens** outTokens, VParameters** outParameters) override {
        *outTokens = nullptr;
        *outParameters = nullptr;
        for (auto& entry : fMethods) {
            if (entry.second.first != inCode.GetMethodID()) continue;
            *outTokens = entry.second.second;
            entry.second.second->Retain();
            return 0;
        }
        return -43;
    }

private:
    std::map<std::string, std::pair<int32_t, VZqTokens*>> fMethods;
};

class RecordCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        nuxo::VDebugMgr::Get()->_Reset();
        sProcess = new nuxo::VProcess;
        ASSERT_TRUE(sProcess->Init(0));
        InstallDatabaseCommands();
        VLegacyLanguage::SetResourcesFolder(VString(ZQ_STAGED_RESOURCES));
        sManager = new nuxo::VLocalizationManager(1033);
        nuxo::VFile file(nuxo::VFilePath(VString(ZQ_STAGED_RESOURCES "Language.xlf"), nuxo::FPS_POSIX));
        sManager->LoadFile(&file, true);
        sEnglish = VLegacyLanguage::CreateEnglishUS(sManager);
    }
    static void TearDownTestSuite() {
        delete sEnglish;
        VLegacyLanguage::SetResourcesFolder(VString());
        sManager->Release();
        delete sProcess;
    }

    void SetUp() override {
        ASSERT_NE(sEnglish, nullptr);
        VRefPtr<CDBZqBase> base = structure_test::NewMemoryBase(
            {{"Items", {{"name", DBZQ_STRING, 20}, {"number", DBZQ_LONG, 0, "unique"}}}, {"Others", {{"n", DBZQ_LONG}}}});
        fStructure = Adopt(base->RetainStructureBag());
        base->GetUUID(fBaseUUID);
        ASSERT_EQ(base->CreateDataFile(DataFile(), 2, nullptr), nuxo::VE_OK);
        Open(base.Get());
    }
    void TearDown() override {
        Close();
        nuxo::VTask::FlushErrors();
    }

    nuxo::VFile DataFile() const { return nuxo::VFile(fScratch.File("records.ZqD")); }
    void Open(CDBZqBase* inBase) {
        fBase = VRefPtr<CDBZqBase>(inBase);
        fDatabase = Adopt(new MethodsDatabase);
        fDatabase->SetDBZqBase(fBase.Get());
        fDatabase->BuildTableProxies();
        SetApplicationDatabase(fDatabase.Get());
        fIntl = Adopt(nuxo::VIntlMgr::Create(1033));
        fRoot = Adopt(VDBLanguageRoot_interpreted::Create(fDatabase.Get(), nullptr));
        fContext = Adopt(fRoot->CreateContext(nullptr, fIntl.Get()));
        ASSERT_TRUE(fContext);
        fContext->SetLanguage(*sEnglish);
        VRefPtr<CDBZqContext> engine;
        fProcess = Adopt(fDatabase->CreateBaseContext(engine, 1, VString("Test"), nullptr, false));
        ASSERT_TRUE(fProcess);
        fContext->SetBaseContext(fProcess.Get());
        // What runs in the process is the method this test runs.
        sRunning = fContext.Get();
        calcblock::SetCurrentBlockFinder([] { return sRunning != nullptr ? sRunning->GetCurrentCalcBlock() : nullptr; });
    }
    void Close() {
        calcblock::SetCurrentBlockFinder(nullptr);
        sRunning = nullptr;
        if (fContext) fContext->SetBaseContext(nullptr);
        fContext = nullptr;
        fProcess = nullptr;
        fRoot = nullptr;
        SetApplicationDatabase(nullptr);
        fDatabase = nullptr;
        if (fBase) fBase->Close();
        fBase = nullptr;
    }
    // The same structure over the data file, opened again.
    void Reopen() {
        Close();
        VRefPtr<CDBZqManager> manager = Adopt(CDBZqManager::RetainManager());
        VRefPtr<CDBZqBase> base =
            Adopt(manager->CreateMemoryBase(nullptr, fBaseUUID, VString("project")));
        ASSERT_EQ(base->CreateElementsFromBag(*fStructure, nullptr), nuxo::VE_OK);
        ASSERT_EQ(base->OpenDataFile(DataFile(), 18), nuxo::VE_OK);
        Open(base.Get());
    }

    // Runs the lines (separated by CR) as a method; the first language error, as the error
    // handler saw it (0 for none).
    int32_t Run(const std::string& inText) {
        EXPECT_TRUE(fDatabase->Store("Handler", "If (seen=0)\rseen:=Error\rEnd if", sEnglish));
        fContext->SetOnErrorCallback(VString("Handler"));
        fContext->SetOnErrorCallbackEnabled(true);
        EXPECT_TRUE(fDatabase->Store("M", "seen:=0\r" + inText, sEnglish)) << inText;
        fContext->ExecuteRunnableProjectMethod(VString("M"), 0, nullptr);
        return Long("seen");
    }
    // A process variable, as text or as a number.
    std::string Text(const std::string& inName) {
        StValue value;
        EXPECT_TRUE(fContext->GetVariable(kVariableProcess, TokenName(inName).data(), 0, value.get())) << inName;
        VString text;
        CVToString(value.get(), text);
        return structure_test::UTF8(text);
    }
    int32_t Long(const std::string& inName) {
        StValue value;
        EXPECT_TRUE(fContext->GetVariable(kVariableProcess, TokenName(inName).data(), 0, value.get())) << inName;
        return cv2long(value.get());
    }
    VDBTableContext* Items() { return fProcess->GetTableContext(int16_t(1), true); }

    static inline nuxo::VProcess* sProcess = nullptr;
    static inline nuxo::VLocalizationManager* sManager = nullptr;
    static inline VLegacyLanguage* sEnglish = nullptr;
    static inline VDBLanguageContext* sRunning = nullptr;

    nuxo::test::ScratchFolder fScratch;
    VRefPtr<nuxo::VValueBag> fStructure;
    nuxo::VUUID fBaseUUID;
    VRefPtr<CDBZqBase> fBase;
    VRefPtr<MethodsDatabase> fDatabase;
    VRefPtr<nuxo::VIntlMgr> fIntl;
    VRefPtr<VDBLanguageRoot> fRoot;
    VRefPtr<VDBLanguageContext> fContext;
    VRefPtr<VDBBaseContext_dbzq> fProcess;
};

TEST_F(RecordCommands, MethodTextCreatesSavesWalksAndDeletesRecords) {
    ASSERT_EQ(Run("CREATE RECORD([Items])\r"
                  "[Items]name:=\"Ada\"\r"
                  "[Items]number:=7\r"
                  "SAVE RECORD([Items])\r"
                  "CREATE RECORD([Items])\r"
                  "[Items]name:=\"Bob\"\r"
                  "[Items]number:=8\r"
                  "SAVE RECORD([Items])\r"
                  "CREATE RECORD([Items])\r"
                  "[Items]name:=\"Cy\"\r"
                  "[Items]number:=9\r"
                  "SAVE RECORD([Items])\r"
                  "selected:=Records in selection([Items])\r"
                  "total:=Records in table([Items])\r"
                  "ALL RECORDS([Items])\r"
                  "all:=Records in selection([Items])\r"
                  "FIRST RECORD([Items])\r"
                  "first:=[Items]name\r"
                  "NEXT RECORD([Items])\r"
                  "second:=[Items]name\r"
                  "num:=[Items]number\r"
                  "DELETE RECORD([Items])\r"
                  "after:=Records in table([Items])"),
              0);
    EXPECT_EQ(Long("selected"), 1);  // saving a new record selects it alone
    EXPECT_EQ(Long("total"), 3);
    EXPECT_EQ(Long("all"), 3);
    EXPECT_EQ(Text("first"), "Ada");
    EXPECT_EQ(Text("second"), "Bob");
    EXPECT_EQ(Long("num"), 8);
    EXPECT_EQ(Long("after"), 2);

    // Load by number: the record becomes the selection; the number must exist.
    ASSERT_EQ(Run("GO TO RECORD([Items];2)\r"
                  "one:=Records in selection([Items])\r"
                  "third:=[Items]name"),
              0);
    EXPECT_EQ(Long("one"), 1);
    EXPECT_EQ(Text("third"), "Cy");
    EXPECT_EQ(Run("GO TO RECORD([Items];77)"), -10503);
    EXPECT_EQ(Items()->CountSelectedRecords(), 0);

    // Opened again, the data file holds what the method saved.
    Reopen();
    ASSERT_EQ(Run("total:=Records in table([Items])\r"
                  "ALL RECORDS([Items])\r"
                  "FIRST RECORD([Items])\r"
                  "first:=[Items]name\r"
                  "LOAD RECORD([Items])\r"
                  "again:=[Items]name"),
              0);
    EXPECT_EQ(Long("total"), 2);
    EXPECT_EQ(Text("first"), "Ada");
    EXPECT_EQ(Text("again"), "Ada");
}

TEST_F(RecordCommands, TheGeneralCommandsWorkOnTheirTablesContext) {
    ASSERT_EQ(Run("CREATE RECORD([Items])\r[Items]number:=1\rSAVE RECORD([Items])\r"
                  "CREATE RECORD([Items])\r[Items]number:=2\rSAVE RECORD([Items])\r"
                  "CREATE RECORD([Items])\r[Items]number:=3\rSAVE RECORD([Items])\r"
                  "ALL RECORDS([Items])"),
              0);
    VDBTableContext* items = Items();
    ASSERT_EQ(items->CountSelectedRecords(), 3);
    struct Case {
        const char* line;
        int32_t position;  // afterwards, -1 for none
        int32_t selected;
        bool loaded;
    } cases[] = {
        {"FIRST RECORD([Items])", 0, 3, true},
        {"NEXT RECORD([Items])", 1, 3, true},
        {"PREVIOUS RECORD([Items])", 0, 3, true},
        {"PREVIOUS RECORD([Items])", -1, 3, false},  // before the first: unloaded
        {"LAST RECORD([Items])", 2, 3, true},
        {"NEXT RECORD([Items])", 3, 3, false},  // past the end
        {"GO TO SELECTED RECORD([Items];2)", 1, 3, true},
        {"GO TO SELECTED RECORD([Items];9)", 1, 3, true},  // beyond: nothing
        {"ONE RECORD SELECT([Items])", 0, 1, true},
        {"ALL RECORDS([Items])", 0, 3, true},
        {"GO TO SELECTED RECORD([Items];0)", -1, 3, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.line), 0) << c.line;
        EXPECT_EQ(items->GetCurrentSelectedRecordNumber(), c.position) << c.line;
        EXPECT_EQ(items->CountSelectedRecords(), c.selected) << c.line;
        EXPECT_EQ(items->IsCurrentRecordLoaded(), c.loaded) << c.line;
    }
    // A table with no records: counts of 0, and moves leave nothing loaded.
    ASSERT_EQ(Run("ALL RECORDS([Others])\rFIRST RECORD([Others])\r"
                  "others:=Records in table([Others])+Records in selection([Others])"),
              0);
    EXPECT_EQ(Long("others"), 0);
    // The record stack: a push with nothing loaded is refused.
    EXPECT_EQ(Run("UNLOAD RECORD([Items])\rPUSH RECORD([Items])"), 42);
}

}  // namespace
