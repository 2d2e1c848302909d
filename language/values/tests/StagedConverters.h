// Points the converters at the staged bundle's "Language Support/" folder, as the program finds
// it in its resources.
#pragma once

#include <cstdlib>
#include <string>

#include "VUniToMacConverter.h"

inline std::string StagedLanguageSupportFolder() {
    const char* build = std::getenv("ZQ_BUILD_DIR");
    return std::string(build == nullptr ? "." : build) + "/Zq.app/Contents/Resources/Language Support/";
}

inline void UseStagedConverters() {
    VUniToMacConverter::SetLanguageSupportFolder(StagedLanguageSupportFolder());
    SetDefaultScript(0);
}
