// Helpers of the file tests: UTF-8 views of strings and a scratch folder that is removed afterwards.
#pragma once

#include <dirent.h>
#include <fstream>
#include <ftw.h>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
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

// A file's whole content as bytes ("" when it cannot be read).
inline std::string ReadAll(const std::string& posix) {
    std::ifstream in(posix, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces a file's content with the bytes, through the C++ library (not the code under test).
inline void WriteAll(const std::string& posix, const std::string& bytes) {
    std::ofstream out(posix, std::ios::binary | std::ios::trunc);
    out << bytes;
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

// Sets (or with null unsets) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : fName(name) {
        const char* old = getenv(name);
        fHad = old != nullptr;
        if (fHad) fOld = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv() {
        if (fHad) {
            setenv(fName.c_str(), fOld.c_str(), 1);
        } else {
            unsetenv(fName.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string fName;
    std::string fOld;
    bool fHad = false;
};

inline void PutFile(const std::string& posix, const std::string& content) {
    std::ofstream out(posix, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string FileText(const std::string& posix) {
    std::ifstream in(posix, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The names in a folder on disk, "." and ".." left out.
inline std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (struct dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(dir);
    }
    return names;
}

}  // namespace nuxo::test
