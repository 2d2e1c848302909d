// Shared set-up of the dictionary tests: a process object (errors are pushed only while one
// exists) with its logger, the staged resources of the build, a localization manager over the
// staged Language.xlf, and a listener that collects the log lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "VLegacyLanguage.h"
#include "VZqApplication.h"
#include "nuxo/VDebugMgr.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VLogger.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/VValueBag.h"

namespace dictionary_test {

// The bundle's Resources folder as the build staged it, ending with "/".
inline std::string StagedResources() { return ZQ_STAGED_RESOURCES; }

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string ToUTF8(const nuxo::VString& text) {
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i) {
        uint32_t c = text.GetUniChar(i);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

class LogCollector : public nuxo::ILogListener {
public:
    void Put(std::vector<const nuxo::VValueBag*>& bags) override {
        std::lock_guard<std::mutex> lock(fLock);
        for (const nuxo::VValueBag* bag : bags) {
            nuxo::VString message;
            bag->GetAttribute(nuxo::ILoggerBagKeys::message, message);
            fLines.push_back({ToUTF8(message), nuxo::ILoggerBagKeys::GetLevel(*bag)});
        }
    }
    struct Line {
        std::string text;
        uint32_t level;
    };
    std::vector<Line> Take() {
        std::lock_guard<std::mutex> lock(fLock);
        std::vector<Line> lines;
        lines.swap(fLines);
        return lines;
    }

private:
    std::mutex fLock;
    std::vector<Line> fLines;
};

class DictionaryTest : public ::testing::Test {
public:
    void SetUp() override {
        nuxo::VDebugMgr::Get()->_Reset();
        fProcess = new nuxo::VProcess;
        ASSERT_TRUE(fProcess->Init(nuxo::VProcess::kWithLogger));
        fLog = new LogCollector;
        if (fProcess->GetLogger() != nullptr) fProcess->GetLogger()->AddLogListener(fLog);
        VLegacyLanguage::SetResourcesFolder(nuxo::VString(StagedResources().c_str()));
        VZqApplication::SetHeadLess(false);
    }

    void TearDown() override {
        VZqApplication::SetHeadLess(false);
        VLegacyLanguage::SetResourcesFolder(nuxo::VString());
        if (fProcess->GetLogger() != nullptr) fProcess->GetLogger()->RemoveLogListener(fLog);
        fLog->Release();
        EXPECT_TRUE(nuxo::VTaskMgr::KillAllTasks(20000));
        delete fProcess;
        fProcess = nullptr;
    }

    // A manager that has read the XLIFF file at `path`.
    static nuxo::VLocalizationManager* LoadManager(const std::string& path, nuxo::DialectCode dialect = 1033) {
        nuxo::VLocalizationManager* manager = new nuxo::VLocalizationManager(dialect);
        nuxo::VFile file(nuxo::VFilePath(nuxo::VString(path.c_str()), nuxo::FPS_POSIX));
        manager->LoadFile(&file, true);
        return manager;
    }

    static nuxo::VLocalizationManager* ShippedManager(nuxo::DialectCode dialect = 1033) {
        return LoadManager(StagedResources() + "Language.xlf", dialect);
    }

protected:
    std::vector<LogCollector::Line> LogLines() {
        if (fProcess->GetLogger() != nullptr) fProcess->GetLogger()->Flush();
        return fLog->Take();
    }

    // The language code of the last pending error of the current task, cleared; 0 when none.
    static int32_t TakeLastErrorCode() {
        nuxo::VErrorTaskContext* errors = nuxo::VTask::GetErrorContext(false);
        nuxo::VErrorContext* top = errors != nullptr ? errors->GetTop() : nullptr;
        if (top == nullptr || top->IsEmpty()) return 0;
        nuxo::VError code = top->GetLastError();
        top->Flush();
        return static_cast<int16_t>(nuxo::VErrorNumber(code) & 0xFFFF);
    }

    nuxo::VProcess* fProcess = nullptr;
    LogCollector* fLog = nullptr;
};

}  // namespace dictionary_test
