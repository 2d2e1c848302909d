// Reading one folder's entries: the filters of one step (kind, hidden names, links) and the
// confinement of the handed-out paths to the folder's file system.
// A followed link hands out its target's real path; inside a file system that path is put back
// below the root's own path, so a root reached through a link keeps its targets inside it.
#include "nuxo/XMacFSObjectIterator.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nuxo/VFile.h"
#include "nuxo/VFileError.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VFileSystem.h"
#include "nuxo/VFolder.h"
#include "nuxo/VLogger.h"
#include "nuxo/VProcess.h"
#include "nuxo/VStream.h"

namespace nuxo {

namespace {

// Bytes as printable ASCII, the others as \xHH, so that a name cannot break a log line.
std::string Printable(const char* bytes) {
    std::string shown;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes); *p != 0; ++p) {
        if (*p >= 0x20 && *p < 0x7F) {
            shown += char(*p);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", *p);
            shown += hex;
        }
    }
    return shown;
}

// Names that are not UTF-8 cannot become a path text without changing: they are left out of
// every listing, and the first one met is noted in the process log as a warning. Before the
// process logger exists nothing is noted, so the notice waits for the first listing that has one.
void NoticeSkippedName(const std::string& folder, const char* name) {
    static std::atomic<bool> sNoticed{false};
    if (sNoticed.load()) return;
    ILogger* logger = VProcess::sInstance == nullptr ? nullptr : VProcess::sInstance->GetLogger();
    if (logger == nullptr || sNoticed.exchange(true)) return;
    std::string text = "file names that are not valid UTF-8 are left out of listings (first: \"" + Printable(name) +
                       "\" in " + Printable(folder.c_str()) + ")";
    logger->LogMessage(EML_Warning, VString(text.c_str()), VString("nuxo"));
}

bool NameBeginsWithDot(const std::string& path) { return XMacFile::PosixNameBeginsWithDot(path.c_str()); }

std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::string();
    std::string result(real);
    ::free(real);
    return result;
}

}  // namespace

XMacFSObjectIterator::XMacFSObjectIterator(const VFolder& folder, uint32_t options)
    : fOptions(options), fFileSystem(folder.GetFileSystem()), fFolderPath(folder.GetImpl().GetPosixPathBytes()) {
    if (fFolderPath.empty()) return;
    if (fFolderPath.back() != '/') fFolderPath += '/';
    if (fFileSystem != nullptr) {
        fRootPath = XMacFile::AllocatePosixPathFromFilePath(fFileSystem->GetRoot());
        if (!fRootPath.empty() && fRootPath.back() != '/') fRootPath += '/';
        if (fOptions & FI_RESOLVE_ALIASES) {
            fRootRealPath = RealPath(fRootPath);
            if (!fRootRealPath.empty() && fRootRealPath.back() != '/') fRootRealPath += '/';
        }
    }
    fDirectory = ::opendir(fFolderPath.c_str());
}

XMacFSObjectIterator::~XMacFSObjectIterator() {
    if (fDirectory != nullptr) ::closedir(fDirectory);
}

bool XMacFSObjectIterator::GetNextPath(VFilePath& outPath, std::string& outPosixPath) {
    if (fDirectory == nullptr) return false;
    for (;;) {
        fCurrentName.clear();
        fCurrentPath.clear();
        errno = 0;
        struct dirent* entry = ::readdir(fDirectory);
        if (entry == nullptr) return false;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        unsigned char type = entry->d_type;
        if (type != DT_UNKNOWN && type != DT_DIR && type != DT_REG && type != DT_LNK) continue;
        if (!DetectUTF8(name, int64_t(std::strlen(name)))) {
            NoticeSkippedName(fFolderPath, name);
            continue;
        }
        std::string path = fFolderPath + name;
        fCurrentName = name;
        struct stat st;
        if (type == DT_UNKNOWN) {
            if (::lstat(path.c_str(), &st) != 0) continue;  // vanished meanwhile
            if (S_ISDIR(st.st_mode)) {
                type = DT_DIR;
            } else if (S_ISREG(st.st_mode)) {
                type = DT_REG;
            } else if (S_ISLNK(st.st_mode)) {
                type = DT_LNK;
            } else {
                continue;
            }
        }
        bool wantHidden = (fOptions & FI_WANT_INVISIBLES) != 0;
        if (!wantHidden && name[0] == '.') continue;
        if (type == DT_LNK && (fOptions & FI_RESOLVE_ALIASES)) {
            std::string target = RealPath(path);
            if (target.empty() || ::stat(target.c_str(), &st) != 0) continue;  // a broken link
            if (!wantHidden && NameBeginsWithDot(target)) continue;
            if (S_ISDIR(st.st_mode)) {
                type = DT_DIR;
            } else if (S_ISREG(st.st_mode)) {
                type = DT_REG;
            } else {
                continue;
            }
            if (fFileSystem != nullptr) {
                // The target counts only inside the root; it is named below the root's own path.
                std::string withSlash = target + "/";
                if (fRootRealPath.empty() || withSlash.compare(0, fRootRealPath.size(), fRootRealPath) != 0) continue;
                target = fRootPath + target.substr(std::min(target.size(), fRootRealPath.size()));
            }
            if (!DetectUTF8(target.data(), int64_t(target.size()))) {
                NoticeSkippedName(fFolderPath, target.c_str());
                continue;
            }
            path = target;
        }
        bool isFolder = type == DT_DIR;
        if (isFolder ? !(fOptions & FI_WANT_FOLDERS) : !(fOptions & FI_WANT_FILES)) continue;
        XMacFile::GetFilePathFromPosixPath(path.c_str(), isFolder, outPath);
        if (!outPath.IsValid()) continue;
        if (fFileSystem != nullptr && !outPath.IsChildOfRawPath(fFileSystem->GetRoot())) continue;
        if (isFolder && (path.empty() || path.back() != '/')) path += '/';
        fCurrentPath = path;
        outPosixPath = path;
        return true;
    }
}

VError XMacFSObjectIterator::GetTime(VTime* outModification, VTime* outCreation, VTime* outAccess) const {
    if (fCurrentPath.empty()) {
        VFilePath path;
        XMacFile::GetFilePathFromPosixPath((fFolderPath + fCurrentName).c_str(), false, path);
        VFileError::Throw(path, VE_FILE_CANNOT_RESOLVE_ALIAS, VE_OK);
        return VE_FILE_NOT_FOUND;
    }
    return XMacFile::GetTimeAttributes(fCurrentPath.c_str(), false, outModification, outCreation, outAccess);
}

XMacFileIterator::XMacFileIterator(const VFolder& folder, uint32_t options)
    : XMacFSObjectIterator(folder, options & ~uint32_t(FI_WANT_FOLDERS)) {}

VFile* XMacFileIterator::Next() {
    VFilePath path;
    std::string posix;
    if (!GetNextPath(path, posix)) return nullptr;
    return new VFile(posix.c_str(), path, GetFileSystem());
}

XMacFolderIterator::XMacFolderIterator(const VFolder& folder, uint32_t options)
    : XMacFSObjectIterator(folder, options & ~uint32_t(FI_WANT_FILES)) {}

VFolder* XMacFolderIterator::Next() {
    VFilePath path;
    std::string posix;
    if (!GetNextPath(path, posix)) return nullptr;
    return new VFolder(posix.c_str(), path, GetFileSystem());
}

}  // namespace nuxo
