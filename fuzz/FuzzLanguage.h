// What the language's fuzz targets share: the staged bundle that lies beside the fuzz programs, its
// legacy character sets' converters and its English-US dictionary.
#pragma once

#include <unistd.h>

#include <climits>
#include <string>

#include "VLegacyLanguage.h"
#include "VUniToMacConverter.h"
#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VLocalizationManager.h"

namespace nuxo::fuzz {

// The staged bundle's resources folder ("…/Zq.app/Contents/Resources/"), or "" when the program's
// own path cannot be read.
inline std::string StagedResourcesFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    std::string build(path, size_t(n));
    build = build.substr(0, build.rfind('/'));
    build = build.substr(0, build.rfind('/'));
    return build + "/Zq.app/Contents/Resources/";
}

inline void UseStagedConverters() {
    static bool done = [] {
        const std::string resources = StagedResourcesFolder();
        if (!resources.empty())
            VUniToMacConverter::SetLanguageSupportFolder(resources + "Language Support/");
        SetDefaultScript(0);
        return true;
    }();
    (void)done;
}

// The English-US dictionary of the staged bundle, when it is there; the program's (empty)
// dictionary otherwise.
inline const VLegacyLanguage* EnglishDictionary() {
    static const VLegacyLanguage* dictionary = []() -> const VLegacyLanguage* {
        const std::string resources = StagedResourcesFolder();
        if (resources.empty()) return &VLegacyLanguage::sInstance;
        VLegacyLanguage::SetResourcesFolder(nuxo::VString(resources.c_str()));
        auto* manager = new nuxo::VLocalizationManager(1033);
        nuxo::VFile file(nuxo::VFilePath(nuxo::VString((resources + "Language.xlf").c_str()), nuxo::FPS_POSIX));
        manager->LoadFile(&file, true);
        VLegacyLanguage* english = VLegacyLanguage::CreateEnglishUS(manager);
        manager->Release();  // the dictionary keeps its own reference
        return english != nullptr ? english : &VLegacyLanguage::sInstance;
    }();
    return dictionary;
}

}  // namespace nuxo::fuzz
