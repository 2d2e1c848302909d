// The Linux folder layer: POSIX calls on the folder's path, whole-tree copies and forced deletes
// through directory descriptors, and the standard folders from the XDG variables.
// Walking a tree never follows a symbolic link (every open below the top is O_NOFOLLOW and every
// change goes through a descriptor or *at call), so a link planted in a tree cannot lead a delete
// or a copy out of it. A whole-tree copy is built under a temporary name next to its target and
// renamed into place only when complete.
#include "nuxo/XMacFolder.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nuxo/VFileError.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VFolder.h"
#include "nuxo/VString.h"
#include "PosixPathParts.h"

namespace nuxo {

using files_internal::ParentOf;

namespace {

std::string LastNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutSlash(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

int OpenDirectoryAt(int parent, const char* name) {
    int fd;
    do {
        fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Clears the immutable and append-only flags of what the descriptor names; file systems without
// inode flags have nothing to clear.
int ClearLockFlags(int fd) {
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        return (errno == ENOTTY || errno == ENOTSUP || errno == EINVAL) ? 0 : errno;
    }
    if ((flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) == 0) return 0;
    flags &= ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
    return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 ? 0 : errno;
}

// Adds the owner's read, write and search rights to a directory the caller owns, through a
// descriptor that names the directory itself (never a link put in its place).
int OpenUpDirectoryAt(int parent, const char* name, const struct stat& st) {
    uid_t user = ::geteuid();
    if ((st.st_mode & 0700) == 0700 || (user != 0 && user != st.st_uid)) return 0;
    int pathFd = ::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (pathFd < 0) return errno;
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", pathFd);
    int e = ::chmod(procPath, (st.st_mode & 07777) | 0700) == 0 ? 0 : errno;
    ::close(pathFd);
    return e;
}

// Removes the entry name of the directory parent and, for a directory, everything in it.
// Depth-first through descriptors; the first failure ends the walk.
int RemoveEntryAt(int parent, const char* name) {
    struct stat st;
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(parent, name, 0) == 0) return 0;
        int e = errno;
        if (e == 0) return 0;
        // A locked file: unlock it and try once more. Only regular files are opened for that, so
        // that no device or pipe sees an open.
        if (S_ISREG(st.st_mode)) {
            int fd = ::openat(parent, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ClearLockFlags(fd);
                ::close(fd);
            }
        }
        return ::unlinkat(parent, name, 0) == 0 ? 0 : errno;
    }
    int fd = OpenDirectoryAt(parent, name);
    if (fd < 0 && errno == EACCES) {
        int e = OpenUpDirectoryAt(parent, name, st);
        if (e != 0) return e;
        fd = OpenDirectoryAt(parent, name);
    }
    if (fd < 0) return errno;
    int e = ClearLockFlags(fd);
    if (e == 0) {
        uid_t user = ::geteuid();
        if ((st.st_mode & 0700) != 0700 && (user == 0 || user == st.st_uid) &&
            ::fchmod(fd, (st.st_mode & 07777) | 0700) != 0)
            e = errno;
    }
    if (e != 0) {
        ::close(fd);
        return e;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        e = errno;
        ::close(fd);
        return e;
    }
    for (;;) {
        errno = 0;
        struct dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            e = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        e = RemoveEntryAt(::dirfd(dir), entry->d_name);
        if (e != 0) break;
    }
    ::closedir(dir);
    if (e != 0) return e;
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

// ---- Whole-tree copies ----

void CopyTimes(int to, const struct stat& st) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(to, times);
}

// The copy being built: a walk that meets it (the destination reached through a link inside the
// source) passes it over instead of copying it into itself without end.
struct CopyTarget {
    dev_t fDevice;
    ino_t fInode;
};

int CopyTreeAt(int from, int to, const CopyTarget& target);

// Copies one entry of the directory from into the directory to, under the same name.
int CopyEntryAt(int from, int to, const char* name, const CopyTarget& target) {
    struct stat st;
    if (::fstatat(from, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (st.st_dev == target.fDevice && st.st_ino == target.fInode) return 0;
    if (S_ISLNK(st.st_mode)) {
        std::string target(size_t(st.st_size) + 1, '\0');
        for (;;) {
            ssize_t n = ::readlinkat(from, name, target.data(), target.size());
            if (n < 0) return errno;
            if (size_t(n) < target.size()) {
                target.resize(size_t(n));
                break;
            }
            target.resize(target.size() * 2);  // the link changed meanwhile
        }
        return ::symlinkat(target.c_str(), to, name) == 0 ? 0 : errno;
    }
    if (S_ISDIR(st.st_mode)) {
        if (::mkdirat(to, name, 0700) != 0) return errno;
        int source = OpenDirectoryAt(from, name);
        if (source < 0) return errno;
        int destination = OpenDirectoryAt(to, name);
        if (destination < 0) {
            int e = errno;
            ::close(source);
            return e;
        }
        int e = CopyTreeAt(source, destination, target);
        if (e == 0 && ::fchmod(destination, st.st_mode & 07777) != 0) e = errno;
        if (e == 0) CopyTimes(destination, st);
        ::close(source);
        ::close(destination);
        return e;
    }
    // Pipes, sockets and devices are no content to copy; listings skip them too.
    if (!S_ISREG(st.st_mode)) return 0;
    int source = ::openat(from, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0) return errno;
    int destination = ::openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (destination < 0) {
        int e = errno;
        ::close(source);
        return e;
    }
    int e = XMacFile::CopyDescriptorContents(source, destination);
    if (e == 0) {
        XMacFile::CopyExtendedAttributes(source, destination);
        if (::fchmod(destination, st.st_mode & 07777) != 0) e = errno;
    }
    if (e == 0) CopyTimes(destination, st);
    ::close(source);
    if (::close(destination) != 0 && e == 0) e = errno;  // a late write error (quota, network) shows here
    return e;
}

int CopyTreeAt(int from, int to, const CopyTarget& target) {
    int fd = ::dup(from);
    if (fd < 0) return errno;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        int e = errno;
        ::close(fd);
        return e;
    }
    int e = 0;
    for (;;) {
        errno = 0;
        struct dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            e = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        e = CopyEntryAt(from, to, entry->d_name, target);
        if (e != 0) break;
    }
    ::closedir(dir);
    return e;
}

std::string TemporaryName(const std::string& name) {
    // Random bytes from the kernel (no per-thread generator: fibers have small static TLS room);
    // a counter makes the name differ when they cannot be had.
    static std::atomic<uint32_t> sCounter{0};
    uint32_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random))
        random = uint32_t(::getpid()) * 2654435761u + sCounter.fetch_add(1);
    std::string base = name.size() > 200 ? name.substr(0, 200) : name;  // within NAME_MAX
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".zqtmp-%08x", unsigned(random));
    return "." + base + suffix;
}

// Puts the complete copy at its name. With replace, an existing entry is exchanged with it and
// removed afterwards; without, an existing entry makes it fail with EEXIST.
int PutInPlace(int parent, const std::string& temporary, const std::string& name, bool replace) {
    if (::renameat2(parent, temporary.c_str(), parent, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int e = errno;
    if (e == EEXIST && replace) {
        if (::renameat2(parent, temporary.c_str(), parent, name.c_str(), RENAME_EXCHANGE) == 0) {
            RemoveEntryAt(parent, temporary.c_str());  // the old target, now under the temporary name
            return 0;
        }
        e = errno;
        if (e != EINVAL && e != ENOSYS && e != ENOTSUP) return e;
        // No exchange on this file system: the old target steps aside first.
        std::string aside = TemporaryName(name);
        if (::renameat(parent, name.c_str(), parent, aside.c_str()) != 0) return errno;
        if (::renameat(parent, temporary.c_str(), parent, name.c_str()) != 0) {
            e = errno;
            ::renameat(parent, aside.c_str(), parent, name.c_str());
            return e;
        }
        RemoveEntryAt(parent, aside.c_str());
        return 0;
    }
    if (e != EINVAL && e != ENOSYS && e != ENOTSUP) return e;
    // No RENAME_NOREPLACE: a check, then a plain rename (a directory target must be empty for it).
    struct stat st;
    if (!replace && ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(parent, temporary.c_str(), parent, name.c_str()) == 0 ? 0 : errno;
}

int CopyFolderTree(const std::string& source, const std::string& destinationFolder, const std::string& name,
                   bool replace) {
    // The source itself may be reached through a link (its folder object does so too); below it
    // nothing is followed.
    int from = ::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (from < 0) return errno;
    int parent = ::open(destinationFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        int e = errno;
        ::close(from);
        return e;
    }
    struct stat st;
    int e = ::fstat(from, &st) == 0 ? 0 : errno;
    struct stat existing;
    if (e == 0 && !replace && ::fstatat(parent, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) e = EEXIST;
    std::string temporary;
    if (e == 0) {
        e = EEXIST;
        for (int attempt = 0; attempt < 100 && e == EEXIST; ++attempt) {
            temporary = TemporaryName(name);
            e = ::mkdirat(parent, temporary.c_str(), 0700) == 0 ? 0 : errno;
        }
        if (e != 0) temporary.clear();
    }
    if (e == 0) {
        int to = OpenDirectoryAt(parent, temporary.c_str());
        struct stat built;
        if (to < 0 || ::fstat(to, &built) != 0) {
            e = errno;
        } else {
            e = CopyTreeAt(from, to, CopyTarget{built.st_dev, built.st_ino});
            if (e == 0 && ::fchmod(to, st.st_mode & 07777) != 0) e = errno;
            if (e == 0) CopyTimes(to, st);
        }
        if (to >= 0) ::close(to);
    }
    if (e == 0) e = PutInPlace(parent, temporary, name, replace);
    if (e != 0 && !temporary.empty()) RemoveEntryAt(parent, temporary.c_str());
    ::close(parent);
    ::close(from);
    return e;
}

// ---- Standard folders ----

bool IsAbsolute(const char* text) { return text != nullptr && text[0] == '/'; }

// A user folder of xdg-user-dirs: the variable, else its line in user-dirs.dirs
// (XDG_DOCUMENTS_DIR="$HOME/Documents"), else the fallback below the home folder.
std::string GetUserDirectory(const char* variable, const char* homeFallback) {
    const char* value = ::getenv(variable);
    if (IsAbsolute(value)) return value;
    std::string home = XMacFolder::GetHomePosixPath();
    std::string config = XMacFolder::GetXDGPosixPath("XDG_CONFIG_HOME", ".config");
    if (!config.empty()) {
        std::ifstream in(config + "/user-dirs.dirs");
        std::string line;
        std::string prefix = std::string(variable) + "=\"";
        while (std::getline(in, line)) {
            if (line.compare(0, prefix.size(), prefix) != 0) continue;
            size_t end = line.find('"', prefix.size());
            if (end == std::string::npos) continue;
            std::string text = line.substr(prefix.size(), end - prefix.size());
            if (text.compare(0, 5, "$HOME") == 0 && !home.empty()) {
                std::string rest = text.substr(5);
                if (rest.empty() || rest[0] == '/') return home + rest;
            } else if (!text.empty() && text[0] == '/') {
                return text;
            }
        }
    }
    if (home.empty()) return std::string();
    return homeFallback[0] == 0 ? home : home + "/" + homeFallback;
}

}  // namespace

// ---- The object ----

XMacFolder::XMacFolder(const char* posixPath) {
    if (posixPath != nullptr) {
        fPosixPath = posixPath;
        // A folder path names the folder with or without its final '/': both are kept with it.
        if (fPosixPath.empty() || fPosixPath.back() != '/') fPosixPath += '/';
        fHasPosixPath = true;
    }
}

XMacFolder::~XMacFolder() = default;

void XMacFolder::Init(VFolder* owner) {
    fOwner = owner;
    if (!fHasPosixPath && owner != nullptr) {
        fPosixPath = XMacFile::AllocatePosixPathFromFilePath(owner->GetPathRef());
        fHasPosixPath = true;
    }
}

std::string XMacFolder::_PathWithoutSlash() const { return WithoutSlash(fPosixPath); }

VError XMacFolder::GetPosixPath(VString& outPath) const {
    XMacFile::PosixBytesToString(fPosixPath.data(), fPosixPath.size(), outPath);
    return VE_OK;
}

VError XMacFolder::CreateCFURL(VString& outURL) const {
    outURL.Clear();
    if (fOwner != nullptr) XMacFile::CreateNSURLFromFilePath(fOwner->GetPathRef(), outURL);
    return VE_OK;
}

VError XMacFolder::Create() const {
    if (fPosixPath.empty()) return MakePosixError(ENOENT);
    if (::mkdir(fPosixPath.c_str(), 0755) != 0) return MakePosixError(errno);
    return VE_OK;
}

VError XMacFolder::Delete() const {
    if (fPosixPath.empty()) return MakePosixError(ENOENT);
    if (::rmdir(fPosixPath.c_str()) != 0) return MakePosixError(errno);
    return VE_OK;
}

bool XMacFolder::Exists(bool followLinks) const {
    if (fPosixPath.empty()) return false;
    struct stat st;
    std::string path = _PathWithoutSlash();
    int r = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    return r == 0 && S_ISDIR(st.st_mode);
}

VError XMacFolder::IsHidden(bool& outHidden) const {
    outHidden = false;
    struct stat st;
    if (::stat(fPosixPath.c_str(), &st) != 0) return MakePosixError(errno);
    // Linux keeps no hidden flag: a name beginning with '.' is what hides a folder.
    outHidden = XMacFile::PosixNameBeginsWithDot(fPosixPath.c_str());
    return VE_OK;
}

VError XMacFolder::MoveToTrash() const {
    // The entry itself goes: a link to a folder is trashed as the link.
    return XMacFile::MovePathToTrash(_PathWithoutSlash().c_str());
}

VError XMacFolder::RevealInFinder() const {
    std::string path = _PathWithoutSlash();
    return XMacFile::OpenInFileViewer(ParentOf(path).c_str());
}

VError XMacFolder::Rename(const VString& newName, VFolder** outFolder) const {
    if (outFolder != nullptr) *outFolder = nullptr;
    if (fOwner == nullptr) return MakePosixError(EINVAL);
    VFilePath target = fOwner->GetPath();
    if (!target.SetName(newName)) return newName.FindUniChar(u':') > 0 ? VE_FILE_BAD_NAME : MakePosixError(EINVAL);
    VError err = XMacFile::RenamePath(_PathWithoutSlash().c_str(), target);
    if (err == VE_OK && outFolder != nullptr) *outFolder = new VFolder(target, fOwner->GetFileSystem());
    return err;
}

namespace {

// The sub-folder name of destination; false (with the code) for a name that is not one component.
bool SubFolderPath(const VFolder& destination, const VString& name, VFilePath& outTarget, VError& outError) {
    outTarget = destination.GetPath();
    if (name.IsEmpty() || name.FindUniChar(u':') > 0) {
        outError = name.IsEmpty() ? MakePosixError(EINVAL) : VE_FILE_BAD_NAME;
        return false;
    }
    outTarget.ToSubFolder(name);
    VFilePath parent;
    if (!outTarget.IsFolder() || !outTarget.GetParent(parent) ||
        !parent.GetPath().EqualToStringRaw(destination.GetPath().GetPath())) {
        outError = MakePosixError(EINVAL);
        return false;
    }
    return true;
}

}  // namespace

VError XMacFolder::Move(const VFolder& destination, const VString* newName, VFolder** outFolder) const {
    if (outFolder != nullptr) *outFolder = nullptr;
    if (fOwner == nullptr) return MakePosixError(EINVAL);
    VString name;
    if (newName != nullptr && !newName->IsEmpty() && !newName->IsNull()) {
        name = *newName;
    } else {
        fOwner->GetName(name);
    }
    VFilePath target;
    VError err = VE_OK;
    if (!SubFolderPath(destination, name, target, err)) return err;
    std::string source = _PathWithoutSlash();
    std::string targetBytes = WithoutSlash(XMacFile::AllocatePosixPathFromFilePath(target));
    std::string destinationBytes = WithoutSlash(destination.GetImpl().GetPosixPathBytes());
    std::string targetName = LastNameOf(targetBytes);
    err = XMacFile::RunOffTheFiber([&]() -> VError {
        int e = ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, targetBytes.c_str(), RENAME_NOREPLACE);
        if (e == 0) return VE_OK;
        e = errno;
        if (e == EINVAL || e == ENOSYS || e == ENOTSUP) {
            struct stat st;
            if (::lstat(targetBytes.c_str(), &st) == 0) return MakePosixError(EEXIST);
            e = ::rename(source.c_str(), targetBytes.c_str()) == 0 ? 0 : errno;
        }
        if (e != EXDEV) return e == 0 ? VE_OK : MakePosixError(e);
        // Another file system: a complete copy first, then the source goes.
        e = CopyFolderTree(source, destinationBytes, targetName, false);
        if (e != 0) return MakePosixError(e);
        std::string parent = ParentOf(source);
        int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parentFd < 0) return MakePosixError(errno);
        e = RemoveEntryAt(parentFd, LastNameOf(source).c_str());
        ::close(parentFd);
        return e == 0 ? VE_OK : MakePosixError(e);
    });
    if (err == VE_OK && outFolder != nullptr) *outFolder = new VFolder(target, destination.GetFileSystem());
    return err;
}

VError XMacFolder::CopyFolder(const VFolder& destination, const VString& name, bool replace) const {
    VFilePath target;
    VError err = VE_OK;
    if (!SubFolderPath(destination, name, target, err)) return err;
    std::string source = fPosixPath;
    std::string destinationBytes = WithoutSlash(destination.GetImpl().GetPosixPathBytes());
    std::string targetName = LastNameOf(WithoutSlash(XMacFile::AllocatePosixPathFromFilePath(target)));
    return XMacFile::RunOffTheFiber([&]() -> VError {
        int e = CopyFolderTree(source, destinationBytes, targetName, replace);
        return e == 0 ? VE_OK : MakePosixError(e);
    });
}

VError XMacFolder::SetTimeAttributes(const VTime* modification, const VTime* creation, const VTime* access) const {
    return XMacFile::SetTimeAttributes(_PathWithoutSlash().c_str(), modification, creation, access);
}

VError XMacFolder::GetTimeAttributes(VTime* outModification, VTime* outCreation, VTime* outAccess) const {
    return XMacFile::GetTimeAttributes(fPosixPath.c_str(), true, outModification, outCreation, outAccess);
}

VError XMacFolder::GetVolumeCapacity(int64_t* outBytes) const {
    int64_t freeBytes = 0;
    return XMacFile::GetVolumeFreeSpace(fPosixPath.c_str(), &freeBytes, outBytes, false, nullptr);
}

VError XMacFolder::GetVolumeFreeSpace(int64_t* outBytes, bool withQuotas) const {
    int64_t total = 0;
    return XMacFile::GetVolumeFreeSpace(fPosixPath.c_str(), outBytes, &total, withQuotas, nullptr);
}

VError XMacFolder::MakeWritableByAll() const {
    if (::chmod(fPosixPath.c_str(), 01777) != 0) return MakePosixError(errno);
    return VE_OK;
}

VError XMacFolder::GetPermissions(uint16_t* outMode) const {
    struct stat st;
    if (::stat(fPosixPath.c_str(), &st) != 0) {
        *outMode = 0;
        return MakePosixError(errno);
    }
    *outMode = uint16_t(st.st_mode & 0777);
    return VE_OK;
}

VError XMacFolder::SetPermissions(uint16_t mode) const {
    if (::chmod(fPosixPath.c_str(), mode & 0777) != 0) return MakePosixError(errno);
    return VE_OK;
}

bool XMacFolder::IsWritableByAll() const {
    struct stat st;
    return ::stat(fPosixPath.c_str(), &st) == 0 && (st.st_mode & 0222) != 0;
}

bool XMacFolder::IsTraversable() const {
    uint32_t permission = 0;
    return XMacFile::GetEffectivePermission(_PathWithoutSlash().c_str(), &permission) == VE_OK &&
           (permission & 1) != 0;
}

VError XMacFolder::GetFolderAttributes(uint32_t* outAttributes) const {
    return XMacFile::GetPathAttributes(fPosixPath.c_str(), true, outAttributes);
}

VError XMacFolder::SetFolderAttributes(uint32_t attributes) const {
    return XMacFile::SetPathAttributes(fPosixPath.c_str(), true, attributes);
}

bool XMacFolder::IsPackage() const {
    struct stat st;
    return ::stat((fPosixPath + "Contents/Info.plist").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

VError XMacFolder::GetOwner(uint32_t* outUserID, uint32_t* outGroupID) const {
    struct stat st;
    if (::stat(fPosixPath.c_str(), &st) != 0) return MakePosixError(errno);
    if (outUserID != nullptr) *outUserID = st.st_uid;
    if (outGroupID != nullptr) *outGroupID = st.st_gid;
    return VE_OK;
}

int XMacFolder::RemoveTreeAt(int parentDescriptor, const char* name) { return RemoveEntryAt(parentDescriptor, name); }

VError XMacFolder::DeleteForced() const {
    std::string path = _PathWithoutSlash();
    if (path.empty() || path == "/") return MakePosixError(EINVAL);
    std::string parent = ParentOf(path);
    std::string name = LastNameOf(path);
    if (name == "." || name == "..") return MakePosixError(EINVAL);

    // The parent must let the folder go: unlock it and open it up for its owner for the time of
    // the delete, and put back what was changed afterwards.
    uint32_t parentAttributes = 0;
    VError err = XMacFile::GetPathAttributes(parent.c_str(), true, &parentAttributes);
    if (err != VE_OK) return err;
    bool unlocked = false;
    if (parentAttributes & FATT_LockedFile) {
        err = XMacFile::SetPathAttributes(parent.c_str(), true, parentAttributes & ~uint32_t(FATT_LockedFile));
        if (err != VE_OK) {
            XMacFile::SetPathAttributes(parent.c_str(), true, parentAttributes);
            return err;
        }
        unlocked = true;
    }
    VError result = VE_OK;
    struct stat st;
    bool modeChanged = false;
    if (::stat(parent.c_str(), &st) != 0) {
        result = MakePosixError(errno);
    } else {
        uid_t user = ::geteuid();
        if ((st.st_mode & 0700) != 0700 && user != 0 && user == st.st_uid) {
            if (::chmod(parent.c_str(), (st.st_mode & 07777) | 0700) != 0) {
                result = MakePosixError(errno);
            } else {
                modeChanged = true;
            }
        }
    }
    if (result == VE_OK) {
        result = XMacFile::RunOffTheFiber([&]() -> VError {
            int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (parentFd < 0) return MakePosixError(errno);
            int e = RemoveEntryAt(parentFd, name.c_str());
            ::close(parentFd);
            return e == 0 ? VE_OK : MakePosixError(e);
        });
    }
    VError restore = VE_OK;
    if (modeChanged && ::chmod(parent.c_str(), st.st_mode & 07777) != 0) restore = MakePosixError(errno);
    if (unlocked && restore == VE_OK) restore = XMacFile::SetPathAttributes(parent.c_str(), true, parentAttributes);
    if (restore != VE_OK && fOwner != nullptr)
        VFileError::Throw(fOwner->GetPathRef(), VE_FOLDER_CANNOT_SET_ATTRIBUTES, restore);
    return result;
}

// ---- Standard folders ----

int XMacFolder::CreatePosixFolders(const std::string& path, unsigned mode) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    std::string parent = ParentOf(path);
    if (parent != path) {
        int e = CreatePosixFolders(parent, mode);
        if (e != 0) return e;
    }
    if (::mkdir(path.c_str(), mode_t(mode)) == 0 || errno == EEXIST) return 0;
    return errno;
}

std::string XMacFolder::GetHomePosixPath() {
    const char* home = ::getenv("HOME");
    if (IsAbsolute(home)) return home;
    if (struct passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && IsAbsolute(pw->pw_dir)) return pw->pw_dir;
    return std::string();
}

std::string XMacFolder::GetXDGPosixPath(const char* variable, const char* homeFallback) {
    const char* value = ::getenv(variable);
    if (IsAbsolute(value)) return WithoutSlash(value);
    std::string home = GetHomePosixPath();
    if (home.empty()) return std::string();
    return WithoutSlash(home) + "/" + homeFallback;
}

bool XMacFolder::GetSystemFolderPosixPath(ESystemFolderKind kind, std::string& outPath) {
    outPath.clear();
    switch (kind) {
        case eFK_Executable: {
            char buffer[PATH_MAX];
            ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
            if (n <= 0) return false;
            outPath = ParentOf(std::string(buffer, size_t(n)));
            break;
        }
        case eFK_UserDocuments:
            outPath = GetUserDirectory("XDG_DOCUMENTS_DIR", "");
            break;
        case eFK_Temporary: {
            const char* tmp = ::getenv("TMPDIR");
            outPath = IsAbsolute(tmp) ? tmp : "/tmp";
            break;
        }
        case eFK_CommonPreferences:
        case eFK_CommonApplicationData: {
            const char* dirs = ::getenv("XDG_DATA_DIRS");
            std::string first = dirs != nullptr ? std::string(dirs).substr(0, std::string(dirs).find(':')) : std::string();
            outPath = IsAbsolute(first.c_str()) ? first : "/usr/local/share";
            break;
        }
        case eFK_UserPreferences:
        case eFK_UserApplicationData:
            outPath = GetXDGPosixPath("XDG_DATA_HOME", ".local/share");
            break;
        case eFK_UserDesktop:
            outPath = GetUserDirectory("XDG_DESKTOP_DIR", "Desktop");
            break;
        case eFK_Applications:
            outPath = "/opt";
            break;
        case eFK_CommonCache:
            outPath = "/var/cache";
            break;
        case eFK_UserCache:
            outPath = GetXDGPosixPath("XDG_CACHE_HOME", ".cache");
            break;
        case eFK_UserLibrary:
            outPath = GetXDGPosixPath("XDG_CONFIG_HOME", ".config");
            break;
        default:
            return false;
    }
    outPath = WithoutSlash(outPath);
    return !outPath.empty();
}

VError XMacFolder::RetainSystemFolder(ESystemFolderKind kind, bool create, VFolder** outFolder) {
    bool known = kind >= eFK_Executable && kind <= eFK_UserLibrary && kind != eFK_None;
    if (!known) return VE_OK;
    std::string path;
    if (!GetSystemFolderPosixPath(kind, path)) return MakePosixError(ENOENT);
    if (create) {
        // The user's own folders are private to the user, as the XDG rules ask; shared ones are not.
        bool shared = kind == eFK_CommonPreferences || kind == eFK_CommonApplicationData ||
                      kind == eFK_Applications || kind == eFK_CommonCache || kind == eFK_Temporary;
        int e = CreatePosixFolders(path, shared ? 0755 : 0700);
        if (e != 0) return MakePosixError(e);
    }
    VFilePath folderPath;
    XMacFile::GetFilePathFromPosixPath(path.c_str(), true, folderPath);
    if (!folderPath.IsFolder()) return MakePosixError(EINVAL);
    *outFolder = new VFolder(folderPath, nullptr);
    return VE_OK;
}

}  // namespace nuxo
