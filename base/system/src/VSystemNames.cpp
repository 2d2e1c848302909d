// Names and versions of the machine, its system, its users and its processes.
// The two cached texts (system version, processor) are filled once under a lock; every other
// query reads the system each time and leaves its output unchanged when the system has no answer.
#include <cxxabi.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include "nuxo/VErrorBase.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VString.h"
#include "nuxo/VSystem.h"
#include "nuxo/XMacFile.h"

namespace nuxo {

namespace {

std::mutex gCachedTextsMutex;
std::string gOSVersion;
std::string gProcessorType;
bool gProcessorTypeDone = false;

std::string TrimAndCollapseBlanks(const std::string& inText) {
    std::string out;
    bool pendingBlank = false;
    for (char c : inText) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            pendingBlank = !out.empty();
        } else {
            if (pendingBlank) out += ' ';
            pendingBlank = false;
            out += c;
        }
    }
    return out;
}

// The value of a "KEY=value" line of an os-release file, quotes removed.
std::string OSReleaseValue(const char* inKey) {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path);
        std::string line;
        std::string prefix = std::string(inKey) + "=";
        while (std::getline(in, line)) {
            if (line.compare(0, prefix.size(), prefix) != 0) continue;
            std::string value = line.substr(prefix.size());
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return std::string();
}

bool ReadTrimmedLine(const std::string& inPath, std::string& outLine) {
    std::ifstream in(inPath);
    if (!std::getline(in, outLine)) return false;
    outLine = TrimAndCollapseBlanks(outLine);
    return true;
}

const passwd* CurrentUser() { return getpwuid(getuid()); }

}  // namespace

void VSystem::GetOSVersionString(VString& outText) {
    std::lock_guard<std::mutex> lock(gCachedTextsMutex);
    if (gOSVersion.empty()) {
        utsname u;
        std::string kernel = uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : std::string("Linux");
        std::string name = OSReleaseValue("PRETTY_NAME");
        gOSVersion = name.empty() ? kernel : name + " (" + kernel + ")";
    }
    outText.FromString(VString(gOSVersion.c_str()));
}

void VSystem::GetFullOSName(VString& outText) {
    int32_t v = MAC_GetSystemVersionDecimal();
    VString build;
    GetSystemBuildNumber(build);
    std::string text = "Linux " + std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." +
                       std::to_string(v % 100) + " (";
    VString result(text.c_str());
    result.AppendString(build);
    result.AppendUniChar(u')');
    outText.FromString(result);
}

void VSystem::GetSystemBuildNumber(VString& outText) {
    utsname u;
    if (uname(&u) == 0) outText.FromString(VString(u.version));
}

void VSystem::GetComputerManufacturer(VString& outText) {
    std::string model;
    if ((ReadTrimmedLine("/sys/devices/virtual/dmi/id/product_name", model) ||
         ReadTrimmedLine("/proc/device-tree/model", model)) &&
        !model.empty())
        outText.FromString(VString(model.c_str()));
}

void VSystem::GetProcessorTypeString(VString& outText, bool inCompact) {
    std::lock_guard<std::mutex> lock(gCachedTextsMutex);
    if (!gProcessorTypeDone) {
        std::ifstream in("/proc/cpuinfo");
        std::string line;
        std::string name;
        while (std::getline(in, line)) {
            // x86 says "model name", most other processors "Processor", "cpu model" or "cpu".
            for (const char* key : {"model name", "cpu model", "Processor", "cpu"}) {
                std::string k(key);
                if (line.compare(0, k.size(), k) == 0) {
                    size_t colon = line.find(':');
                    if (colon != std::string::npos && line.find_first_not_of(" \t", k.size()) == colon) {
                        name = line.substr(colon + 1);
                        break;
                    }
                }
            }
            if (!name.empty()) break;
        }
        if (name.empty())
            gProcessorType.assign(1, '-');
        else if (inCompact && name.size() > 1)
            gProcessorType = TrimAndCollapseBlanks(name);
        else
            gProcessorType = name;
        gProcessorTypeDone = true;
    }
    outText.FromString(VString(gProcessorType.c_str()));
}

void VSystem::GetHostName(VString& outText) {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) == 0 && name[0] != 0) outText.FromString(VString(name));
}

void VSystem::GetLoginUserName(VString& outText) {
    const passwd* user = CurrentUser();
    if (user == nullptr) return;
    // The full name is the first field of the comment; the account name stands in for it.
    std::string full = user->pw_gecos != nullptr ? user->pw_gecos : "";
    full = full.substr(0, full.find(','));
    outText.FromString(VString(full.empty() ? user->pw_name : full.c_str()));
}

void VSystem::GetCurrentUserName(VString& outText) {
    const passwd* user = CurrentUser();
    if (user != nullptr) outText.FromString(VString(user->pw_name));
}

void VSystem::DemangleSymbol(const char* inName, VString& outText) {
    if (inName == nullptr) {
        outText.Clear();
        return;
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(inName, nullptr, nullptr, &status);
    outText.FromString(VString(status == 0 && demangled != nullptr ? demangled : inName));
    std::free(demangled);
}

void VSystem::GetProcessName(int32_t inPid, VString& outName) {
    if (inPid <= 0) return;
    std::ifstream in("/proc/" + std::to_string(inPid) + "/comm");
    std::string name;
    if (std::getline(in, name)) outName.FromString(VString(name.c_str()));
}

void VSystem::GetProcessPath(int32_t inPid, VString& outPath) {
    if (inPid <= 0) return;
    std::string link = "/proc/" + std::to_string(inPid) + "/exe";
    char path[PATH_MAX + 1];
    ssize_t n = readlink(link.c_str(), path, PATH_MAX);
    if (n <= 0) return;
    path[n] = 0;
    outPath.FromString(VString(path));
}

}  // namespace nuxo

namespace nuxo {

namespace {

// Executable by the effective user as the permission bits say: the owner's bit for the owner,
// else the group's for the group, else the others'.
bool IsExecutableFile(const char* inPath) {
    struct stat st;
    if (::stat(inPath, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_uid == geteuid()) return (st.st_mode & S_IXUSR) != 0;
    if (st.st_gid == getegid()) return (st.st_mode & S_IXGRP) != 0;
    return (st.st_mode & S_IXOTH) != 0;
}

constexpr size_t kMaxExecutablePath = 1024;

}  // namespace

bool VSystem::SearchExecutablePath(const VString& inName, VFilePath& outPath) {
    std::string name;
    XMacFile::StringToPosixBytes(inName, name);
    std::string found;
    if (!name.empty() && name.size() <= kMaxExecutablePath) {
        if (name.find('/') != std::string::npos) {
            char real[PATH_MAX];
            if (::realpath(name.c_str(), real) != nullptr && IsExecutableFile(real)) found = real;
        } else if (const char* path = getenv("PATH")) {
            std::string entries(path);
            size_t start = 0;
            while (found.empty() && start <= entries.size()) {
                size_t colon = entries.find(':', start);
                if (colon == std::string::npos) colon = entries.size();
                std::string folder = entries.substr(start, colon - start);
                start = colon + 1;
                // An empty entry would mean the current folder: never searched implicitly.
                if (folder.empty()) continue;
                if (folder.back() != '/') folder += '/';
                std::string candidate = folder + name;
                if (candidate.size() <= kMaxExecutablePath && IsExecutableFile(candidate.c_str())) found = candidate;
            }
        }
    }
    if (found.empty()) {
        outPath.Clear();
        return false;
    }
    XMacFile::GetFilePathFromPosixPath(found.c_str(), false, outPath);
    return true;
}

VError XBSDSystem::CreateSymbolicLink(const VString& inTargetPath, const VString& inLinkPath) {
    std::string target, link;
    XMacFile::StringToPosixBytes(inTargetPath, target);
    XMacFile::StringToPosixBytes(inLinkPath, link);
    if (::symlink(target.c_str(), link.c_str()) == 0) return VE_OK;
    VError err = MakePosixError(errno);
    _ThrowError(err);
    return err;
}

}  // namespace nuxo
