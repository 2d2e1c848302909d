// The platform half of a file object, on Linux: POSIX calls on the file's POSIX path.
// The POSIX path is computed once from the owner's native path and kept as bytes exactly as the
// system names the file (no Unicode normalisation either way), so that a name read from the disk
// opens the same file again. Operations return 0 or a native code ('POSX' with the errno); the
// file object turns native codes into file errors, this layer pushes nothing (except ResolveAlias).
#pragma once

#include <functional>
#include <string>

#include "nuxo/FileTypes.h"
#include "nuxo/VObject.h"

namespace nuxo {

class VFile;
class VFileDesc;
class VFileKind;
class VFilePath;
class VFileSystem;
class VString;
class VTime;

class XMacFile : public VObject {
public:
    XMacFile() = default;
    // Keeps the given POSIX path as it stands instead of computing it from the owner's path.
    explicit XMacFile(const char* posixPath);
    ~XMacFile() override;
    XMacFile(const XMacFile&) = delete;
    XMacFile& operator=(const XMacFile&) = delete;

    // Binds the owner and, unless one was given, computes the POSIX path from its path.
    void Init(VFile* owner);

    const char* GetPosixPathBytes() const { return fPosixPath.c_str(); }
    VError GetPosixPath(VString& outPath) const;
    // Stand-in for the system URL: the file's "file://" URL text, percent-encoded.
    VError CreateCFURL(VString& outURL) const;

    VError Create(uint32_t options) const;
    // Creates the file exclusively (never over an existing one), for its owner only (0600).
    VError CreatePrivate() const;
    VError _Open(FileAccess access, uint32_t options, int* outDescriptor) const;
    VError Open(FileAccess access, uint32_t options, VFileDesc** outDesc) const;
    // A new, empty content that replaces the file whole once committed (VFileDesc::CommitReplacement)
    // and is dropped otherwise. Refused as opening the file for writing would be (a missing file
    // without FO_CreateIfNotFound, a final link without FO_FollowSymLink, no permission, a lock).
    VError OpenReplacement(FileAccess access, uint32_t options, VFileDesc** outDesc) const;
    VError Copy(const VFilePath& destination, VFileSystem* fileSystem, VFile** outFile, uint32_t options) const;
    VError Move(const VFilePath& destination, VFileSystem* fileSystem, VFile** outFile, uint32_t options) const;
    VError Rename(const VString& newName, VFile** outFile) const;
    VError Delete() const;
    VError MoveToTrash() const;
    bool Exists() const;
    VError GetSize(int64_t* outSize) const;
    // Linux files have no resource fork: it is always absent and cannot be opened.
    VError GetResourceForkSize(int64_t* outSize) const;
    bool HasResourceFork() const;
    // File types and creators are not kept on this platform.
    VError GetKind(OsType* outKind) const;
    VError GetCreator(OsType* outCreator) const;
    VError SetKind(OsType kind) const;
    VError SetCreator(OsType creator) const;
    VError SetFinderComment(const VString& comment) const;
    VError GetFinderComment(VString& ioComment) const;
    VError Unlock() const;

    // Attributes, permissions and links (the final symbolic link is not followed unless said).
    VError GetTimeAttributes(VTime* outModification, VTime* outCreation, VTime* outAccess) const;
    VError SetTimeAttributes(const VTime* modification, const VTime* creation, const VTime* access) const;
    VError GetFileAttributes(uint32_t* outAttributes) const;
    VError SetFileAttributes(uint32_t attributes) const;
    VError GetOwner(uint32_t* outUserID, uint32_t* outGroupID) const;  // follows links
    VError GetPermissions(uint16_t* outPermissions) const;
    VError SetPermissions(uint16_t permissions) const;
    bool IsWritableByAll() const;
    VError MakeWritableByAll() const;
    bool IsSymbolicLink() const;
    VError ReadSymbolicLink(VString& outTarget) const;
    VError CreateSymbolicLink(const VFilePath& target, bool absolute) const;
    // Aliases are symbolic links on this platform.
    bool IsAliasFile() const;
    VError ResolveAlias(VFilePath& outTarget) const;
    VError CreateAlias(const VFilePath& target, const VFilePath* relativeTo) const;
    VError RevealInFinder() const;
    VError SetExtensionVisible(bool visible) const;
    VError GetVolumeFreeSpace(int64_t* outFree, int64_t* outTotal, bool availableOnly, const VFileDesc* openFile) const;

    // Paths: text to POSIX bytes and back. Bytes that are not UTF-8 travel as the code units
    // U+DC80 to U+DCFF, so every name the system can hold converts both ways unchanged.
    static std::string AllocatePosixPathFromString(const VString& text);
    static std::string AllocatePosixPathFromFilePath(const VFilePath& path);
    static void PosixBytesToString(const char* bytes, VSize count, VString& outText);
    static void StringToPosixBytes(const VString& text, std::string& outBytes);
    static void GetFilePathFromPosixPath(const char* posixPath, bool isFolder, VFilePath& outPath);
    static bool PosixNameBeginsWithDot(const char* posixPath);
    // Stand-ins for the system's URL objects: a "file://" URL text, percent-encoded.
    static void CreateNSURLFromFilePath(const VFilePath& path, VString& outURL);
    // The path of a file URL; a folder when the URL ends with '/'; cleared for any other URL.
    static void GetFilePathFromNSURL(const VString& url, VFilePath& outPath);
    // Renames without replacing an existing destination.
    static VError RenamePath(const char* source, const VFilePath& destination);

    // File kinds from the system's type declarations; null when the system declares none.
    static VFileKind* CreatePublicFileKind(const VString& identifier);
    static VFileKind* CreatePublicFileKindFromExtension(const VString& extension);
    static VFileKind* CreatePublicFileKindFromOsKind(const VString& osKind);
    static bool IsFileKindConformsTo(const VFileKind& kind, const VFileKind& other);
    // The file's type identifier as the system tells it: a folder's, else its extension's, else
    // "public.data"; a 'POSX' code when the file is not there.
    VError GetUTIString(VString& outIdentifier) const;
    // A public kind by the file's identifier or, failing that, its extension; a private one by the extension.
    VError ConformsTo(const VFileKind& kind, bool* outConforms) const;

    // Native full paths and volumes.
    static bool PosixFullPathToHFS(const char* posixPath, bool resolve, VString& outNative);
    static bool HFSFullPathToPosix(const VString& native, VString& outPosix);
    static VError GetVolumeFreeSpace(const char* posixPath, int64_t* outFree, int64_t* outTotal, bool availableOnly,
                                     const VFileDesc* openFile);

    // The system calls behind the operations, on POSIX paths; the folder layer shares them.
    static VError OpenPath(const char* posixPath, FileAccess access, uint32_t options, int* outDescriptor);
    static VError CopyPath(const char* source, const char* destination, bool replace);
    static VError MovePath(const char* source, const char* destination, bool replace);
    static VError RenamePosixPath(const char* source, const char* destination);
    static VError MovePathToTrash(const char* posixPath);
    // Times in UTC to the millisecond (truncated); each pointer may be null. A time the file system
    // holds outside the years a VTime can hold is left as it was; on failure the times asked for
    // become null. Setting never follows a final link; a null pointer or time changes nothing.
    static VError GetTimeAttributes(const char* posixPath, bool follow, VTime* outModification, VTime* outCreation,
                                    VTime* outAccess);
    static VError SetTimeAttributes(const char* posixPath, const VTime* modification, const VTime* creation,
                                    const VTime* access);
    static VError GetPathAttributes(const char* posixPath, bool follow, uint32_t* outAttributes);
    static VError SetPathAttributes(const char* posixPath, bool follow, uint32_t attributes);
    static VError GetEffectivePermission(const char* posixPath, uint32_t* outPermission);
    static VError UnlockPath(const char* posixPath);
    // Bytes from one descriptor to another (the file system may share blocks); 0 or an errno.
    static int CopyDescriptorContents(int from, int to);
    // Extended attributes follow where both sides keep them; a destination without them is no failure.
    static void CopyExtendedAttributes(int from, int to);
    // Opens the desktop's file viewer on a folder.
    static VError OpenInFileViewer(const char* posixFolder);
    // Long disk work: a cooperative task waits for it on an event, so that the other tasks of its
    // thread keep running, while a thread of its own does the work; anyone else runs it directly.
    static VError RunOffTheFiber(const std::function<VError()>& work);

private:
    VFile* fOwner = nullptr;
    std::string fPosixPath;
    bool fHasPosixPath = false;
};

}  // namespace nuxo
