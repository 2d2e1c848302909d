// Pieces of POSIX paths that the file layer's system code takes apart without a VFilePath.
#pragma once

#include <string>

namespace nuxo::files_internal {

// The folder that holds path: "." for a bare name, "/" for a name at the root.
inline std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace nuxo::files_internal
