// Copy, move, rename and trash of files on POSIX paths.
// A copy is written to a temporary sibling of the destination and renamed over it only when
// complete, so a failed copy never damages an existing destination. Nothing here replaces an
// existing destination unless asked: renames go through renameat2 with RENAME_NOREPLACE.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "nuxo/XMacFile.h"
#include "nuxo/XMacFolder.h"
#include "PosixPathParts.h"

namespace nuxo {

using files_internal::ParentOf;

namespace {

int RetryOpen(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::string LastNameOf(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Renames without replacing: 0 or an errno. File systems without RENAME_NOREPLACE get a hard link
// followed by an unlink for files (link fails atomically on an existing name), and a check before
// the rename for folders.
int RenameNoReplace(const char* source, const char* destination) {
    if (::renameat2(AT_FDCWD, source, AT_FDCWD, destination, RENAME_NOREPLACE) == 0) return 0;
    int e = errno;
    if (e != EINVAL && e != ENOSYS && e != ENOTSUP) return e;
    struct stat st;
    if (::lstat(source, &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::link(source, destination) == 0) {
            ::unlink(source);
            return 0;
        }
        e = errno;
        if (e == EEXIST || e == EXDEV || e == ENOENT) return e;
    }
    if (::lstat(destination, &st) == 0) return EEXIST;
    return ::rename(source, destination) == 0 ? 0 : errno;
}

// A name in the destination's folder that nothing else uses, created exclusively by the caller.
std::string TemporarySiblingName(const std::string& destination) {
    static thread_local std::mt19937 sRandom{std::random_device{}()};
    std::string name = LastNameOf(destination);
    if (name.size() > 200) name.resize(200);  // keep the temporary name within NAME_MAX
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".zqtmp-%08x", unsigned(sRandom()));
    std::string dir = ParentOf(destination);
    if (dir != "/") dir += '/';
    return dir + "." + name + suffix;
}

// Writes a copy of the regular file or symbolic link source at temporary; 0 or an errno.
int CopyToTemporary(const char* source, const struct stat& sourceStat, const std::string& temporary) {
    if (S_ISLNK(sourceStat.st_mode)) {
        std::string target(size_t(sourceStat.st_size) + 1, '\0');
        for (;;) {
            ssize_t n = ::readlink(source, target.data(), target.size());
            if (n < 0) return errno;
            if (size_t(n) < target.size()) {
                target.resize(size_t(n));
                break;
            }
            target.resize(target.size() * 2);  // the link changed meanwhile
        }
        return ::symlink(target.c_str(), temporary.c_str()) == 0 ? 0 : errno;
    }
    int from = RetryOpen(source, O_RDONLY | O_NOFOLLOW);
    if (from < 0) return errno;
    int to = RetryOpen(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (to < 0) {
        int e = errno;
        ::close(from);
        return e;
    }
    int e = XMacFile::CopyDescriptorContents(from, to);
    if (e == 0) {
        XMacFile::CopyExtendedAttributes(from, to);
        if (::fchmod(to, sourceStat.st_mode & 07777) != 0) e = errno;
    }
    if (e == 0) {
        struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
        ::futimens(to, times);
    }
    ::close(from);
    if (::close(to) != 0 && e == 0) e = errno;  // a late write error (quota, network) shows here
    if (e != 0) ::unlink(temporary.c_str());
    return e;
}

std::string PercentEncodePath(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("/-_.~", c)) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

int MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return 0;
    return errno;
}

// The freedesktop.org trash: the item goes to <trash>/files/<name>, described by
// <trash>/info/<name>.trashinfo, which is created first and exclusively to reserve the name.
int TrashInto(const std::string& trash, const char* path, const std::string& pathInInfo) {
    int e = MakeFolder(trash);
    if (e == 0) e = MakeFolder(trash + "/files");
    if (e == 0) e = MakeFolder(trash + "/info");
    if (e != 0) return e;
    std::string name = LastNameOf(path);
    std::string base = name;
    std::string extension;
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        base = name.substr(0, dot);
        extension = name.substr(dot);
    }
    time_t now = ::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::string info = "[Trash Info]\nPath=" + PercentEncodePath(pathInInfo) + "\nDeletionDate=" + date + "\n";
    for (int attempt = 1; attempt < 10000; ++attempt) {
        std::string candidate = attempt == 1 ? name : base + " " + std::to_string(attempt) + extension;
        std::string infoPath = trash + "/info/" + candidate + ".trashinfo";
        int fd = RetryOpen(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        ssize_t written = ::write(fd, info.data(), info.size());
        int closed = ::close(fd);
        if (written != ssize_t(info.size()) || closed != 0) {
            ::unlink(infoPath.c_str());
            return written < 0 ? errno : EIO;
        }
        std::string filesPath = trash + "/files/" + candidate;
        e = RenameNoReplace(path, filesPath.c_str());
        if (e == 0) return 0;
        ::unlink(infoPath.c_str());
        if (e != EEXIST) return e;  // a stale entry without info: try the next name
    }
    return EEXIST;
}

std::string HomeTrash() {
    std::string dataHome = XMacFolder::GetXDGPosixPath("XDG_DATA_HOME", ".local/share");
    return dataHome.empty() ? dataHome : dataHome + "/Trash";
}

// The top folder of the mount that holds path: the highest ancestor on the same device.
std::string MountTopOf(const char* path) {
    struct stat st;
    if (::lstat(path, &st) != 0) return std::string();
    dev_t device = st.st_dev;
    std::string top = ParentOf(path);
    for (;;) {
        if (top == "/") return top;
        std::string up = ParentOf(top);
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) return top;
        top = up;
    }
}

}  // namespace

int XMacFile::CopyDescriptorContents(int from, int to) {
    // copy_file_range lets the file system share or clone blocks; other cases fall back to a loop.
    for (;;) {
        ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size_t(1) << 30, 0);
        if (n == 0) return 0;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
        break;
    }
    std::vector<char> buffer(size_t(1) << 17);
    for (;;) {
        ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(to, buffer.data() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += w;
        }
    }
}

void XMacFile::CopyExtendedAttributes(int from, int to) {
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size <= 0) return;
    std::vector<char> names(size_t(size) + 1);
    size = ::flistxattr(from, names.data(), names.size());
    if (size <= 0) return;
    for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
        ssize_t valueSize = ::fgetxattr(from, name, nullptr, 0);
        if (valueSize < 0) continue;
        std::vector<char> value(size_t(valueSize) + 1);
        valueSize = ::fgetxattr(from, name, value.data(), value.size());
        if (valueSize >= 0) ::fsetxattr(to, name, value.data(), size_t(valueSize), 0);
    }
}

VError XMacFile::RenamePosixPath(const char* source, const char* destination) {
    int e = RenameNoReplace(source, destination);
    return e == 0 ? VE_OK : MakePosixError(e);
}

VError XMacFile::CopyPath(const char* source, const char* destination, bool replace) {
    struct stat st;
    if (::lstat(source, &st) != 0) return MakePosixError(errno);
    if (S_ISDIR(st.st_mode)) return MakePosixError(EISDIR);
    // A device or a pipe would be read as a stream, maybe without end (/dev/zero): not a file to copy.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return MakePosixError(ENOTSUP);
    struct stat destinationStat;
    if (!replace && ::lstat(destination, &destinationStat) == 0) return MakePosixError(EEXIST);
    std::string temporary;
    int e = EEXIST;
    for (int attempt = 0; attempt < 100 && e == EEXIST; ++attempt) {
        temporary = TemporarySiblingName(destination);
        e = CopyToTemporary(source, st, temporary);
    }
    if (e != 0) return MakePosixError(e);
    if (replace) {
        e = ::rename(temporary.c_str(), destination) == 0 ? 0 : errno;
    } else {
        e = RenameNoReplace(temporary.c_str(), destination);
    }
    if (e != 0) {
        ::unlink(temporary.c_str());
        return MakePosixError(e);
    }
    return VE_OK;
}

VError XMacFile::MovePath(const char* source, const char* destination, bool replace) {
    int e = 0;
    if (replace) {
        e = ::rename(source, destination) == 0 ? 0 : errno;
    } else {
        e = RenameNoReplace(source, destination);
    }
    if (e != EXDEV) return e == 0 ? VE_OK : MakePosixError(e);
    // Across file systems: copy, then remove the source once the copy is complete.
    VError err = CopyPath(source, destination, replace);
    if (err != VE_OK) return err;
    if (::unlink(source) != 0) return MakePosixError(errno);
    return VE_OK;
}

VError XMacFile::MovePathToTrash(const char* posixPath) {
    if (posixPath == nullptr || posixPath[0] != '/') return MakePosixError(EINVAL);
    struct stat st;
    if (::lstat(posixPath, &st) != 0) return MakePosixError(errno);
    std::string home = HomeTrash();
    // The data folder of a new account may not exist yet: it is made private to the user.
    int e = home.empty() ? EXDEV : XMacFolder::CreatePosixFolders(ParentOf(home), 0700);
    if (e == 0) e = TrashInto(home, posixPath, posixPath);
    if (e != EXDEV) return e == 0 ? VE_OK : MakePosixError(e);
    // Another file system: its own trash, $top/.Trash-$uid, where paths are relative to $top.
    std::string top = MountTopOf(posixPath);
    if (top.empty()) return MakePosixError(EXDEV);
    std::string trash = (top == "/" ? std::string() : top) + "/.Trash-" + std::to_string(::geteuid());
    std::string relative = std::string(posixPath).substr(top == "/" ? 1 : top.size() + 1);
    e = TrashInto(trash, posixPath, relative);
    return e == 0 ? VE_OK : MakePosixError(e);
}

}  // namespace nuxo
