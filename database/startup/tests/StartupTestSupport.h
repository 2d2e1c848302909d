// Helpers of the start-up tests: a scratch folder removed afterwards, an environment variable
// set for a scope, files and records made in a line.
#pragma once

#include <ftw.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "VDatabaseStartupParameters.h"
#include "nuxo/VFile.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"

namespace startup_test {

class ScratchFolder {
public:
    ScratchFolder() {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/zqstartup-XXXXXX";
        fPath = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        EXPECT_FALSE(fPath.empty());
    }
    ~ScratchFolder() {
        nftw(fPath.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
             FTW_DEPTH | FTW_PHYS);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Path(const std::string& name = std::string()) const {
        return name.empty() ? fPath : fPath + "/" + name;
    }

private:
    std::string fPath;
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : fName(name) {
        const char* old = getenv(name);
        fHad = old != nullptr;
        if (fHad) fOld = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (fHad)
            setenv(fName, fOld.c_str(), 1);
        else
            unsetenv(fName);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* fName;
    std::string fOld;
    bool fHad = false;
};

inline nuxo::VString S(const std::string& text) { return nuxo::VString(text.c_str()); }

inline std::string U8(const nuxo::VString& text) {
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i) {
        char16_t c = text.GetUniChar(i);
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

inline void PutFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline nuxo::VRefPtr<nuxo::VFile> FileAt(const std::string& posixPath) {
    return nuxo::VRefPtr<nuxo::VFile>::Adopt(new nuxo::VFile(S(posixPath), nuxo::FPS_POSIX));
}

inline nuxo::VRefPtr<VDatabaseStartupParameters> NewParameters() {
    return nuxo::VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
}

}  // namespace startup_test
