// Helpers of the file tests: UTF-8 views of strings and a scratch folder that is removed afterwards.
#pragma once

#include <ftw.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "nuxo/VFilePath.h"
#include "nuxo/VString.h"
#include "nuxo/XMacFile.h"

namespace nuxo::test {

inline std::string U8(const VString& s) {
    std::string bytes;
    XMacFile::StringToPosixBytes(s, bytes);
    return bytes;
}

// A string from UTF-8 bytes as the file layer reads them (bytes that are not UTF-8 kept).
inline VString S(const std::string& bytes) {
    VString s;
    XMacFile::PosixBytesToString(bytes.data(), bytes.size(), s);
    return s;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/zqfiles-XXXXXX";
        fPosix = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        EXPECT_FALSE(fPosix.empty());
    }
    ~ScratchFolder() {
        nftw(fPosix.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
             FTW_DEPTH | FTW_PHYS);
    }
    // The POSIX path of a name inside (no trailing '/').
    std::string Posix(const std::string& name = std::string()) const {
        return name.empty() ? fPosix : fPosix + "/" + name;
    }
    VFilePath File(const std::string& name) const { return VFilePath(S(Posix(name)), FPS_POSIX); }
    VFilePath Folder(const std::string& name = std::string()) const {
        return VFilePath(S(Posix(name) + "/"), FPS_POSIX);
    }

private:
    std::string fPosix;
};

}  // namespace nuxo::test
