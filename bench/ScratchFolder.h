// Scratch folders of benchmark fixtures that several benchmarks share and that are never destroyed
// (the engine's own statics may be gone at exit): made under /tmp, removed when the program ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline std::string MakeScratchFolderRemovedAtExit(const char* inTag) {
    static std::vector<std::string>* folders = [] {
        auto* made = new std::vector<std::string>;
        std::atexit([] {
            std::error_code ignored;
            for (const std::string& folder : *folders) std::filesystem::remove_all(folder, ignored);
        });
        return made;
    }();
    std::string pattern = std::string("/tmp/zq-bench-") + inTag + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();  // nowhere to put the fixture
    folders->push_back(pattern);
    return pattern;
}
