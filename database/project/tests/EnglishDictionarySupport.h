// The program's dictionary in English-US made from the staged resources, installed as the
// language of every task the way the application does at start-up, for tests whose method text
// names commands. Once per test program: the dictionary outlives every suite.
#pragma once

#include "VLegacyLanguage.h"
#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VLocalizationManager.h"

namespace project_test {

inline void InstallEnglishDictionary() {
    if (VLegacyLanguage::sInstance.IsEnglish()) return;
    VLegacyLanguage::SetResourcesFolder(nuxo::VString(ZQ_STAGED_RESOURCES));
    auto* manager = new nuxo::VLocalizationManager(nuxo::DC_ENGLISH_US);
    nuxo::VFile file(nuxo::VFilePath(nuxo::VString(ZQ_STAGED_RESOURCES "Language.xlf"), nuxo::FPS_POSIX));
    manager->LoadFile(&file, true);
    VLegacyLanguage::sInstance.Init(manager, true);
}

}  // namespace project_test
