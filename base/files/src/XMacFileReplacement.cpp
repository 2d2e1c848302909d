// Whole-file replacement: the new content is written to an exclusive temporary sibling, brought to
// the disk, and renamed over the target, then the folder's entry is brought to the disk too. A
// process killed at any moment leaves the old content or the new one, never a mix or an empty file.
// The target keeps its mode (and its owner when we may give it); its lock is held until the end so
// that writers that lock the file in place are refused, as a write in place would be.
#include "nuxo/XMacFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nuxo/VFileDesc.h"
#include "nuxo/XMacFileDesc.h"
#include "PosixPathParts.h"

namespace nuxo {

using files_internal::ParentOf;

namespace {

// The file a chain of final links ends at (the path itself when it is no link). A link to a file
// not there yet names the file to create, as open(O_CREAT) would through it.
bool FollowLinks(std::string& ioPath) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(ioPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string target(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t length = ::readlink(ioPath.c_str(), target.data(), target.size());
        if (length < 0 || size_t(length) >= target.size()) return false;
        target.resize(size_t(length));
        ioPath = target[0] == '/' ? target : ParentOf(ioPath) + "/" + target;
    }
    errno = ELOOP;
    return false;
}

// The mode open(O_CREAT, 0644) would give a new file under the process's umask.
mode_t DefaultNewFileMode() {
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::strncmp(line, "Umask:", 6) == 0) {
                mask = mode_t(std::strtoul(line + 6, nullptr, 8));
                break;
            }
        }
        std::fclose(status);
    }
    return 0644 & ~mask;
}

}  // namespace

VError XMacFile::OpenReplacement(FileAccess access, uint32_t options, VFileDesc** outDesc) const {
    *outDesc = nullptr;
    if (access == FA_READ || access < FA_READ || access > FA_READ_WRITE_OR_READ) return MakePosixError(EINVAL);
    if (options & FO_OpenResourceFork) return MakePosixError(ENOTSUP);
    std::string target = GetPosixPathBytes();
    if (target.empty()) return MakePosixError(ENOENT);
    if (options & FO_FollowSymLink) {
        if (!FollowLinks(target)) return MakePosixError(errno);
    }

    // The target, when it is there, must open for writing and give its lock, as for a write in place.
    int lock = -1;
    struct stat st;
    bool exists = ::lstat(target.c_str(), &st) == 0;
    if (exists) {
        VError err = OpenPath(target.c_str(), access == FA_READ_WRITE_OR_READ ? FA_READ_WRITE : access,
                              options & ~uint32_t(FO_Overwrite | FO_CreateIfNotFound | FO_ReadAhead), &lock);
        if (err != VE_OK) return err;
        if (::fstat(lock, &st) != 0 || !S_ISREG(st.st_mode)) {
            int e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            ::close(lock);
            return MakePosixError(e);
        }
    } else if (errno != ENOENT) {
        return MakePosixError(errno);
    } else if (!(options & FO_CreateIfNotFound)) {
        return MakePosixError(ENOENT);
    }

    // Hidden, unique and ours alone until it takes the target's name and mode.
    size_t slash = target.find_last_of('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = ParentOf(target) + "/." + name + ".zq-XXXXXX";
    FileAccess granted = access == FA_READ_WRITE_OR_READ ? FA_READ_WRITE : access;
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        // A folder that takes no new entry still lets a writable file be written: in place then,
        // as the only way left.
        if (lock >= 0 && (e == EACCES || e == EPERM || e == EROFS)) {
            if (::ftruncate(lock, 0) != 0) {
                e = errno;
                ::close(lock);
                return MakePosixError(e);
            }
            *outDesc = new VFileDesc(fOwner, lock, granted);
            return VE_OK;
        }
        if (lock >= 0) ::close(lock);
        return MakePosixError(e);
    }
    if (exists) {
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only a privileged process may give the file to another owner: it becomes ours.
        }
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        ::fchmod(fd, DefaultNewFileMode());
    }
    auto* desc = new VFileDesc(fOwner, fd, granted);
    desc->_GetImpl().SetReplacement(pattern, target, lock);
    *outDesc = desc;
    return VE_OK;
}

void XMacFileDesc::SetReplacement(std::string temporaryPath, std::string targetPath, int lockDescriptor) {
    fTemporaryPath = std::move(temporaryPath);
    fTargetPath = std::move(targetPath);
    fLockDescriptor = lockDescriptor;
}

void XMacFileDesc::_EndReplacement() {
    if (fLockDescriptor >= 0) ::close(fLockDescriptor);
    fLockDescriptor = -1;
    fTemporaryPath.clear();
    fTargetPath.clear();
}

VError XMacFileDesc::CommitReplacement() {
    if (!IsReplacement()) return VE_OK;
    int e = 0;
    if (::fsync(fDescriptor) != 0) {
        e = errno;
    } else if (::rename(fTemporaryPath.c_str(), fTargetPath.c_str()) != 0) {
        e = errno;
    } else {
        fTemporaryPath.clear();  // now the target: never to be removed
        int folder = ::open(ParentOf(fTargetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    if (e != 0) ::unlink(fTemporaryPath.c_str());
    _EndReplacement();
    return e == 0 ? VE_OK : MakePosixError(e);
}

}  // namespace nuxo
