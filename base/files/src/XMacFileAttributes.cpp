// Times, flags, permissions and links of files on Linux.
// "Locked" is the immutable inode flag (FS_IMMUTABLE_FL); "hidden" is a name that begins with '.',
// since Linux keeps no hidden flag. Creation times come from statx and cannot be set. Aliases are
// symbolic links. Final links are not followed unless the operation says so.
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "nuxo/VFile.h"
#include "nuxo/VFileError.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"
#include "nuxo/XMacFile.h"

extern char** environ;

namespace nuxo {

namespace {

// File times travel through the millisecond count of VTime: its day number of 1970-01-01 UTC
// times a day, plus the milliseconds since the epoch. The years a VTime holds bound both ways.
constexpr int64_t kDayMs = 86400000;
const int64_t kEpochMs = int64_t(VTime::ComputeJulianDay(1970, 1, 1)) * kDayMs;
const int64_t kFirstMs = int64_t(VTime::ComputeJulianDay(0, 1, 1)) * kDayMs;
const int64_t kLastMs = int64_t(VTime::ComputeJulianDay(32767, 12, 31)) * kDayMs + kDayMs - 1;

void ToTime(const struct statx_timestamp& t, VTime* outTime) {
    if (outTime == nullptr) return;
    // Seconds are floored by the kernel and the nanoseconds never negative, so the milliseconds
    // are truncated toward the past, times before 1970 included.
    int64_t seconds = t.tv_sec;
    if (seconds > (kLastMs - kEpochMs) / 1000 || seconds < (kFirstMs - kEpochMs) / 1000) return;
    int64_t ms = kEpochMs + seconds * 1000 + int64_t(t.tv_nsec / 1000000);
    if (ms < kFirstMs || ms > kLastMs) return;
    outTime->FromMilliseconds(ms);
}

// UTIME_OMIT for no time: a null pointer or a null time stamp leaves the file's time alone.
struct timespec ToTimespec(const VTime* time) {
    struct timespec ts;
    ts.tv_sec = 0;
    ts.tv_nsec = UTIME_OMIT;
    if (time == nullptr || time->IsNull()) return ts;
    int64_t ms = time->GetMilliseconds() - kEpochMs;
    int64_t seconds = ms / 1000;
    int64_t rest = ms % 1000;
    if (rest < 0) {
        rest += 1000;
        seconds -= 1;
    }
    ts.tv_sec = time_t(seconds);
    ts.tv_nsec = long(rest) * 1000000;
    return ts;
}

// The inode flags of a regular file or folder; links, devices and pipes have none we can read.
int ReadInodeFlags(const char* path, bool follow, const struct stat& st, int* outFlags) {
    *outFlags = 0;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return 0;
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return errno;
    int flags = 0;
    int e = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
    ::close(fd);
    if (e == ENOTTY || e == ENOTSUP || e == EINVAL) return 0;  // a file system without inode flags
    if (e == 0) *outFlags = flags;
    return e;
}

int WriteInodeFlags(const char* path, bool follow, int flags) {
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return errno;
    int e = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 ? 0 : errno;
    ::close(fd);
    return e;
}

int StatPath(const char* path, bool follow, struct stat* st) {
    return (follow ? ::stat(path, st) : ::lstat(path, st)) == 0 ? 0 : errno;
}

}  // namespace

VError XMacFile::GetTimeAttributes(const char* posixPath, bool follow, VTime* outModification, VTime* outCreation,
                                   VTime* outAccess) {
    struct statx sx;
    unsigned mask = STATX_MTIME | STATX_ATIME | STATX_BTIME;
    if (::statx(AT_FDCWD, posixPath, follow ? 0 : AT_SYMLINK_NOFOLLOW, mask, &sx) != 0) {
        int e = errno;
        for (VTime* t : {outModification, outCreation, outAccess}) {
            if (t != nullptr) t->SetNull(true);
        }
        return MakePosixError(e);
    }
    ToTime(sx.stx_mtime, outModification);
    ToTime(sx.stx_atime, outAccess);
    // File systems that keep no birth time: the last modification is the best known bound.
    ToTime((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime, outCreation);
    return VE_OK;
}

VError XMacFile::SetTimeAttributes(const char* posixPath, const VTime* modification, const VTime* creation,
                                   const VTime* access) {
    // Linux cannot set a birth time: a creation time given is left to the file system.
    (void)creation;
    struct timespec times[2] = {ToTimespec(access), ToTimespec(modification)};
    if (times[0].tv_nsec == UTIME_OMIT && times[1].tv_nsec == UTIME_OMIT) {
        // Nothing to change, but a missing file still fails as the caller expects.
        struct stat st;
        return ::lstat(posixPath, &st) == 0 ? VE_OK : MakePosixError(errno);
    }
    if (::utimensat(AT_FDCWD, posixPath, times, AT_SYMLINK_NOFOLLOW) != 0) return MakePosixError(errno);
    return VE_OK;
}

VError XMacFile::GetPathAttributes(const char* posixPath, bool follow, uint32_t* outAttributes) {
    *outAttributes = 0;
    struct stat st;
    int e = StatPath(posixPath, follow, &st);
    if (e != 0) return MakePosixError(e);
    int flags = 0;
    e = ReadInodeFlags(posixPath, follow, st, &flags);
    if (e != 0) return MakePosixError(e);
    uint32_t attributes = 0;
    if (flags & FS_IMMUTABLE_FL) attributes |= FATT_LockedFile;
    if (PosixNameBeginsWithDot(posixPath)) attributes |= FATT_HidenFile;
    *outAttributes = attributes;
    return VE_OK;
}

VError XMacFile::SetPathAttributes(const char* posixPath, bool follow, uint32_t attributes) {
    struct stat st;
    int e = StatPath(posixPath, follow, &st);
    if (e != 0) return MakePosixError(e);
    // Hiding is only done by the name here: a name without the leading '.' cannot be hidden, and
    // a name with it cannot be shown.
    if ((attributes & FATT_HidenFile) && !PosixNameBeginsWithDot(posixPath)) return MakePosixError(ENOTSUP);
    int flags = 0;
    e = ReadInodeFlags(posixPath, follow, st, &flags);
    if (e != 0) return MakePosixError(e);
    bool locked = (flags & FS_IMMUTABLE_FL) != 0;
    bool wantLocked = (attributes & FATT_LockedFile) != 0;
    if (locked == wantLocked) return VE_OK;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return MakePosixError(ENOTSUP);
    flags = wantLocked ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    e = WriteInodeFlags(posixPath, follow, flags);
    return e == 0 ? VE_OK : MakePosixError(e);
}

VError XMacFile::GetEffectivePermission(const char* posixPath, uint32_t* outPermission) {
    *outPermission = 0;
    struct stat st;
    if (::lstat(posixPath, &st) != 0) return MakePosixError(errno);
    uid_t user = ::geteuid();
    if (user == 0) {
        *outPermission = 7;
        return VE_OK;
    }
    int flags = 0;
    if (ReadInodeFlags(posixPath, false, st, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) return VE_OK;
    if (st.st_uid == user) {
        *outPermission = (st.st_mode >> 6) & 7;
        return VE_OK;
    }
    errno = 0;
    struct passwd* pw = ::getpwuid(user);
    if (pw == nullptr) return errno != 0 ? MakePosixError(errno) : VE_OK;
    int count = 32;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    while (::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0) {
        if (count <= int(groups.size())) return VE_OK;  // the list cannot be had: no right is assumed
        groups.resize(size_t(count));
    }
    groups.resize(size_t(count));
    bool inGroup = std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
    *outPermission = inGroup ? (st.st_mode >> 3) & 7 : st.st_mode & 7;
    return VE_OK;
}

VError XMacFile::UnlockPath(const char* posixPath) {
    struct stat st;
    if (::lstat(posixPath, &st) != 0) return MakePosixError(errno);
    int flags = 0;
    if (ReadInodeFlags(posixPath, false, st, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
        int e = WriteInodeFlags(posixPath, false, flags & ~FS_IMMUTABLE_FL);
        if (e != 0) return MakePosixError(e);
    }
    uid_t user = ::geteuid();
    if (user != 0 && user != st.st_uid) return VE_OK;
    mode_t needed = S_ISDIR(st.st_mode) ? 0700 : 0600;
    if ((st.st_mode & needed) != needed && !S_ISLNK(st.st_mode)) {
        if (::chmod(posixPath, (st.st_mode & 07777) | needed) != 0) return MakePosixError(errno);
    }
    return VE_OK;
}

VError XMacFile::GetTimeAttributes(VTime* outModification, VTime* outCreation, VTime* outAccess) const {
    return GetTimeAttributes(fPosixPath.c_str(), false, outModification, outCreation, outAccess);
}

VError XMacFile::SetTimeAttributes(const VTime* modification, const VTime* creation, const VTime* access) const {
    return SetTimeAttributes(fPosixPath.c_str(), modification, creation, access);
}

VError XMacFile::GetFileAttributes(uint32_t* outAttributes) const {
    return GetPathAttributes(fPosixPath.c_str(), false, outAttributes);
}

VError XMacFile::SetFileAttributes(uint32_t attributes) const {
    return SetPathAttributes(fPosixPath.c_str(), false, attributes);
}

VError XMacFile::Unlock() const { return UnlockPath(fPosixPath.c_str()); }

VError XMacFile::GetOwner(uint32_t* outUserID, uint32_t* outGroupID) const {
    struct stat st;
    if (::stat(fPosixPath.c_str(), &st) != 0) return MakePosixError(errno);
    if (outUserID != nullptr) *outUserID = st.st_uid;
    if (outGroupID != nullptr) *outGroupID = st.st_gid;
    return VE_OK;
}

VError XMacFile::GetPermissions(uint16_t* outPermissions) const {
    struct stat st;
    if (::lstat(fPosixPath.c_str(), &st) != 0) {
        *outPermissions = 0;
        return MakePosixError(errno);
    }
    *outPermissions = uint16_t(st.st_mode & 0777);
    return VE_OK;
}

VError XMacFile::SetPermissions(uint16_t permissions) const {
    // Linux keeps no permissions on a link itself: a link answers ENOTSUP rather than changing its target.
    if (::fchmodat(AT_FDCWD, fPosixPath.c_str(), permissions & 0777, AT_SYMLINK_NOFOLLOW) != 0)
        return MakePosixError(errno);
    return VE_OK;
}

bool XMacFile::IsWritableByAll() const {
    struct stat st;
    return ::lstat(fPosixPath.c_str(), &st) == 0 && (st.st_mode & S_IWOTH) != 0;
}

VError XMacFile::MakeWritableByAll() const {
    struct stat st;
    if (::lstat(fPosixPath.c_str(), &st) != 0) return MakePosixError(errno);
    mode_t mode = (st.st_mode & 0777) | 0666;  // execute bits kept; set-id and sticky bits dropped
    if (::fchmodat(AT_FDCWD, fPosixPath.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) return MakePosixError(errno);
    return VE_OK;
}

bool XMacFile::IsSymbolicLink() const {
    struct stat st;
    return ::lstat(fPosixPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool XMacFile::IsAliasFile() const { return IsSymbolicLink(); }

VError XMacFile::ReadSymbolicLink(VString& outTarget) const {
    outTarget.Clear();
    struct stat st;
    if (::lstat(fPosixPath.c_str(), &st) != 0) return MakePosixError(errno);
    std::string target(size_t(st.st_size) * 2 + 10, '\0');
    for (;;) {
        ssize_t n = ::readlink(fPosixPath.c_str(), target.data(), target.size());
        if (n < 0) return MakePosixError(errno);
        if (size_t(n) < target.size()) {
            target.resize(size_t(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    PosixBytesToString(target.data(), target.size(), outTarget);
    return VE_OK;
}

VError XMacFile::CreateSymbolicLink(const VFilePath& target, bool absolute) const {
    VString linkText;
    bool haveRelative = false;
    if (!absolute && fOwner != nullptr) {
        // Climb from this file's folder until the target lies below it, adding one "../" per step.
        VFilePath folder = fOwner->GetPath();
        folder.ToFolder();
        VString prefix;
        VString relative;
        while (folder.IsValid()) {
            if (target.GetRelativePosixPath(folder, relative)) {
                linkText = prefix;
                linkText.AppendString(relative);
                haveRelative = true;
                break;
            }
            if (!folder.HasParent()) break;
            folder.ToParent();
            prefix.AppendString(VString("../"));
        }
    }
    if (!haveRelative) target.GetPosixPath(linkText);
    std::string bytes;
    StringToPosixBytes(linkText, bytes);
    ::unlink(fPosixPath.c_str());
    if (::symlink(bytes.c_str(), fPosixPath.c_str()) != 0) return MakePosixError(errno);
    return VE_OK;
}

VError XMacFile::ResolveAlias(VFilePath& outTarget) const {
    struct stat st;
    if (::lstat(fPosixPath.c_str(), &st) != 0) return MakePosixError(errno);
    if (!S_ISLNK(st.st_mode)) {
        // Not an alias: the error is raised here, naming the file.
        if (fOwner != nullptr) return VFileError::Throw(fOwner->GetPath(), VE_FILE_CANNOT_RESOLVE_ALIAS, VE_OK);
        return VE_FILE_CANNOT_RESOLVE_ALIAS;
    }
    char* real = ::realpath(fPosixPath.c_str(), nullptr);
    if (real == nullptr) return MakePosixError(errno);
    struct stat targetStat;
    bool isFolder = ::stat(real, &targetStat) == 0 && S_ISDIR(targetStat.st_mode);
    GetFilePathFromPosixPath(real, isFolder, outTarget);
    ::free(real);
    return VE_OK;
}

VError XMacFile::CreateAlias(const VFilePath& target, const VFilePath* relativeTo) const {
    // An alias is a symbolic link: relative when a base is given, so that the pair can move together.
    return CreateSymbolicLink(target, relativeTo == nullptr);
}

VError XMacFile::RevealInFinder() const {
    // The desktop's file viewer is asked through xdg-open on the file's folder.
    std::string folder = fPosixPath;
    size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos || slash == 0 ? std::string("/") : folder.substr(0, slash);
    return OpenInFileViewer(folder.c_str());
}

VError XMacFile::OpenInFileViewer(const char* posixFolder) {
    const char* argv[] = {"xdg-open", posixFolder, nullptr};
    pid_t pid = 0;
    int e = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (e != 0) return MakePosixError(e);
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return VE_OK;
}

VError XMacFile::SetExtensionVisible(bool visible) const {
    // Linux shows every extension; there is nothing to change.
    (void)visible;
    return VE_OK;
}

}  // namespace nuxo
