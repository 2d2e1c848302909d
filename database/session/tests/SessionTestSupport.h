// A process object and a temporary folder for the session tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <string>
#include <utility>
#include <vector>

#include "ProcessTestSupport.h"
#include "dbzq/CDBZqManager.h"
#include "nuxo/VFile.h"
#include "nuxo/VXMLParser.h"
#include "nuxo/XMacSystem.h"
#include "FileTestSupport.h"

namespace session_test {

class SessionTest : public nuxo_test::ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        // The program brings the XML parser up at start; definition files need it.
        ASSERT_TRUE(nuxo::VXMLParser::Init());
        char pattern[] = "/tmp/zq-session-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
    }
    void TearDown() override {
        std::filesystem::remove_all(fFolder);
        nuxo::VXMLParser::DeInit();
        ProcessTest::TearDown();
    }

    nuxo::VFile File(const std::string& inName) const {
        return nuxo::VFile(nuxo::VString((fFolder + "/" + inName).c_str()), nuxo::FPS_POSIX);
    }

    std::string fFolder;
};

// An engine manager that records the calls of a database's end and does nothing else.
class RecordingManager : public CDBZqManager {
public:
    bool StartUp(bool) override { return true; }
    void CloseAll() override {}
    CDBZqBase* CreateMemoryBase(nuxo::VIntlMgr*, const nuxo::VUUID&, const nuxo::VString&) override { return nullptr; }
    nuxo::VValueBag* AnalyseDefinition(const nuxo::VValueBag*) override { return nullptr; }
    CDBZqBase* CreateStructureFile(const nuxo::VFile&, uint32_t, nuxo::VIntlMgr*, const nuxo::VValueBag*, const nuxo::VUUID&, nuxo::VError*) override {
        return nullptr;
    }
    // Records the options and the access asked, and opens nothing.
    CDBZqBase* OpenBase(const nuxo::VFile&, uint32_t inFlags, nuxo::VError*, EDBZqFileAccess inAccess) override {
        fOpens.emplace_back(inFlags, inAccess);
        return nullptr;
    }
    CDBZqBase* OpenRemoteBase(const nuxo::VString&, nuxo::VError*) override { return nullptr; }
    nuxo::VValueBag* ReadStoredProperties(const nuxo::VFile&, nuxo::VUUID*, int32_t*, nuxo::VError*) override { return nullptr; }
    nuxo::VError CheckName(const nuxo::VString&, int32_t, const CDBZqBase*, const CDBZqTable*) override { return nuxo::VE_OK; }
    void* OpenRawData(const nuxo::VFile&, const nuxo::VFile&, nuxo::VError*) override { return nullptr; }
    void* CreateJournalParser() override { return nullptr; }
    CDBZqContext* NewContext(nuxo::VValueBag*, void*, bool) override { return nullptr; }
    CDBZqContext* NewContextWithUUID(const nuxo::VUUID&, nuxo::VValueBag*, void*, bool) override { return nullptr; }
    void FlushAll(bool inWait, bool inEmptyCache, int32_t inOrigin) override {
        fCalls.push_back("FlushAll " + std::to_string(inWait) + " " + std::to_string(inEmptyCache) + " " +
                         std::to_string(inOrigin));
    }
    int64_t GetBestCacheSize(int64_t, int64_t, int64_t, int32_t) override { return 0; }
    int64_t GetMinimumCacheSize() const override { return 0; }
    int64_t SetCacheSize(int64_t inSize) override { return inSize; }
    int64_t GetCacheSize() const override { return 0; }
    void SetFlushThreshold(int64_t) override {}
    int64_t GetFlushThreshold() const override { return 0; }
    void SetFlushDelay(int32_t) override {}
    int32_t GetFlushDelay() const override { return 0; }
    void SetFlushPeriod(int32_t) override {}
    int32_t GetFlushPeriod() const override { return 0; }
    void SetMinSizeToFree(int64_t) override {}
    int64_t GetMinSizeToFree() const override { return 0; }
    void SetIntOption(int32_t, int32_t) override {}
    int32_t GetIntOption(int32_t) const override { return 0; }
    void SetProgressIndicators(nuxo::VProgressIndicator*, nuxo::VProgressIndicator*) override {}
    nuxo::VError StartCacheLog(const nuxo::VFile&, int32_t) override { return nuxo::VE_OK; }
    void StopCacheLog() override {}
    bool IsCacheLogStarted() const override { return false; }
    void SetNetworkManager(void* inManager) override {
        fCalls.push_back(inManager == nullptr ? "SetNetworkManager null" : "SetNetworkManager");
    }
    void SetRequestLogger(void* inLogger) override {
        fCalls.push_back(inLogger == nullptr ? "SetRequestLogger null" : "SetRequestLogger");
    }

    std::vector<std::string> fCalls;
    std::vector<std::pair<uint32_t, EDBZqFileAccess>> fOpens;
};

// Answers every alert with the response given and keeps the texts.
class AnsweringAlerts : public nuxo::IUserAlertProvider {
public:
    explicit AnsweringAlerts(int32_t inResponse) : fResponse(inResponse) { fPrevious = nuxo::XMacSystem::SetAlertProvider(this); }
    ~AnsweringAlerts() override { nuxo::XMacSystem::SetAlertProvider(fPrevious); }
    bool RunAlert(nuxo::VUserAlert* inAlert, int32_t& outResponse) override {
        fTexts.push_back(nuxo::test::U8(inAlert->GetHeader()) + " " + nuxo::test::U8(inAlert->GetBody()));
        outResponse = fResponse;
        return true;
    }
    bool PostAlert(nuxo::VUserAlert* inAlert) override {
        fTexts.push_back(nuxo::test::U8(inAlert->GetHeader()) + " " + nuxo::test::U8(inAlert->GetBody()));
        inAlert->Answered(nuxo::eAlertOK);
        return true;
    }
    void CancelAlert(nuxo::VUserAlert*) override {}
    std::vector<std::string> fTexts;

private:
    int32_t fResponse;
    nuxo::IUserAlertProvider* fPrevious;
};

}  // namespace session_test
