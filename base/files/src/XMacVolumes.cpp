// Mounted volumes, the conversion of full paths between POSIX and native text, and free space.
// The conversion is exact both ways for every path Linux can hold: '/' and ':' swap, "." and ".."
// are resolved on the text (".." stops at "/"), and the names' bytes are kept as they are. It never
// asks the disk, so a path converts the same whether or not its file exists.
#include "nuxo/XMacVolumes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "nuxo/VFileDesc.h"
#include "nuxo/VSystem.h"
#include "nuxo/XMacFile.h"

namespace nuxo {

const UniChar kRootVolumeName[] = u"Root";

namespace {

constexpr uint32_t kReloadDelay = 2001;  // milliseconds

std::u16string Units(const VString& s) { return std::u16string(s.GetCPointer(), size_t(s.GetLength())); }

}  // namespace

std::string XMacVolumes::UnescapeMountField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7') {
            out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

XMacVolumes& XMacVolumes::Get() {
    static XMacVolumes* sInstance = new XMacVolumes();  // never destroyed: usable during exit
    return *sInstance;
}

void XMacVolumes::_ReloadIfDue() {
    uint32_t now = VSystem::GetCurrentTime();
    if (fLoaded && uint32_t(now - fLastReload) < kReloadDelay) return;
    fMountNames.clear();
    fVolumeMounts.clear();
    FILE* f = std::fopen("/proc/self/mountinfo", "re");
    if (f != nullptr) {
        char* line = nullptr;
        size_t capacity = 0;
        while (::getline(&line, &capacity, f) > 0) {
            // id parent major:minor root mount-point ...
            std::vector<std::string> fields;
            for (char* p = std::strtok(line, " \n"); p != nullptr && fields.size() < 5; p = std::strtok(nullptr, " \n"))
                fields.emplace_back(p);
            if (fields.size() < 5) continue;
            std::string mount = UnescapeMountField(fields[4]);
            std::string name;
            if (mount == "/") {
                VString root(kRootVolumeName);
                name = XMacFile::AllocatePosixPathFromString(root);
            } else {
                size_t slash = mount.find_last_of('/');
                name = slash == std::string::npos ? mount : mount.substr(slash + 1);
            }
            if (name.empty()) continue;
            fMountNames.emplace(mount, name);  // the first entry for a key wins
            VString nameText;
            XMacFile::PosixBytesToString(name.data(), name.size(), nameText);
            fVolumeMounts.emplace(Units(nameText), mount);
        }
        ::free(line);
        std::fclose(f);
    }
    fLastReload = now;
    fLoaded = true;
}

bool XMacVolumes::GetVolumeNameFromMountPath(const char* mountPath, VString& outName) {
    std::lock_guard<std::mutex> guard(fLock);
    _ReloadIfDue();
    auto it = fMountNames.find(mountPath == nullptr ? std::string() : std::string(mountPath));
    if (it == fMountNames.end()) return false;
    XMacFile::PosixBytesToString(it->second.data(), it->second.size(), outName);
    return true;
}

bool XMacVolumes::GetMountPathFromVolumeName(const VString& name, VString& outMountPath) {
    std::lock_guard<std::mutex> guard(fLock);
    _ReloadIfDue();
    auto it = fVolumeMounts.find(Units(name));
    if (it == fVolumeMounts.end()) return false;
    XMacFile::PosixBytesToString(it->second.data(), it->second.size(), outMountPath);
    return true;
}

bool XMacFile::PosixFullPathToHFS(const char* posixPath, bool resolve, VString& outNative) {
    // Links are never resolved: the native text names the path as written.
    (void)resolve;
    if (posixPath == nullptr || posixPath[0] != '/') return false;
    std::vector<std::string> components;
    bool folder = false;
    const char* p = posixPath;
    while (*p != 0) {
        while (*p == '/') ++p;
        const char* start = p;
        while (*p != 0 && *p != '/') ++p;
        std::string name(start, size_t(p - start));
        if (name.empty()) {
            folder = true;  // the path ended with '/'
            break;
        }
        folder = false;
        if (name == ".") {
            folder = true;
        } else if (name == "..") {
            if (!components.empty()) components.pop_back();  // "/.." is "/"
            folder = true;
        } else {
            components.push_back(std::move(name));
        }
    }
    std::u16string native(kRootVolumeName);
    native += u':';
    for (size_t i = 0; i < components.size(); ++i) {
        if (i > 0) native += u':';
        VString name;
        PosixBytesToString(components[i].data(), components[i].size(), name);
        for (UniChar c : Units(name)) native += c == u':' ? u'/' : c;
    }
    if (folder && !components.empty()) native += u':';
    outNative.FromUniString(native.data(), int32_t(native.size()));
    return true;
}

bool XMacFile::HFSFullPathToPosix(const VString& native, VString& outPosix) {
    std::u16string t = Units(native);
    size_t colon = t.find(u':');
    std::u16string volume = colon == std::u16string::npos ? t : t.substr(0, colon);
    std::u16string rest = colon == std::u16string::npos ? std::u16string() : t.substr(colon + 1);
    for (auto& c : rest) {
        if (c == u':') {
            c = u'/';
        } else if (c == u'/') {
            c = u':';
        }
    }
    std::u16string out;
    bool known = volume == kRootVolumeName;
    if (known) {
        out = u"/" + rest;
    } else if (!volume.empty()) {
        out = u"/" + volume + u"/" + rest;
    } else {
        out = Units(outPosix) + rest;
    }
    outPosix.FromUniString(out.data(), int32_t(out.size()));
    return known;
}

VError XMacFile::GetVolumeFreeSpace(const char* posixPath, int64_t* outFree, int64_t* outTotal, bool availableOnly,
                                    const VFileDesc* openFile) {
    struct statvfs st;
    int r;
    if (openFile != nullptr) {
        r = ::fstatvfs(openFile->GetDescriptor(), &st);
    } else {
        // The path itself, else its folder (a file about to be created), without following a link.
        std::string path = posixPath == nullptr ? std::string() : std::string(posixPath);
        int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            while (path.size() > 1 && path.back() == '/') path.pop_back();
            size_t slash = path.find_last_of('/');
            std::string parent = slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : path.substr(0, slash);
            fd = ::open(parent.c_str(), O_PATH | O_CLOEXEC);
        }
        if (fd < 0) {
            *outFree = 0;
            *outTotal = 0;
            return MakePosixError(errno);
        }
        r = ::fstatvfs(fd, &st);
        int e = errno;
        ::close(fd);
        errno = e;
    }
    if (r != 0) {
        *outFree = 0;
        *outTotal = 0;
        return MakePosixError(errno);
    }
    *outFree = int64_t(st.f_frsize) * int64_t(availableOnly ? st.f_bavail : st.f_bfree);
    *outTotal = int64_t(st.f_frsize) * int64_t(st.f_blocks);
    return VE_OK;
}

VError XMacFile::GetVolumeFreeSpace(int64_t* outFree, int64_t* outTotal, bool availableOnly,
                                    const VFileDesc* openFile) const {
    return GetVolumeFreeSpace(fPosixPath.c_str(), outFree, outTotal, availableOnly, openFile);
}

}  // namespace nuxo
