// Code libraries through the dynamic linker. Libraries are opened RTLD_GLOBAL so that a bundle's
// code is visible to the libraries loaded after it.
#include "nuxo/VLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "nuxo/StStringConverter.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileError.h"
#include "nuxo/VFolder.h"

namespace nuxo {

namespace {

std::string PosixText(const VFilePath& path) {
    VString posix;
    path.GetPosixPath(posix);
    StStringConverter<char> utf8(posix, VTC_UTF_8, eCRM_NONE);
    std::string text(utf8.GetCPointer() != nullptr ? utf8.GetCPointer() : "", utf8.GetSize());
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

VLibrary::~VLibrary() { Unload(); }

bool VLibrary::_ExecutablePath(VFilePath& outPath) const {
    VString name;
    fPath.GetFolderName(name, false);
    outPath = fPath;
    outPath.ToSubFolder(VString("Contents")).ToSubFolder(VString("Linux")).ToSubFile(name.AppendCString(".so"));
    return true;
}

bool VLibrary::Load() {
    StLocker<VCriticalSection> lock(fLock);
    if (fLoaded) return true;
    std::string text = PosixText(fPath);
    struct stat info;
    if (stat(text.c_str(), &info) != 0) return false;
    fIsBundle = S_ISDIR(info.st_mode);
    VFilePath executable = fPath;
    if (fIsBundle) {
        _ExecutablePath(executable);
        text = PosixText(executable);
    } else {
        // Copies often lose the execute bits; the linker wants them.
        mode_t wanted = S_IRUSR | S_IXUSR | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;
        if ((info.st_mode & wanted) != wanted) chmod(text.c_str(), info.st_mode | wanted);
    }
    fHandle = dlopen(text.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (fHandle == nullptr) {
        const char* reason = dlerror();
        VFileError::Throw(fPath, VE_LIBRARY_CANNOT_LOAD, 0,
                          {VFileError::Param("reason", VString(reason != nullptr ? reason : ""))});
        return false;
    }
    fLoaded = true;
    return true;
}

void VLibrary::Unload() {
    StLocker<VCriticalSection> lock(fLock);
    if (!fLoaded) return;
    dlclose(fHandle);
    fHandle = nullptr;
    fLoaded = false;
}

void* VLibrary::GetProcAddress(const VString& name) {
    StLocker<VCriticalSection> lock(fLock);
    if (!fLoaded) return nullptr;
    StStringConverter<char> utf8(name, VTC_UTF_8, eCRM_NONE);
    return dlsym(fHandle, utf8.GetCPointer());
}

bool VLibrary::IsSameFile(const VFilePath& path) const {
    StLocker<VCriticalSection> lock(fLock);
    return fPath.GetPath().EqualToString(path.GetPath(), false);
}

VFile* VLibrary::RetainExecutableFile() {
    StLocker<VCriticalSection> lock(fLock);
    if (!fLoaded || !fIsBundle) return nullptr;
    VFilePath executable;
    _ExecutablePath(executable);
    return new VFile(executable);
}

VFolder* VLibrary::RetainFolder(int32_t kind) {
    StLocker<VCriticalSection> lock(fLock);
    if (!fLoaded || !fIsBundle) return nullptr;
    VFilePath folder = fPath;
    const char* sub = nullptr;
    switch (kind) {
        case kBF_BUNDLE_FOLDER: break;
        case kBF_EXECUTABLE_FOLDER: sub = "Linux"; break;
        case kBF_RESOURCES_FOLDER: sub = "Resources"; break;
        case kBF_PLUGINS_FOLDER: sub = "PlugIns"; break;
        case kBF_PRIVATE_FRAMEWORKS_FOLDER: sub = "Frameworks"; break;
        case kBF_PRIVATE_SUPPORT_FILES_FOLDER: sub = "SharedSupport"; break;
        default: return nullptr;
    }
    if (sub != nullptr) folder.ToSubFolder(VString("Contents")).ToSubFolder(VString(sub));
    struct stat info;
    if (stat(PosixText(folder).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
    return new VFolder(folder);
}

}  // namespace nuxo
