// A suite fixture for the token tests that need the command dictionary: one process object, the
// English-US dictionary made from the staged resources as the program ships them, and a second one
// made while the method editor's preference to write a blank after ";" is on.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "VLegacyLanguage.h"
#include "nuxo/VDebugMgr.h"
#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTaskMgr.h"

namespace token_test {

inline std::string ToUTF8(const nuxo::VString& text) {
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i) {
        uint32_t c = text.GetUniChar(i);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

class EnglishDictionaryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        nuxo::VDebugMgr::Get()->_Reset();
        sProcess = new nuxo::VProcess;
        ASSERT_TRUE(sProcess->Init(0));
        VLegacyLanguage::SetResourcesFolder(nuxo::VString(ZQ_STAGED_RESOURCES));
        sManager = new nuxo::VLocalizationManager(1033);
        nuxo::VFile file(nuxo::VFilePath(nuxo::VString(ZQ_STAGED_RESOURCES "Language.xlf"), nuxo::FPS_POSIX));
        sManager->LoadFile(&file, true);
        sEnglish = VLegacyLanguage::CreateEnglishUS(sManager);
        VLegacyLanguage::SetAddSpaceAfterSemicolon(true);
        sEnglishSpaced = VLegacyLanguage::CreateEnglishUS(sManager);
        VLegacyLanguage::SetAddSpaceAfterSemicolon(false);
    }

    static void TearDownTestSuite() {
        delete sEnglish;
        delete sEnglishSpaced;
        sEnglish = sEnglishSpaced = nullptr;
        VLegacyLanguage::SetResourcesFolder(nuxo::VString());
        sManager->Release();
        sManager = nullptr;
        EXPECT_TRUE(nuxo::VTaskMgr::KillAllTasks(20000));
        delete sProcess;
        sProcess = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(sEnglish, nullptr);
        ASSERT_NE(sEnglishSpaced, nullptr);
    }

    static inline nuxo::VProcess* sProcess = nullptr;
    static inline nuxo::VLocalizationManager* sManager = nullptr;
    static inline VLegacyLanguage* sEnglish = nullptr;
    static inline VLegacyLanguage* sEnglishSpaced = nullptr;
};

}  // namespace token_test
