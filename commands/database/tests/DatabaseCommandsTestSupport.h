// The database commands' tests: method text stored in an application database over a memory
// structure and a data file in a scratch folder, run in a process with its engine context.
#pragma once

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

namespace database_commands_test {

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

// Method text run in a process over an application database with a data file; the tables are the
// fixture's (Items: name, number unique; Others: n) unless a test suite gives its own.
class DatabaseCommandsTest : public ::testing::Test {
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
        VRefPtr<CDBZqBase> base = structure_test::NewMemoryBase(Tables());
        fStructure = Adopt(base->RetainStructureBag());
        base->GetUUID(fBaseUUID);
        ASSERT_EQ(base->CreateDataFile(DataFile(), 2, nullptr), nuxo::VE_OK);
        Open(base.Get());
    }
    virtual std::vector<structure_test::TableSpec> Tables() const {
        return {{"Items", {{"name", DBZQ_STRING, 20}, {"number", DBZQ_LONG, 0, "unique"}}}, {"Others", {{"n", DBZQ_LONG}}}};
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

}  // namespace database_commands_test
