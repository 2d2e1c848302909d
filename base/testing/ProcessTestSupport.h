// A fixture for tests that need the process object: errors are pushed only while one exists.
// Each test gets a fresh process (and so a fresh task manager and main task); tests without
// this fixture keep running with no process object at all.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "nuxo/VDebugMgr.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VLogger.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/VValueBag.h"
#include "StringTestSupport.h"

namespace nuxo_test {

class ProcessTest : public ::testing::Test {
protected:
    virtual uint32_t InitFlags() const { return 0; }

    void SetUp() override {
        nuxo::VDebugMgr::Get()->_Reset();
        fProcess = new nuxo::VProcess;
        ASSERT_TRUE(fProcess->Init(InitFlags()));
    }

    void TearDown() override {
        EXPECT_TRUE(nuxo::VTaskMgr::KillAllTasks(20000)) << "tasks left running";
        delete fProcess;
        fProcess = nullptr;
    }

    // The code of the last error on the current task's top context.
    static nuxo::VError LastError() { return nuxo::VTask::GetLastError(); }

    nuxo::VProcess* fProcess = nullptr;
};

// An error as "<number> name=value ..." with its parameters in the bag's order: texts in double
// quotes, numbers bare; for comparing with the names and values an error must carry.
inline std::string DescribeError(const nuxo::VErrorBase& inError) {
    std::string text = std::to_string(nuxo::VErrorNumber(inError.GetError()));
    const nuxo::VValueBag* bag = inError.GetBag();
    for (nuxo::VIndex i = 1; i <= bag->GetAttributesCount(); ++i) {
        nuxo::VString name, value;
        const nuxo::VValueSingle* attribute = bag->GetNthAttribute(i, &name);
        attribute->GetString(value);
        const bool isText = attribute->GetValueInfo()->GetKind() == nuxo::VK_STRING;
        text += " " + nuxo::test::ToUTF8(name) + "=" + (isText ? "\"" : "") + nuxo::test::ToUTF8(value) +
                (isText ? "\"" : "");
    }
    return text;
}

// Every error of a context, described.
inline std::vector<std::string> DescribeErrors(const nuxo::VErrorContext& inContext) {
    std::vector<std::string> texts;
    for (const auto& error : inContext.GetErrors()) texts.push_back(DescribeError(*error));
    return texts;
}

// Counts what the debug manager hands on and answers with a fixed response.
class RecordingHandler : public nuxo::IDebugMessageHandler {
public:
    explicit RecordingHandler(int32_t inResponse = nuxo::eDebugResponseContinue) : fResponse(inResponse) {}
    int32_t AssertFailed(nuxo::VDebugContext&, const char* inMessage, const char* inFile, int inLine) override {
        fAsserts.push_back(std::string(inFile) + ":" + std::to_string(inLine) + ":" + inMessage);
        return fResponse;
    }
    int32_t ErrorThrown(nuxo::VDebugContext&, nuxo::VErrorBase* inError) override {
        fErrors.push_back(inError->GetError());
        if (fOnError)
            fOnError();
        return fResponse;
    }
    int32_t fResponse;
    std::vector<std::string> fAsserts;
    std::vector<nuxo::VError> fErrors;
    std::function<void()> fOnError;
};

// Keeps copies of the bags the logger delivers.
class RecordingListener : public nuxo::ILogListener {
public:
    void Put(std::vector<const nuxo::VValueBag*>& inBags) override {
        for (const nuxo::VValueBag* bag : inBags) {
            bag->Retain();
            fBags.push_back(bag);
        }
    }
    ~RecordingListener() override {
        for (const nuxo::VValueBag* bag : fBags)
            bag->Release();
    }
    std::vector<const nuxo::VValueBag*> fBags;
};

}  // namespace nuxo_test
