// Language roots and contexts: identifiers and the registry's rules, collators, temporary names,
// running commands and code, errors, the error handler, aborts and deferred errors.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "FakeLanguageDatabase.h"
#include "LanguageErrors.h"
#include "VCodeDescriptor.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageRoot.h"
#include "VErrorZq.h"
#include "VLegacyLanguage.h"
#include "VZqApplication.h"
#include "ZqNeighbourServices.h"
#include "nuxo/VCollator.h"
#include "nuxo/VDebugMgr.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VLogger.h"
#include "nuxo/VScalars.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/VValueBag.h"

namespace {

// A context whose code is a function of the test.
class ScriptedContext : public VDBLanguageContext {
public:
    ScriptedContext(VDBLanguageRoot* root, VDBLanguageContext* parent, int32_t preemptive)
        : VDBLanguageContext(root, parent, nullptr, preemptive) {}
    std::function<int16_t(calcblock*)> fCode;
    int32_t fAborted = 0;
    int16_t DoExecute(calcblock* block, VCodeDescriptor*) override { return fCode ? fCode(block) : 0; }
    void AbortContext() override { ++fAborted; }
    // The compiled part of a mixed-mode context, when a test gives one.
    VDBLanguageContext* fCompiled = nullptr;
    VDBLanguageContext* GetContext_compiled() override { return fCompiled; }
};

// Records what the contexts ask of the process's database context.
class RecordingDatabase : public token_test::FakeLanguageDatabase {
public:
    void PopAllRecords(VDBLanguageContext* context) override { fCalls.emplace_back("pop", context); }
    void ReinitBaseContext(VDBLanguageContext* context) override { fCalls.emplace_back("reinit", context); }
    std::vector<std::pair<std::string, VDBLanguageContext*>> fCalls;
};

// A list of the database layer kept by a process; counts its releases.
class CountedList : public nuxo::IRefCountable {
public:
    explicit CountedList(int32_t* released) : fReleased(released) {}
    ~CountedList() override { ++*fReleased; }

private:
    int32_t* fReleased;
};

class ScriptedRoot : public VDBLanguageRoot {
public:
    explicit ScriptedRoot(ILanguageDatabase* database) : VDBLanguageRoot(database, nullptr, true) {}
    void SetEpsilon(double epsilon) override { fEpsilon = epsilon; }
    double GetEpsilon() const override { return fEpsilon; }
    // The next context made is preemptive when set.
    int32_t fPreemptive = 0;

protected:
    VDBLanguageContext* DoCreateContext(VDBLanguageContext* parent, VDBLanguageContext*) override {
        return new ScriptedContext(this, parent, fPreemptive);
    }

private:
    double fEpsilon = 1e-6;
};

// A project method of the fake database, with what running it asks.
class Method : public token_test::FakeMethod {
public:
    Method(const char* name, ILanguageDatabase* database, bool trashed = false, bool allowed = true)
        : token_test::FakeMethod(name), fDatabase(database), fTrashed(trashed), fAllowed(allowed) {}
    int32_t GetID() const override { return 7; }
    bool IsTrashed() const override { return fTrashed; }
    ILanguageDatabase* GetDatabase() const override { return fDatabase; }
    bool IsAllowed() const override { return fAllowed; }

private:
    ILanguageDatabase* fDatabase;
    bool fTrashed;
    bool fAllowed;
};

class LogCollector : public nuxo::ILogListener {
public:
    void Put(std::vector<const nuxo::VValueBag*>& bags) override {
        std::lock_guard<std::mutex> lock(fLock);
        for (const nuxo::VValueBag* bag : bags) {
            nuxo::VString message;
            bag->GetAttribute(nuxo::ILoggerBagKeys::message, message);
            nuxo::VLong signature;
            bag->GetAttribute(nuxo::ILoggerBagKeys::component_signature, signature);
            std::string text;
            for (int32_t i = 1; i <= message.GetLength(); ++i) text += char(message.GetUniChar(i));
            fBags.push_back({text, nuxo::ILoggerBagKeys::GetLevel(*bag), uint32_t(signature.GetLong())});
        }
    }
    struct Entry {
        std::string text;
        uint32_t level;
        uint32_t signature;
    };
    std::mutex fLock;
    std::vector<Entry> fBags;
};

class LanguageContexts : public ::testing::Test {
protected:
    void SetUp() override {
        nuxo::VDebugMgr::Get()->_Reset();
        fProcess = new nuxo::VProcess;
        ASSERT_TRUE(fProcess->Init(nuxo::VProcess::kWithLogger));
        fLog = new LogCollector;
        fProcess->GetLogger()->AddLogListener(fLog);
        fIntl = nuxo::VIntlMgr::Create(1033);
        fRoot = new ScriptedRoot(&fDatabase);
    }
    void TearDown() override {
        VZqApplication::SetHeadLess(false);
        fRoot->Release();
        if (fIntl != nullptr) fIntl->Release();
        nuxo::VTask::FlushErrors();
        fProcess->GetLogger()->RemoveLogListener(fLog);
        fLog->Release();
        EXPECT_TRUE(nuxo::VTaskMgr::KillAllTasks(20000));
        delete fProcess;
    }

    ScriptedContext* NewContext(int32_t preemptive = 0, VDBLanguageContext* parent = nullptr) {
        fRoot->fPreemptive = preemptive;
        return static_cast<ScriptedContext*>(fRoot->CreateContext(parent, fIntl));
    }

    std::vector<LogCollector::Entry> Logged() {
        fProcess->GetLogger()->Flush();
        std::lock_guard<std::mutex> lock(fLog->fLock);
        std::vector<LogCollector::Entry> bags;
        bags.swap(fLog->fBags);
        return bags;
    }

    nuxo::VProcess* fProcess = nullptr;
    LogCollector* fLog = nullptr;
    nuxo::VIntlMgr* fIntl = nullptr;
    RecordingDatabase fDatabase;
    ScriptedRoot* fRoot = nullptr;
};

}  // namespace

// First in this file: the program's first root and contexts.
TEST_F(LanguageContexts, IDsCarryTheRootInTheirLowBits) {
    ScriptedContext* first = NewContext();
    ScriptedContext* second = NewContext();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetContextID() % 1024, fRoot->GetRootID() % 1024);
    EXPECT_EQ(second->GetContextID(), first->GetContextID() + 1024);
    if (fRoot->GetRootID() == 1) {
        EXPECT_EQ(first->GetContextID(), 1025u);
        EXPECT_EQ(second->GetContextID(), 2049u);
    }
    EXPECT_EQ(fRoot->GetLanguageContextByID(first, second->GetContextID(), false), second);
    uint32_t gone = second->GetContextID();
    second->Release();
    EXPECT_EQ(fRoot->GetLanguageContextByID(first, gone, false), nullptr);
    first->Release();
}

TEST_F(LanguageContexts, PreemptiveProcessesReachOnlyTheirOwnContexts) {
    ScriptedContext* cooperative = NewContext(0);
    ScriptedContext* preemptive = NewContext(1);
    ASSERT_TRUE(preemptive->IsPreemptive());
    ASSERT_FALSE(cooperative->IsPreemptive());
    const uint32_t c = cooperative->GetContextID(), p = preemptive->GetContextID();
    struct Case {
        VDBLanguageContext* asking;
        uint32_t id;
        bool byRoot;
        VDBLanguageContext* expected;
    };
    const Case cases[] = {
        {preemptive, c, false, nullptr},      {preemptive, p, false, preemptive}, {preemptive, c, true, nullptr},
        {cooperative, p, false, nullptr},     {cooperative, c, false, cooperative},
        {cooperative, p, true, cooperative},  // the first cooperative context of the root
    };
    for (const Case& k : cases)
        EXPECT_EQ(fRoot->GetLanguageContextByID(k.asking, k.id, k.byRoot), k.expected) << k.id << " " << k.byRoot;
    // Interprocess names of another process, through the registry by root.
    const uint8_t name[] = "\001v";
    EXPECT_EQ(preemptive->GetVariableContext(kVariableInterprocess, name, c), nullptr);
    EXPECT_EQ(cooperative->GetVariableContext(kVariableProcess, name, 0), cooperative);
    EXPECT_EQ(cooperative->GetVariableContext(kVariableProcess, name, c), cooperative);
    // A compiled reference to an interprocess variable by a preemptive context's own ID: none.
    const uint8_t coded[] = "\005\001abcd";
    EXPECT_EQ(preemptive->GetVariableContext(kVariableInterprocess, coded, p), nullptr);
    EXPECT_EQ(cooperative->GetVariableContext(kVariableInterprocess, coded, c), cooperative);
    preemptive->Release();
    cooperative->Release();
}

TEST_F(LanguageContexts, SomeCollationsGiveContextsTheUSCollator) {
    struct Case {
        nuxo::DialectCode database;
        nuxo::DialectCode context;
    } cases[] = {{1055, 1033}, {1029, 1033}, {1036, 1036}, {1033, 1033}};
    for (const Case& c : cases) {
        nuxo::VIntlMgr* intl = nuxo::VIntlMgr::Create(c.database, c.database);
        ASSERT_NE(intl, nullptr);
        VDBLanguageContext* context = fRoot->CreateContext(nullptr, intl);
        ASSERT_NE(context, nullptr);
        ASSERT_NE(context->GetCollator(), nullptr);
        EXPECT_EQ(context->GetCollator()->GetDialectCode(), c.context) << c.database;
        EXPECT_EQ(context->GetIntlMgr()->GetDialectCode(), c.database);
        context->Release();
        intl->Release();
    }
    // No manager, no context.
    EXPECT_EQ(fRoot->CreateContext(nullptr, nullptr), nullptr);
}

TEST_F(LanguageContexts, TemporaryNamesShareOneCounterPerProcess) {
    ScriptedContext* context = NewContext();
    nuxo::VString prefix, name;
    context->GetTemporaryVariableNamePrefix(26, prefix);
    EXPECT_TRUE(prefix.EqualToStringRaw(nuxo::VString("$form_1A_")));
    context->GetTemporaryVariableName(26, name);
    EXPECT_TRUE(name.EqualToStringRaw(nuxo::VString("$form_1A_1")));
    context->GetTemporaryVariableName(26, name);
    EXPECT_TRUE(name.EqualToStringRaw(nuxo::VString("$form_1A_2")));
    context->GetTemporaryVariableName(2, name);
    EXPECT_TRUE(name.EqualToStringRaw(nuxo::VString("$form_2_3")));
    context->Release();
}

TEST_F(LanguageContexts, CommandNumbersOutsideTheTableRaise33) {
    ScriptedContext* context = NewContext();
    int32_t count = 0;
    const CommandFunction* table = nullptr;
    VLegacyLanguage::sInstance.GetJumpTable(false, table, count);
    // With the handler enabled the errors are copied for it; it runs only after the line.
    context->SetOnErrorCallback(nuxo::VString("Handler"));
    context->SetOnErrorCallbackEnabled(true);
    for (int32_t number : {0, -1, count + 1}) {
        context->SetError(0);
        calcblock block;
        block.context = context;
        runtimezqLink link;
        link.block = &block;
        link.commandNo = number;
        EXPECT_EQ(context->ExecuteCommand(&link), 33) << number;
        EXPECT_EQ(context->GetError(), 33);
        EXPECT_EQ(GetErrorZqFromErrorContext(context->GetLastErrors()), 33);
        EXPECT_EQ(nuxo::VTask::GetLastError(), 0);
    }
    // Headless without a handler: logged, and the process aborts.
    context->SetOnErrorCallbackEnabled(false);
    context->SetError(0);
    VZqApplication::SetHeadLess(true);
    calcblock block;
    block.context = context;
    runtimezqLink link;
    link.block = &block;
    link.commandNo = 0;
    Logged();
    EXPECT_EQ(context->ExecuteCommand(&link), -1000);
    EXPECT_TRUE(context->IsAborting());
    auto bags = Logged();
    // Pushed errors reach the log as well; the report is the entry in parentheses.
    std::erase_if(bags, [](const LogCollector::Entry& entry) { return entry.text.rfind("(", 0) != 0; });
    ASSERT_EQ(bags.size(), 1u);
    EXPECT_EQ(bags[0].level, nuxo::EML_Error);
    EXPECT_EQ(bags[0].signature, uint32_t(nuxo::MakeOsType("HDLS")));
    EXPECT_EQ(bags[0].text.rfind("(Error: #33 ", 0), 0u) << bags[0].text;
    context->Release();
}

TEST_F(LanguageContexts, AnAbortThatCannotBeCancelledOutlivesCancelAbort) {
    ScriptedContext* context = NewContext();
    context->Abort(false);
    EXPECT_TRUE(context->IsAborting());
    EXPECT_EQ(context->GetError(), -1000);
    context->CancelAbort();
    EXPECT_FALSE(context->IsAborting());
    EXPECT_EQ(context->GetError(), 0);

    context->SetError(-43);
    context->Abort(true);
    EXPECT_EQ(context->GetError(), -43);  // an error already set stays
    context->CancelAbort();
    EXPECT_EQ(context->GetError(), -43);
    EXPECT_TRUE(context->IsAborting());
    context->SetError(-1000);
    context->CancelAbort();
    EXPECT_EQ(context->GetError(), 0);
    EXPECT_TRUE(context->IsAborting());
    EXPECT_EQ(context->fAborted, 2);
    context->Release();
}

TEST_F(LanguageContexts, RunningAProjectMethodChecksItFirst) {
    ScriptedContext* context = NewContext();
    int32_t runs = 0;
    context->fCode = [&](calcblock* block) {
        ++runs;
        EXPECT_EQ(block->context, context);
        EXPECT_EQ(block->tableNo, 3);  // the absolute value
        return int16_t(0);
    };
    context->SetOnErrorCallback(nuxo::VString("Handler"));
    context->SetOnErrorCallbackEnabled(true);
    token_test::FakeLanguageDatabase other;
    auto run = [&](Method* method) {
        int32_t result = context->ExecuteProjectMethod(method, 0, nullptr, nullptr, -3);
        method->Release();
        return result;
    };
    EXPECT_EQ(run(new Method("M", &fDatabase, true)), -10508);
    EXPECT_EQ(context->GetError(), -10508);
    EXPECT_EQ(GetLanguageErrorCode(nuxo::VTask::GetLastError()), -10508);
    nuxo::VTask::FlushErrors();
    EXPECT_EQ(context->ExecuteProjectMethod(nullptr, 0, nullptr), -10508);
    nuxo::VTask::FlushErrors();
    EXPECT_EQ(run(new Method("M", &fDatabase, false, false)), -9991);
    nuxo::VTask::FlushErrors();
    EXPECT_EQ(run(new Method("M", &other)), -1);  // neither the host nor a component
    EXPECT_EQ(nuxo::VTask::GetLastError(), 0);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(run(new Method("M", &fDatabase)), 0);
    EXPECT_EQ(runs, 1);
    context->Release();
}

TEST_F(LanguageContexts, DeferredErrorsReachTheCallerAfterTheCall) {
    ScriptedContext* context = NewContext();
    VLanguageMethodDesc code(&fDatabase, 1, nuxo::VString("M"));
    bool seenInside = true;
    context->fCode = [&](calcblock*) {
        context->AddPendingError(nuxo::VRefPtr<nuxo::VErrorBase>::Adopt(new nuxo::VErrorBase(MakeLanguageError(-43))).Get());
        seenInside = nuxo::VTask::GetLastError() != 0;
        return int16_t(0);
    };
    EXPECT_EQ(context->Execute(nullptr, 0, 0, 0, nullptr, &code), 0);
    EXPECT_FALSE(seenInside);
    EXPECT_EQ(GetLanguageErrorCode(nuxo::VTask::GetLastError()), -43);
    nuxo::VTask::FlushErrors();
    // Inside the error handler they wait until it has returned.
    {
        StOnErrorCallbackRunning handler(context);
        EXPECT_EQ(context->Execute(nullptr, 0, 0, 0, nullptr, &code), 0);
        EXPECT_EQ(nuxo::VTask::GetLastError(), 0);
    }
    EXPECT_TRUE(context->ThrowPendingErrorsIfNecessary());
    context->Release();
}

TEST_F(LanguageContexts, NestedCallsStopBeforeTheStackRunsOut) {
    ScriptedContext* context = NewContext();
    VLanguageMethodDesc code(&fDatabase, 1, nuxo::VString("M"));
    int32_t depth = 0;
    size_t lowest = SIZE_MAX;
    int16_t stopped = 0;
    context->fCode = [&](calcblock*) -> int16_t {
        lowest = std::min(lowest, nuxo::VTaskMgr::GetCurrentFreeStackSize());
        if (++depth > 200000) return 1;  // the margin was never met
        int16_t result = int16_t(context->Execute(nullptr, 0, 0, 0, nullptr, &code));
        if (result == -9996 && stopped == 0) stopped = result;
        return result;
    };
    EXPECT_EQ(context->Execute(nullptr, 0, 0, 0, nullptr, &code), -9996);
    EXPECT_EQ(stopped, -9996);
    // Measured a few frames below the check.
    EXPECT_GE(lowest, size_t(65536 - 8192));
    // Inside the error handler the margin is smaller.
    nuxo::VTask::FlushErrors();
    context->CancelAbort();
    depth = 0;
    lowest = SIZE_MAX;
    {
        StOnErrorCallbackRunning handler(context);
        EXPECT_EQ(context->Execute(nullptr, 0, 0, 0, nullptr, &code), -9996);
    }
    EXPECT_LT(lowest, size_t(65536 - 8192));
    EXPECT_GE(lowest, size_t(40960 - 8192));
    context->Release();
}

TEST_F(LanguageContexts, TheFormulaCacheFollowsTheRootsSize) {
    ScriptedContext* context = NewContext();
    const nuxo::VString text("1+2");
    EXPECT_EQ(context->GetCachedFormula(nullptr, text, false), nullptr);  // size 0: no cache
    fRoot->SetFormulaCacheSize(4);
    calcrec** formula = context->GetCachedFormula(nullptr, text, false);
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(context->GetCachedFormula(nullptr, text, false), formula);
    // The same text with a table is another entry.
    EXPECT_NE(context->GetCachedFormula(fDatabase.GetCritHandle(1), text, false), formula);
    fRoot->SetFormulaCacheSize(0);
    EXPECT_EQ(context->GetCachedFormula(nullptr, text, false), nullptr);
    context->Release();
}

TEST_F(LanguageContexts, ResetEndsARunAndReinitializeForgetsIt) {
    ScriptedContext* context = NewContext();
    ScriptedContext* component = NewContext(0, context);
    int32_t released = 0;
    auto setUpARun = [&] {
        context->SetDatabaseList(kNamedSetListSlot, new CountedList(&released));
        context->SetDatabaseList(kNamedSelectionListSlot, new CountedList(&released));
        nuxo::_ThrowError(MakeLanguageError(-43));
        EXPECT_EQ(context->CopyTaskErrorContext(), -43);
        nuxo::VTask::FlushErrors();
        context->AddPendingError(nuxo::VRefPtr<nuxo::VErrorBase>::Adopt(new nuxo::VErrorBase(MakeLanguageError(-9))).Get());
        context->SetError(-43);
    };
    TakeNeighbourCalls();

    // Reset lifts an abort (and its -1000) and pops the records, from the component's context too.
    context->Abort(false);
    component->Reset(1);
    EXPECT_FALSE(context->IsAborting());
    EXPECT_EQ(context->GetError(), 0);
    ASSERT_EQ(fDatabase.fCalls.size(), 1u);
    EXPECT_EQ(fDatabase.fCalls[0], std::make_pair(std::string("pop"), static_cast<VDBLanguageContext*>(context)));
    const std::vector<ZqNeighbourCall> calls = TakeNeighbourCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (ZqNeighbourCall{"debugger: window hidden", int32_t(component->GetContextID())}));
    EXPECT_EQ(calls[1].fWhat, "printing: cancelled");

    // What the run left stays through Reset: the error, the lists, the last and pending errors.
    setUpARun();
    context->Reset(1);
    EXPECT_EQ(context->GetError(), -43);
    EXPECT_NE(context->GetDatabaseList(kNamedSetListSlot), nullptr);
    EXPECT_NE(context->GetLastErrors(), nullptr);
    EXPECT_EQ(released, 0);

    // Reinitialize lets go of all of it, once per process, and reinitialises the database context.
    fDatabase.fCalls.clear();
    component->Reinitialize();
    EXPECT_EQ(context->GetError(), 0);
    EXPECT_EQ(context->GetDatabaseList(kNamedSetListSlot), nullptr);
    EXPECT_EQ(context->GetDatabaseList(kNamedSelectionListSlot), nullptr);
    EXPECT_EQ(context->GetLastErrors(), nullptr);
    EXPECT_EQ(released, 2);
    EXPECT_FALSE(context->ThrowPendingErrorsIfNecessary());
    ASSERT_EQ(fDatabase.fCalls.size(), 1u);
    EXPECT_EQ(fDatabase.fCalls[0], std::make_pair(std::string("reinit"), static_cast<VDBLanguageContext*>(context)));

    // An abort that cannot be cancelled survives both.
    context->Abort(true);
    context->Reset(1);
    context->Reinitialize();
    EXPECT_TRUE(context->IsAborting());
    EXPECT_EQ(context->GetError(), 0);
    component->Release();
    context->Release();
}

TEST_F(LanguageContexts, CheckingPendingErrorsIsAskedOfTheCompiledContexts) {
    ScriptedContext* context = NewContext();
    VDBLanguageContext compiled;
    context->fCompiled = &compiled;
    context->SetCheckPendingErrorsInAllContexts(true);
    EXPECT_TRUE(compiled.GetCheckPendingErrors());
    // Clearing is refused while errors wait.
    context->AddPendingError(nuxo::VRefPtr<nuxo::VErrorBase>::Adopt(new nuxo::VErrorBase(MakeLanguageError(-9))).Get());
    context->SetCheckPendingErrorsInAllContexts(false);
    EXPECT_TRUE(compiled.GetCheckPendingErrors());
    EXPECT_TRUE(context->ThrowPendingErrorsIfNecessary());
    nuxo::VTask::FlushErrors();
    context->SetCheckPendingErrorsInAllContexts(false);
    EXPECT_FALSE(compiled.GetCheckPendingErrors());
    context->Release();
}
