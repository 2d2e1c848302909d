// The Linux file layer: path bytes, opening with locks, create, delete and the plain queries.
// Path text goes to the system as held and comes back unchanged: no Unicode normalisation either
// way, and bytes that are not UTF-8 are carried as the lone code units U+DC80..U+DCFF.
// Opening takes the flock right after open and truncates only once the lock is held, so a file
// locked by another holder is never emptied.
#include "nuxo/XMacFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "nuxo/VFile.h"
#include "nuxo/VFileDesc.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/VURL.h"

namespace nuxo {

namespace {

constexpr UniChar kEscapeBase = 0xDC00;  // byte b (0x80..0xFF) that is not UTF-8 travels as U+DC00 + b

// Length of the UTF-8 sequence starting at p (at most n bytes), 0 when it is not well formed.
size_t WellFormedSequence(const unsigned char* p, size_t n, uint32_t* outCode) {
    unsigned char b = p[0];
    if (b < 0x80) {
        *outCode = b;
        return 1;
    }
    size_t length;
    uint32_t code;
    uint32_t minimum;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        code = b & 0x1F;
        minimum = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        code = b & 0x0F;
        minimum = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        code = b & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (n < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    *outCode = code;
    return length;
}

void AppendUTF8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

int RetryOpen(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

// ---- Path bytes ----

void XMacFile::PosixBytesToString(const char* bytes, VSize count, VString& outText) {
    outText.Clear();
    if (bytes == nullptr || count == 0) return;
    std::u16string units;
    units.reserve(count);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < count) {
        uint32_t code = 0;
        size_t length = WellFormedSequence(p + i, count - i, &code);
        if (length == 0) {
            units += UniChar(kEscapeBase + p[i]);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            units += UniChar(0xD800 + (code >> 10));
            units += UniChar(0xDC00 + (code & 0x3FF));
        } else {
            units += UniChar(code);
        }
        i += length;
    }
    outText.FromUniString(units.data(), int32_t(units.size()));
}

void XMacFile::StringToPosixBytes(const VString& text, std::string& outBytes) {
    outBytes.clear();
    const UniChar* p = text.GetCPointer();
    int32_t n = text.GetLength();
    outBytes.reserve(size_t(n) + 8);
    for (int32_t i = 0; i < n; ++i) {
        uint32_t u = p[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            AppendUTF8(outBytes, 0x10000 + ((u - 0xD800) << 10) + (uint32_t(p[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
            outBytes += char(u - kEscapeBase);  // an escaped byte goes back as it came
        } else {
            AppendUTF8(outBytes, u);  // other lone surrogates keep their three-byte form
        }
    }
}

std::string XMacFile::AllocatePosixPathFromString(const VString& text) {
    std::string bytes;
    StringToPosixBytes(text, bytes);
    return bytes;
}

std::string XMacFile::AllocatePosixPathFromFilePath(const VFilePath& path) {
    VString posix;
    path.GetPosixPath(posix);
    return AllocatePosixPathFromString(posix);
}

void XMacFile::GetFilePathFromPosixPath(const char* posixPath, bool isFolder, VFilePath& outPath) {
    if (posixPath == nullptr) {
        outPath.Clear();
        return;
    }
    VString text;
    PosixBytesToString(posixPath, std::strlen(posixPath), text);
    if (isFolder && (text.IsEmpty() || text.GetUniChar(text.GetLength()) != u'/')) text.AppendUniChar(u'/');
    outPath.FromFullPath(text, FPS_POSIX);
}

bool XMacFile::PosixNameBeginsWithDot(const char* posixPath) {
    if (posixPath == nullptr) return false;
    size_t n = std::strlen(posixPath);
    if (n < 2) return false;
    if (posixPath[n - 1] == '/') --n;
    size_t start = n;
    while (start > 0 && posixPath[start - 1] != '/') --start;
    return start < n && posixPath[start] == '.';
}

void XMacFile::CreateNSURLFromFilePath(const VFilePath& path, VString& outURL) {
    VURL url(path);
    url.GetAbsoluteURL(outURL, true);
}

void XMacFile::GetFilePathFromNSURL(const VString& url, VFilePath& outPath) {
    VURL parsed(url, true);
    VString scheme;
    parsed.GetScheme(scheme);
    if (url.IsEmpty() || scheme.IsEmpty() || !parsed.GetFilePath(outPath)) outPath.Clear();
}

VError XMacFile::RenamePath(const char* source, const VFilePath& destination) {
    std::string bytes = AllocatePosixPathFromFilePath(destination);
    if (bytes.empty()) return MakePosixError(EINVAL);
    return RenamePosixPath(source, bytes.c_str());
}

// ---- The object ----

XMacFile::XMacFile(const char* posixPath) {
    if (posixPath != nullptr) {
        fPosixPath = posixPath;
        fHasPosixPath = true;
    }
}

XMacFile::~XMacFile() = default;

void XMacFile::Init(VFile* owner) {
    fOwner = owner;
    if (!fHasPosixPath && owner != nullptr) {
        fPosixPath = AllocatePosixPathFromFilePath(owner->GetPath());
        fHasPosixPath = true;
    }
}

VError XMacFile::GetPosixPath(VString& outPath) const {
    PosixBytesToString(fPosixPath.data(), fPosixPath.size(), outPath);
    return VE_OK;
}

VError XMacFile::CreateCFURL(VString& outURL) const {
    outURL.Clear();
    if (fOwner == nullptr) return VE_OK;
    CreateNSURLFromFilePath(fOwner->GetPath(), outURL);
    return VE_OK;
}

// ---- Opening ----

VError XMacFile::OpenPath(const char* posixPath, FileAccess access, uint32_t options, int* outDescriptor) {
    *outDescriptor = -1;
    if (access < FA_READ || access > FA_READ_WRITE_OR_READ) return MakePosixError(EINVAL);
    if (options & FO_OpenResourceFork) return MakePosixError(ENOTSUP);  // Linux files have no fork
    if (posixPath == nullptr || posixPath[0] == 0) return MakePosixError(ENOENT);
    if (access == FA_READ_WRITE_OR_READ) {
        VError err = OpenPath(posixPath, FA_READ_WRITE, options, outDescriptor);
        if (err == VE_OK) return VE_OK;
        return OpenPath(posixPath, FA_READ, options & ~uint32_t(FO_Overwrite), outDescriptor);
    }
    int flags = access == FA_READ ? O_RDONLY : O_RDWR;
    if (options & FO_CreateIfNotFound) flags |= O_CREAT;
    if (!(options & FO_FollowSymLink)) flags |= O_NOFOLLOW;  // a final link fails with ELOOP
    int fd = RetryOpen(posixPath, flags, (options & FO_CreateIfNotFound) ? 0644 : 0);
    if (fd < 0) return MakePosixError(errno == EAGAIN ? EACCES : errno);
    if (access != FA_READ) {
        int operation = (access == FA_READ_WRITE ? LOCK_EX : LOCK_SH) | LOCK_NB;
        int r;
        do {
            r = ::flock(fd, operation);
        } while (r != 0 && errno == EINTR);
        if (r != 0) {
            int e = errno == EWOULDBLOCK ? EACCES : errno;  // held by another: permission denied
            ::close(fd);
            return MakePosixError(e);
        }
        // Only now that the lock is ours may the content go.
        if ((options & FO_Overwrite) && ::ftruncate(fd, 0) != 0) {
            int e = errno;
            ::close(fd);
            return MakePosixError(e);
        }
    }
    if (options & FO_ReadAhead) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (options & (FO_NoCache | FO_WriteThrough)) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    *outDescriptor = fd;
    return VE_OK;
}

VError XMacFile::_Open(FileAccess access, uint32_t options, int* outDescriptor) const {
    return OpenPath(fPosixPath.c_str(), access, options, outDescriptor);
}

VError XMacFile::Open(FileAccess access, uint32_t options, VFileDesc** outDesc) const {
    *outDesc = nullptr;
    int fd = -1;
    VError err = _Open(access, options, &fd);
    if (err != VE_OK) return err;
    *outDesc = new VFileDesc(fOwner, fd, access);
    return VE_OK;
}

// ---- Create, delete, queries ----

VError XMacFile::Create(uint32_t options) const {
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW;
    if (options & FO_Overwrite) {
        ::unlink(fPosixPath.c_str());
        flags |= O_TRUNC;
    } else {
        flags |= O_EXCL;
    }
    int fd = RetryOpen(fPosixPath.c_str(), flags, 0644);
    if (fd < 0) return MakePosixError(errno);
    ::close(fd);
    return VE_OK;
}

VError XMacFile::CreatePrivate() const {
    int fd = RetryOpen(fPosixPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0) return MakePosixError(errno);
    ::close(fd);
    return VE_OK;
}

VError XMacFile::Delete() const {
    if (::unlink(fPosixPath.c_str()) != 0) return MakePosixError(errno);
    return VE_OK;
}

VError XMacFile::MoveToTrash() const { return MovePathToTrash(fPosixPath.c_str()); }

bool XMacFile::Exists() const {
    struct stat st;
    return ::lstat(fPosixPath.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}

VError XMacFile::GetSize(int64_t* outSize) const {
    struct stat st;
    if (::lstat(fPosixPath.c_str(), &st) != 0) {
        *outSize = 0;
        return MakePosixError(errno);
    }
    *outSize = st.st_size;
    return VE_OK;
}

VError XMacFile::GetResourceForkSize(int64_t* outSize) const {
    *outSize = 0;
    return VE_OK;
}

bool XMacFile::HasResourceFork() const { return false; }

VError XMacFile::GetKind(OsType* outKind) const {
    *outKind = 0;
    return VE_OK;
}

VError XMacFile::GetCreator(OsType* outCreator) const {
    *outCreator = 0;
    return VE_OK;
}

VError XMacFile::SetKind(OsType) const { return VE_OK; }

VError XMacFile::SetCreator(OsType) const { return VE_OK; }

VError XMacFile::SetFinderComment(const VString&) const { return VE_OK; }

VError XMacFile::GetFinderComment(VString&) const { return VE_OK; }

// ---- Copy, move, rename ----

namespace {

// The destination of a copy or move into a folder keeps the file's own name.
VFilePath DestinationFor(const VFilePath& destination, const VFilePath& source) {
    VFilePath target(destination);
    if (target.IsFolder()) {
        VString name;
        source.GetName(name);
        target.SetFileName(name, true);
    }
    return target;
}

}  // namespace

VError XMacFile::RunOffTheFiber(const std::function<VError()>& work) {
    if (!VTaskMgr::_IsCurrentCooperative()) return work();
    VError result = VE_OK;
    VRefPtr<VSyncEvent> done = VRefPtr<VSyncEvent>::Adopt(new VSyncEvent());
    std::thread worker([&] {
        result = work();
        done->Unlock();
    });
    done->Lock();
    worker.join();
    return result;
}

VError XMacFile::Copy(const VFilePath& destination, VFileSystem* fileSystem, VFile** outFile, uint32_t options) const {
    if (outFile != nullptr) *outFile = nullptr;
    VFilePath target = DestinationFor(destination, fOwner->GetPath());
    std::string bytes = AllocatePosixPathFromFilePath(target);
    if (bytes.empty()) return MakePosixError(EINVAL);
    bool replace = (options & FO_Overwrite) != 0;
    VError err = RunOffTheFiber([&] { return CopyPath(fPosixPath.c_str(), bytes.c_str(), replace); });
    if (err == VE_OK && outFile != nullptr) *outFile = new VFile(target, fileSystem);
    return err;
}

VError XMacFile::Move(const VFilePath& destination, VFileSystem* fileSystem, VFile** outFile, uint32_t options) const {
    if (outFile != nullptr) *outFile = nullptr;
    VFilePath target = DestinationFor(destination, fOwner->GetPath());
    std::string bytes = AllocatePosixPathFromFilePath(target);
    if (bytes.empty()) return MakePosixError(EINVAL);
    bool replace = (options & FO_Overwrite) != 0;
    VError err = RunOffTheFiber([&] { return MovePath(fPosixPath.c_str(), bytes.c_str(), replace); });
    if (err == VE_OK && outFile != nullptr) *outFile = new VFile(target, fileSystem);
    return err;
}

VError XMacFile::Rename(const VString& newName, VFile** outFile) const {
    if (outFile != nullptr) *outFile = nullptr;
    VFilePath target = fOwner->GetPath();
    if (!target.SetName(newName)) {
        // A name with ':' was refused and reported; ".." and the like name no file.
        return newName.FindUniChar(u':') > 0 ? VE_FILE_BAD_NAME : MakePosixError(EINVAL);
    }
    VError err = RenamePath(fPosixPath.c_str(), target);
    if (err == VE_OK && outFile != nullptr) *outFile = new VFile(target, fOwner->GetFileSystem());
    return err;
}

}  // namespace nuxo
