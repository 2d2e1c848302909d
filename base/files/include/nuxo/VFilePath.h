// The name of a file or folder: one text in the native style, where ':' separates components, the
// first component is a volume, a folder path ends with ':' and "::" steps to the parent.
// A path is text algebra; only the conversion of a full path to or from POSIX asks the file layer.
// Identity and confinement (IsChildOf, GetRelativePath, ...) compare code units exactly: two names
// that differ in case or accents are different files on Linux.
#pragma once

#include "nuxo/FileTypes.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {

class VFolder;

class VFilePath : public VObject {
public:
    VFilePath() = default;
    VFilePath(const VFilePath& other) = default;
    VFilePath& operator=(const VFilePath& other) = default;
    explicit VFilePath(const VString& fullPath, FilePathStyle style = FPS_SYSTEM, bool flag = false);
    VFilePath(const VFilePath& base, const VString& relativePath, FilePathStyle style = FPS_SYSTEM,
              bool flag = false);
    ~VFilePath() override;

    // Setting. Each returns the new validity.
    bool FromFilePath(const VFilePath& other);
    bool FromFullPath(const VString& fullPath, FilePathStyle style = FPS_SYSTEM, bool flag = false);
    // Native text is joined to the base as it stands. POSIX text is converted first; with the flag
    // false a text that begins with '/' is an absolute path; with the flag true it is always read
    // below the base, which must then be a valid folder path.
    bool FromRelativePath(const VFilePath& base, const VString& relativePath, FilePathStyle style = FPS_SYSTEM,
                          bool flag = false);
    bool FromRelativePath(const VFolder& base, const VString& relativePath, FilePathStyle style = FPS_SYSTEM,
                          bool flag = false);
    void Clear();

    bool IsValid() const { return fIsValid; }
    bool IsEmpty() const { return fPath.IsEmpty(); }

    // Queries.
    const VString& GetPath() const { return fPath; }
    void GetPosixPath(VString& outPath) const;
    bool IsFile() const;
    bool IsFolder() const;
    bool HasParent() const;
    bool GetParent(VFilePath& outParent) const;
    bool GetFolder(VFilePath& outFolder) const;
    void GetFileName(VString& outName, bool withExtension = true) const;
    void GetFolderName(VString& outName, bool withExtension = true) const;
    void GetName(VString& outName) const;
    void GetExtension(VString& outExtension) const;
    // Extensions are names a user types, compared in the current task's language: "TXT" matches
    // "txt" (and accented letters their plain ones) unless diacritical is true.
    bool MatchExtension(const VString& extension, bool diacritical = false) const;
    int32_t GetDepth() const;
    bool IsChildOf(const VFilePath& folder) const;
    bool IsChildOfRawPath(const VFilePath& folder) const;
    bool IsSameOrChildOf(const VFilePath& folder) const;
    bool GetRelativePath(const VFilePath& base, VString& outRelative) const;
    bool GetRelativePosixPath(const VFilePath& base, VString& outRelative) const;

    // Changes.
    VFilePath& ToParent();
    VFilePath& ToFolder();
    VFilePath& ToSubFolder(const VString& name);
    VFilePath& ToSubFile(const VString& name);
    bool SetName(const VString& name);
    bool SetFileName(const VString& name, bool withExtension = true);
    bool SetFolderName(const VString& name, bool withExtension = true);
    void SetFileExtension(const VString& extension);
    void SetFolderExtension(const VString& extension);
    void SetExtension(const VString& extension);
    void RemoveBlanks();

    // Text operations behind the above.
    // Resolves "./" and "../" steps of a POSIX text in place; false when it holds "//".
    static bool ResolveRelativePosix(VString& ioPath);
    // Resolves the "::" steps of a native text in place; false when the result is not a valid path.
    static bool _ResolveRelative(VString& ioPath);
    static void _RemoveBlanks(VString& ioPath);
    static bool _CheckInvalidChars(const VString& path);

private:
    bool _Validate();
    bool _GetRelativePath(const VFilePath& base, VString& outRest) const;

    VString fPath;
    bool fIsValid = false;
};

}  // namespace nuxo
