// Running project methods as the program does, for tests: an open database whose method
// catalogue holds method text (lines separated by CR) tokenized by the line parser, an interpreted
// language root and a context of it, and a fixture that stores methods, runs them by name
// (ExecuteRunnableProjectMethod, hence DoExecute and the statement loop) and reads variables.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "EnglishDictionaryTestSupport.h"
#include "FakeLanguageDatabase.h"
#include "VCodeDescriptor.h"
#include "VDBLanguageContext_interpreted.h"
#include "VParameters.h"
#include "VZqApplication.h"
#include "VZqTask.h"
#include "nuxo/VTask.h"
#include "VZqTokens.h"
#include "calculs.h"
#include "nuxo/VDebugMgr.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VLogger.h"
#include "nuxo/VProcess.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/VValueBag.h"

namespace method_test {

class CatalogueDatabase;

// A method of the catalogue.
class CatalogueMethod : public token_test::FakeMethod {
public:
    CatalogueMethod(const std::string& name, int32_t id, ILanguageDatabase* database)
        : token_test::FakeMethod(name.c_str()), fID(id), fDatabase(database) {}
    int32_t GetID() const override { return fID; }
    ILanguageDatabase* GetDatabase() const override { return fDatabase; }

private:
    int32_t fID;
    ILanguageDatabase* fDatabase;
};

// The fake open database with a method catalogue; it makes its contexts from its root.
class CatalogueDatabase : public token_test::FakeLanguageDatabase {
public:
    ~CatalogueDatabase() override {
        for (auto& entry : fEntries) {
            if (entry.second.tokens != nullptr) entry.second.tokens->Release();
            if (entry.second.declarations != nullptr) entry.second.declarations->Release();
        }
    }

    // Tokenizes the text with the dictionary; false when a line does not tokenize. Declarations:
    // element 0 the result, then the parameters (names without "$", declaration command numbers).
    bool StoreMethod(const std::string& name, const nuxo::VString& text, const VLegacyLanguage* dictionary,
                     const std::vector<Parameter>& declarations = {}) {
        VZqTokens* tokens = VZqTokens::CreateTokens(this, dictionary, false, nullptr, text);
        if (tokens == nullptr) return false;
        Entry& entry = fEntries[name];
        if (entry.tokens != nullptr) entry.tokens->Release();
        if (entry.declarations != nullptr) entry.declarations->Release();
        if (entry.id == 0) entry.id = int32_t(fEntries.size());
        entry.tokens = tokens;
        entry.declarations = nullptr;
        ++fStamp;
        if (!declarations.empty()) {
            entry.declarations = new VParameters;
            for (const Parameter& declaration : declarations) entry.declarations->Add(declaration);
        }
        return true;
    }

    ILanguageMethod* RetainRunnableMethodInfo(const nuxo::VString& name) const override {
        ++fLookups;
        for (const auto& entry : fEntries)
            if (name.EqualToString(nuxo::VString(entry.first.c_str())))
                return new CatalogueMethod(entry.first, entry.second.id, const_cast<CatalogueDatabase*>(this));
        return nullptr;
    }
    uint32_t GetMethodCatalogStamp() const override { return fStamp; }
    // How many times a method was looked up by name.
    mutable int32_t fLookups = 0;
    void GetMethodNames(std::vector<nuxo::VString>& outNames) const override {
        for (const auto& entry : fEntries) outNames.push_back(nuxo::VString(entry.first.c_str()));
    }
    int16_t LoadMethod(const VCodeDescriptor& code, VZqTokens** outTokens, VParameters** outParameters) override {
        *outTokens = nullptr;
        *outParameters = nullptr;
        for (auto& entry : fEntries) {
            if (entry.second.id != code.GetMethodID()) continue;
            *outTokens = entry.second.tokens;
            entry.second.tokens->Retain();
            if (entry.second.declarations != nullptr) {
                *outParameters = entry.second.declarations;
                entry.second.declarations->Retain();
            }
            return 0;
        }
        return -43;
    }
    void GetName(nuxo::VString& outName) const override { outName = nuxo::VString("Catalogue"); }
    VDBLanguageContext* CreateLanguageContext(VDBLanguageContext* parent) override {
        return fRoot != nullptr && !fRefuseContexts ? fRoot->CreateContext(parent, fIntl) : nullptr;
    }
    VDBLanguageRoot* GetLanguageRoot() const override { return fRoot; }
    int32_t GetStartupStatus() const override { return fStartupStatus; }
    bool IsHostDatabaseRemote() const override { return fRemote; }
    bool IsBackupRunning() const override { return fBackupPolls > 0 && fBackupPolls-- > 0; }
    // Database methods are project methods of the catalogue named by number.
    bool IsDatabaseMethodDefined(int32_t number) const override { return fDatabaseMethods.count(number) != 0; }
    int32_t ExecuteDatabaseMethod(VDBLanguageContext* context, int32_t number, int32_t, int32_t paramCount,
                                  champvar** params) override {
        auto found = fDatabaseMethods.find(number);
        if (found == fDatabaseMethods.end() || context == nullptr) return -1;
        {
            std::lock_guard<std::mutex> lock(fEventsLock);
            fHostEvents.push_back(100 + number);
            nuxo::VString name;
            VZqTask* process = GetCurrentZqTask();
            if (process != nullptr) process->GetBaseTask()->GetName(name);
            fMethodProcesses.emplace_back(token_test::ToUTF8(name), process != nullptr ? process->GetType() : 0);
        }
        return context->ExecuteRunnableProjectMethod(nuxo::VString(found->second.c_str()), paramCount, params);
    }
    void ExecuteComponentsOnHostDatabaseEvent(VDBLanguageContext*, int32_t event) override {
        std::lock_guard<std::mutex> lock(fEventsLock);
        fHostEvents.push_back(event);
    }

    VDBLanguageRoot* fRoot = nullptr;  // not retained
    nuxo::VIntlMgr* fIntl = nullptr;   // not retained
    bool fRefuseContexts = false;
    int32_t fStartupStatus = 2;
    bool fRemote = false;
    mutable int32_t fBackupPolls = 0;  // how many times a backup still reports running
    std::map<int32_t, std::string> fDatabaseMethods;
    std::mutex fEventsLock;
    std::vector<int32_t> fHostEvents;  // the components' events, and 100 + each database method run
    // The name and type of the process of each database method run.
    std::vector<std::pair<std::string, int32_t>> fMethodProcesses;

private:
    struct Entry {
        int32_t id = 0;
        VZqTokens* tokens = nullptr;
        VParameters* declarations = nullptr;
    };
    std::map<std::string, Entry> fEntries;
    uint32_t fStamp = 1;
};

// A token string of a name.
inline std::vector<uint8_t> TokenName(const std::string& name) {
    std::vector<uint8_t> t(name.size() + 1);
    t[0] = uint8_t(name.size());
    for (size_t i = 0; i < name.size(); ++i) t[i + 1] = uint8_t(name[i]);
    return t;
}

// A value that disposes what it holds.
class StValue {
public:
    StValue() { fValue.kind = typkind_undefined; fValue.flags = 0; }
    ~StValue() { effcv(&fValue); }
    StValue(const StValue&) = delete;
    StValue& operator=(const StValue&) = delete;
    champvar* get() { return &fValue; }
    champvar* operator->() { return &fValue; }

private:
    champvar fValue;
};

// Collects the program log's entries: message, level and component signature.
class LogCollector : public nuxo::ILogListener {
public:
    struct Entry {
        std::string text;
        uint32_t level;
        uint32_t signature;
    };
    void Put(std::vector<const nuxo::VValueBag*>& bags) override {
        std::lock_guard<std::mutex> lock(fLock);
        for (const nuxo::VValueBag* bag : bags) {
            nuxo::VString message;
            bag->GetAttribute(nuxo::ILoggerBagKeys::message, message);
            nuxo::VLong signature;
            bag->GetAttribute(nuxo::ILoggerBagKeys::component_signature, signature);
            fEntries.push_back({token_test::ToUTF8(message), nuxo::ILoggerBagKeys::GetLevel(*bag),
                                uint32_t(signature.GetLong())});
        }
    }
    // The entries so far, taken.
    std::vector<Entry> Take() {
        std::lock_guard<std::mutex> lock(fLock);
        std::vector<Entry> entries;
        entries.swap(fEntries);
        return entries;
    }

private:
    std::mutex fLock;
    std::vector<Entry> fEntries;
};

// The suite has one process, with the program's logger, and the English-US dictionary of the
// staged resources; each test has its own database, root and context.
class MethodTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpSuite(nuxo::VProcess::kWithLogger); }
    // The process object's flags (with kFibered, the main task is a fiber and processes can run).
    static void SetUpSuite(uint32_t inFlags) {
        nuxo::VDebugMgr::Get()->_Reset();
        sProcess = new nuxo::VProcess;
        ASSERT_TRUE(sProcess->Init(inFlags));
        VLegacyLanguage::SetResourcesFolder(nuxo::VString(ZQ_STAGED_RESOURCES));
        sManager = new nuxo::VLocalizationManager(1033);
        nuxo::VFile file(nuxo::VFilePath(nuxo::VString(ZQ_STAGED_RESOURCES "Language.xlf"), nuxo::FPS_POSIX));
        sManager->LoadFile(&file, true);
        sEnglish = VLegacyLanguage::CreateEnglishUS(sManager);
        sLog = new LogCollector;
        if (sProcess->GetLogger() != nullptr) sProcess->GetLogger()->AddLogListener(sLog);
    }
    static void TearDownTestSuite() {
        if (sProcess->GetLogger() != nullptr) sProcess->GetLogger()->RemoveLogListener(sLog);
        sLog->Release();
        delete sEnglish;
        VLegacyLanguage::SetResourcesFolder(nuxo::VString());
        sManager->Release();
        EXPECT_TRUE(nuxo::VTaskMgr::KillAllTasks(20000));
        delete sProcess;
    }

    // The log's entries in parentheses (pushed errors reach the log too), taken.
    static std::vector<LogCollector::Entry> Reports() {
        if (sProcess->GetLogger() != nullptr) sProcess->GetLogger()->Flush();
        std::vector<LogCollector::Entry> entries = sLog->Take();
        std::erase_if(entries, [](const LogCollector::Entry& entry) { return entry.text.rfind("(", 0) != 0; });
        return entries;
    }

    void SetUp() override {
        ASSERT_NE(sEnglish, nullptr);
        Reports();
        fIntl = nuxo::VIntlMgr::Create(1033);
        fRoot = VDBLanguageRoot_interpreted::Create(&fDatabase, nullptr);
        fDatabase.fRoot = fRoot;
        fDatabase.fIntl = fIntl;
        fContext = static_cast<VDBLanguageContext_interpreted*>(fRoot->CreateContext(nullptr, fIntl));
        ASSERT_NE(fContext, nullptr);
    }
    void TearDown() override {
        VZqApplication::SetHeadLess(false);
        // Errors a test left pending would pass to the next one.
        nuxo::VTask::FlushErrors();
        if (fContext != nullptr) {
            fContext->ReleaseComponentContexts();
            fContext->Release();
        }
        fRoot->Release();
        fIntl->Release();
    }

    // Stores the method; its lines are separated by CR.
    void Store(const std::string& name, const std::string& text, const std::vector<Parameter>& declarations = {}) {
        ASSERT_TRUE(fDatabase.StoreMethod(name, nuxo::VString(text.c_str()), sEnglish, declarations)) << text;
    }

    // Runs the method by name with the values (element 0 the result); the method's code.
    int32_t Run(const std::string& name, int32_t paramCount = 0, champvar** params = nullptr) {
        return fContext->ExecuteRunnableProjectMethod(nuxo::VString(name.c_str()), paramCount, params);
    }

    // The value of a process variable (interprocess with "<>"), read as the language reads it.
    bool GetVariable(const std::string& name, StValue& outValue) {
        uint8_t scope = kVariableProcess;
        std::string bare = name;
        if (name.rfind("<>", 0) == 0) {
            scope = kVariableInterprocess;
            bare = name.substr(2);
        }
        effcv(outValue.get());
        return fContext->GetVariable(scope, TokenName(bare).data(), 0, outValue.get());
    }
    double Real(const std::string& name) {
        StValue value;
        EXPECT_TRUE(GetVariable(name, value)) << name;
        if (value->kind == typkind_longint) return value->u.longint;
        EXPECT_EQ(value->kind, typkind_real) << name;
        return value->u.real;
    }

    static inline nuxo::VProcess* sProcess = nullptr;
    static inline nuxo::VLocalizationManager* sManager = nullptr;
    static inline VLegacyLanguage* sEnglish = nullptr;
    static inline LogCollector* sLog = nullptr;

    CatalogueDatabase fDatabase;
    nuxo::VIntlMgr* fIntl = nullptr;
    VDBLanguageRoot_interpreted* fRoot = nullptr;
    VDBLanguageContext_interpreted* fContext = nullptr;
};

}  // namespace method_test
