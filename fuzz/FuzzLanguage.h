// What the language's fuzz targets share: the legacy character sets' converters of the staged
// bundle that lies beside the fuzz programs.
#pragma once

#include <unistd.h>

#include <climits>
#include <string>

#include "VUniToMacConverter.h"

namespace nuxo::fuzz {

inline void UseStagedConverters() {
    static bool done = [] {
        char path[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n > 0) {
            std::string exe(path, size_t(n));
            std::string build = exe.substr(0, exe.rfind('/'));
            build = build.substr(0, build.rfind('/'));
            VUniToMacConverter::SetLanguageSupportFolder(build + "/Zq.app/Contents/Resources/Language Support/");
        }
        SetDefaultScript(0);
        return true;
    }();
    (void)done;
}

}  // namespace nuxo::fuzz
