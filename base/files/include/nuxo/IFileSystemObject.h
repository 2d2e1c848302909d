// The interfaces through which the system sees files and folders, whatever implements them.
// The defaults here read the object's path through its virtual GetPath. Folder identity compares
// the path texts exactly: on Linux two names that differ in case are two folders.
#pragma once

#include <functional>
#include <vector>

#include "nuxo/FileTypes.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VString.h"

namespace nuxo {

class IFile;
class IFileAttributeAccessor;
class IFolder;
class VFileSystem;
class VJSONValue;
class VTime;

class IFileSystemObject : public IRefCountable {
public:
    virtual VFilePath GetPath() const = 0;
    virtual VFileSystem* GetFileSystem() const = 0;
    // Style 0: the native text; style 1: the POSIX path as the system holds it; others: empty.
    virtual void GetPlatformPath(VString& outPath, FilePathStyle style) const = 0;
    // "/NAME/relative/path" inside a named file system, else the POSIX path.
    virtual VString GetPathWithFileSystem() const = 0;
    virtual bool Exists() const = 0;

    // The last name with its extension, the extension, and whether it is the one given (compared
    // as the current task's language sees text, ignoring case and accents).
    void GetName(VString& outName) const;
    void GetExtension(VString& outExtension) const;
    bool MatchExtension(const VString& extension) const;

protected:
    // The one body of GetPlatformPath for objects that keep their POSIX path as the system named it.
    static void _GetPlatformPath(const VFilePath& path, const char* posixPath, FilePathStyle style,
                                 VString& outPath);
    // The one body of GetPathWithFileSystem, through the virtual path, file system and POSIX path.
    VString _GetPathWithFileSystem() const;
};

class IFile : public IFileSystemObject {
public:
    virtual IFolder* RetainParentFolder(bool restricted = false) const = 0;
    virtual void GetNameWithoutExtension(VString& outName) const;
    // Last modification, creation and last access, each pointer may be null; on failure the times
    // asked for become null.
    virtual VError GetTimeAttributes(VTime* outModification, VTime* outCreation, VTime* outAccess) const = 0;

    // Whole-file content. The buffer becomes exactly the file's size.
    virtual VError GetContent(VMemoryBuffer<>& ioContent) const = 0;
    // Replaces the content, creating the file and its missing folders.
    virtual VError SetContent(const void* data, VSize size) const = 0;
    // Adds at the end, creating the file and its missing folders.
    virtual VError AppendContent(const void* data, VSize size) const = 0;
    virtual VError Delete() const = 0;
    // The file exists, may be written by this user and is not open for writing elsewhere.
    virtual bool IsWritable() const = 0;
    virtual VError GetSize(int64_t* outSize) const = 0;

    // The content as text: a leading byte-order mark names the character set, else charSet is
    // used; line ends are converted to the mode (eCRM_NONE keeps them). The text is empty on failure.
    VError GetContentAsString(VString& outText, CharSet charSet = VTC_UTF_8,
                              ECarriageReturnMode mode = eCRM_NONE) const;
    VError GetContentAsJSON(VJSONValue& outValue, CharSet charSet = VTC_UTF_8) const;
    // Writes the text encoded in charSet, after its byte-order mark when asked (an empty text gets
    // none); a character set without encoder fails with VE_STREAM_NO_TEXT_CONVERTER, writing nothing.
    VError SetContentAsString(const VString& text, CharSet charSet = VTC_UTF_8, ECarriageReturnMode mode = eCRM_NONE,
                              bool withBOM = false) const;
    VError SetContentAsJSON(const VJSONValue& value, CharSet charSet = VTC_UTF_8,
                            ECarriageReturnMode mode = eCRM_NONE, bool withBOM = false) const;
};

class IFolder : public IFileSystemObject {
public:
    virtual IFolder* RetainParentFolder(bool sandboxed = false) const = 0;
    virtual void GetNameWithoutExtension(VString& outName) const;
    virtual IFolder* RetainRelativeFolder(const VString& relativePath, FilePathStyle style,
                                   VFileSystem* fileSystem = nullptr) const = 0;
    virtual IFile* _RetainRelativeIFile(const VString& relativePath, FilePathStyle style) const = 0;
    // Each pointer may be null.
    virtual VError GetTimeAttributes(VTime* outModification, VTime* outCreation, VTime* outAccess) const = 0;
    // Appends the files and the sub-folders to the vectors given (null skips that kind).
    virtual void GetElements(std::vector<VRefPtr<IFile>>* outFiles, std::vector<VRefPtr<IFolder>>* outFolders) const = 0;
    // Calls the callback for each file and then each sub-folder that the options ask for.
    virtual void Iterate(const std::function<bool(IFileAttributeAccessor*)>& callback, uint32_t options) const = 0;

    bool IsSameFolder(const IFolder* other) const;
};

}  // namespace nuxo
