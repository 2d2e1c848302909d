// One code library loaded from disk: a single .so file, or a bundle folder X.<ext> whose code is
// Contents/Linux/X.so. Symbols are looked up by name; a bundle also names its folders.
// Nothing touches the disk before Load; every operation takes the library's recursive lock.
#pragma once

#include "nuxo/IRefCountable.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VObject.h"
#include "nuxo/VSyncObject.h"

namespace nuxo {

class VFile;
class VFolder;
class VResourceFile;

enum BundleFolderKind : int32_t {
    kBF_BUNDLE_FOLDER = 1,
    kBF_EXECUTABLE_FOLDER = 2,
    kBF_RESOURCES_FOLDER = 3,
    kBF_PLUGINS_FOLDER = 5,
    kBF_PRIVATE_FRAMEWORKS_FOLDER = 6,
    kBF_PRIVATE_SUPPORT_FILES_FOLDER = 7,
};

class VLibrary : public VObject, public IRefCountable {
public:
    explicit VLibrary(const VFilePath& path) : fPath(path) {}
    ~VLibrary() override;

    // True when loaded afterwards; a library that cannot be opened leaves a file error 1010 with
    // the dynamic linker's message under "reason".
    bool Load();
    void Unload();
    bool IsLoaded() const { return fLoaded; }
    void* GetProcAddress(const VString& name);
    bool IsSameFile(const VFilePath& path) const;
    const VFilePath& GetPath() const { return fPath; }
    // Null unless loaded from a bundle.
    VFolder* RetainFolder(int32_t kind);
    VFile* RetainExecutableFile();
    // Libraries carry no resource file on this system.
    VResourceFile* RetainResourceFile() { return nullptr; }

private:
    bool _ExecutablePath(VFilePath& outPath) const;

    mutable VCriticalSection fLock;
    VFilePath fPath;
    void* fHandle = nullptr;
    bool fLoaded = false;
    bool fIsBundle = false;
};

}  // namespace nuxo
