// Zip archives over libzip: the directory is read once into sets of inner paths; items resolve
// relative paths against those sets and read entries under the archive's lock.
#include "czip/VZipArchive.h"

#include <zip.h>

#include <algorithm>

#include "nuxo/VErrorBase.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileIterator.h"
#include "nuxo/VFolder.h"
#include "nuxo/VTime.h"
#include "nuxo/XMacFile.h"

using namespace nuxo;

namespace czip {

namespace {

std::string ToUTF8(const VString& text) {
    std::string bytes;
    XMacFile::StringToPosixBytes(text, bytes);
    return bytes;
}

VString FromUTF8(const std::string& bytes) {
    VString text;
    XMacFile::PosixBytesToString(bytes.data(), VSize(bytes.size()), text);
    return text;
}

// Splits a path at "/", dropping nothing.
std::vector<std::string> Steps(const std::string& path) {
    std::vector<std::string> steps;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        steps.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return steps;
}

// Seconds since 1970 as a time stamp.
void UnixSecondsToTime(int64_t seconds, VTime* outTime) {
    if (outTime == nullptr) return;
    static const int64_t kEpochMs = int64_t(VTime::ComputeJulianDay(1970, 1, 1)) * 86400000LL;
    outTime->FromMilliseconds(kEpochMs + seconds * 1000);
}

class ZipAccessor : public IFileAttributeAccessor {
public:
    ZipAccessor(IFile* file, IFolder* folder, int64_t seconds) : fFile(file), fFolder(folder), fSeconds(seconds) {}
    VError GetTime(VTime* outModification, VTime* outCreation, VTime* outAccess) const override {
        UnixSecondsToTime(fSeconds, outModification);
        UnixSecondsToTime(fSeconds, outCreation);
        UnixSecondsToTime(fSeconds, outAccess);
        return VE_OK;
    }
    IFile* GetFile() const override { return fFile; }
    IFolder* GetFolder() const override { return fFolder; }
    void SetDocument(IFile* file) override {
        fFile = file;
        fFolder = nullptr;
    }
    void SetDocument(IFolder* folder) override {
        fFolder = folder;
        fFile = nullptr;
    }

private:
    IFile* fFile;
    IFolder* fFolder;
    int64_t fSeconds;
};

}  // namespace

// ---- Archive ----

VZipArchive* VZipArchive::Open(const VFile& file, const VString& password) {
    VString posix;
    file.GetPlatformPath(posix, FPS_POSIX);
    std::string path = ToUTF8(posix);
    if (path.empty()) return nullptr;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) return nullptr;
    if (!password.IsEmpty() && zip_set_default_password(archive, ToUTF8(password).c_str()) != 0) {
        zip_discard(archive);
        return nullptr;
    }
    auto* result = new VZipArchive(archive, path);
    result->_Index();
    return result;
}

VZipArchive::VZipArchive(zip_t* archive, const std::string& posixPath) : fZip(archive), fPosixPath(posixPath) {
    fFolders.insert(std::string());
}

VZipArchive::~VZipArchive() {
    if (fZip != nullptr) zip_discard(fZip);
}

void VZipArchive::_Index() {
    zip_int64_t count = zip_get_num_entries(fZip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(fZip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (raw == nullptr || raw[0] == '\0' || raw[0] == '/') continue;
        std::string name(raw);
        bool isFolder = name.back() == '/';
        std::string body = isFolder ? name.substr(0, name.size() - 1) : name;
        std::vector<std::string> steps = Steps(body);
        bool safe = std::none_of(steps.begin(), steps.end(), [](const std::string& s) {
            return s.empty() || s == "." || s == ".." || s.find('\\') != std::string::npos;
        });
        if (!safe) continue;
        // Every folder on the way is a folder of the archive, named or not.
        std::string folder;
        for (size_t s = 0; s + 1 < steps.size(); ++s) {
            folder += steps[s] + "/";
            fFolders.insert(folder);
        }
        if (isFolder) {
            fFolders.insert(name);
        } else if (fFolders.count(name + "/") == 0) {
            fFiles.emplace(name, uint64_t(i));
        }
    }
    // A name used both as a file and as a folder is a folder.
    for (auto it = fFiles.begin(); it != fFiles.end();) {
        it = fFolders.count(it->first + "/") != 0 ? fFiles.erase(it) : std::next(it);
    }
}

VZipFolder* VZipArchive::RetainRootFolder() const { return new VZipFolder(this, std::string()); }

VFilePath VZipArchive::MakeItemPath(const std::string& inner) const {
    return VFilePath(FromUTF8(fPosixPath + "/" + inner), FPS_POSIX);
}

void VZipArchive::GetChildren(const std::string& folder, std::vector<std::string>* outFiles,
                              std::vector<std::string>* outFolders) const {
    // Both sets are ordered by bytes, which for UTF-8 is code point order.
    auto isChild = [&folder](const std::string& path, bool asFolder) {
        if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
        size_t slash = path.find('/', folder.size());
        return asFolder ? slash == path.size() - 1 : slash == std::string::npos;
    };
    if (outFiles != nullptr) {
        for (auto it = fFiles.lower_bound(folder); it != fFiles.end() && it->first.compare(0, folder.size(), folder) == 0; ++it)
            if (isChild(it->first, false)) outFiles->push_back(it->first.substr(folder.size()));
    }
    if (outFolders != nullptr) {
        for (auto it = fFolders.upper_bound(folder); it != fFolders.end() && it->compare(0, folder.size(), folder) == 0; ++it)
            if (isChild(*it, true)) outFolders->push_back(it->substr(folder.size(), it->size() - folder.size() - 1));
    }
}

VError VZipArchive::ReadFile(const std::string& inner, VMemoryBuffer<>& ioContent) const {
    auto found = fFiles.find(inner);
    if (found == fFiles.end()) return VE_FILE_NOT_FOUND;
    std::lock_guard<std::mutex> lock(fLock);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(fZip, found->second, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return VE_STREAM_CANNOT_READ;
    if (!ioContent.SetSize(VSize(stat.size))) return VE_MEMORY_FULL;
    zip_file_t* entry = zip_fopen_index(fZip, found->second, 0);
    if (entry == nullptr) return VE_STREAM_CANNOT_READ;
    zip_int64_t read = stat.size == 0 ? 0 : zip_fread(entry, ioContent.GetDataPtr(), stat.size);
    // A last read past the declared size shows an entry that lies about its size.
    char extra = 0;
    bool longer = zip_fread(entry, &extra, 1) > 0;
    zip_fclose(entry);
    if (read < 0 || zip_uint64_t(read) != stat.size || longer) return VE_STREAM_CANNOT_READ;
    return VE_OK;
}

bool VZipArchive::GetFileInfo(const std::string& inner, int64_t* outSize, int64_t* outModificationSeconds) const {
    auto found = fFiles.find(inner);
    if (found == fFiles.end()) return false;
    std::lock_guard<std::mutex> lock(fLock);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(fZip, found->second, 0, &stat) != 0) return false;
    if (outSize != nullptr) *outSize = (stat.valid & ZIP_STAT_SIZE) ? int64_t(stat.size) : 0;
    if (outModificationSeconds != nullptr) *outModificationSeconds = (stat.valid & ZIP_STAT_MTIME) ? int64_t(stat.mtime) : 0;
    return true;
}

// ---- Items ----

VZipItem::VZipItem(const VZipArchive* archive, const std::string& inner) : fArchive(archive), fInner(inner) {
    fArchive->Retain();
}

VZipItem::~VZipItem() { fArchive->Release(); }

bool VZipItem::_Resolve(const std::string& folder, const VString& relative, bool asFolder, std::string& outInner) {
    std::vector<std::string> path = Steps(folder.empty() ? std::string() : folder.substr(0, folder.size() - 1));
    if (folder.empty()) path.clear();
    for (const std::string& step : Steps(ToUTF8(relative))) {
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            if (path.empty()) return false;
            path.pop_back();
        } else {
            path.push_back(step);
        }
    }
    if (!asFolder && path.empty()) return false;
    outInner.clear();
    for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0) outInner += "/";
        outInner += path[i];
    }
    if (asFolder && !outInner.empty()) outInner += "/";
    return true;
}

bool VZipItem::_ParentInner(std::string& outInner) const {
    if (fInner.empty()) return false;
    std::string body = fInner.back() == '/' ? fInner.substr(0, fInner.size() - 1) : fInner;
    size_t slash = body.rfind('/');
    outInner = slash == std::string::npos ? std::string() : body.substr(0, slash + 1);
    return true;
}

static void ItemPlatformPath(const VFilePath& path, FilePathStyle style, VString& outPath) {
    if (style == FPS_SYSTEM) {
        outPath.FromString(path.GetPath());
    } else if (style == FPS_POSIX) {
        path.GetPosixPath(outPath);
    } else {
        outPath.Clear();
    }
}

void VZipFolder::GetPlatformPath(VString& outPath, FilePathStyle style) const {
    ItemPlatformPath(GetPath(), style, outPath);
}

IFolder* VZipFolder::RetainParentFolder(bool) const {
    std::string parent;
    return _ParentInner(parent) ? new VZipFolder(fArchive, parent) : nullptr;
}

IFolder* VZipFolder::RetainRelativeFolder(const VString& relativePath, FilePathStyle, VFileSystem*) const {
    std::string inner;
    return _Resolve(fInner, relativePath, true, inner) ? new VZipFolder(fArchive, inner) : nullptr;
}

IFile* VZipFolder::_RetainRelativeIFile(const VString& relativePath, FilePathStyle) const {
    std::string inner;
    if (!relativePath.IsEmpty() && relativePath.GetUniChar(relativePath.GetLength()) == u'/') return nullptr;
    return _Resolve(fInner, relativePath, false, inner) ? new VZipFile(fArchive, inner) : nullptr;
}

VError VZipFolder::GetTimeAttributes(VTime* outModification, VTime* outCreation, VTime* outAccess) const {
    // Folders carry no times of their own in an archive: the archive file's stand for them.
    VFile archive(FromUTF8(fArchive->GetArchivePosixPath()), FPS_POSIX);
    return archive.GetTimeAttributes(outModification, outCreation, outAccess);
}

void VZipFolder::GetElements(std::vector<VRefPtr<IFile>>* outFiles, std::vector<VRefPtr<IFolder>>* outFolders) const {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    fArchive->GetChildren(fInner, outFiles != nullptr ? &files : nullptr, outFolders != nullptr ? &folders : nullptr);
    for (const std::string& name : files) outFiles->push_back(VRefPtr<IFile>::Adopt(new VZipFile(fArchive, fInner + name)));
    for (const std::string& name : folders)
        outFolders->push_back(VRefPtr<IFolder>::Adopt(new VZipFolder(fArchive, fInner + name + "/")));
}

void VZipFolder::Iterate(const std::function<bool(IFileAttributeAccessor*)>& callback, uint32_t options) const {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    fArchive->GetChildren(fInner, (options & FI_WANT_FILES) ? &files : nullptr,
                          (options & FI_WANT_FOLDERS) ? &folders : nullptr);
    auto hidden = [options](const std::string& name) { return !(options & FI_WANT_INVISIBLES) && name[0] == '.'; };
    for (const std::string& name : files) {
        if (hidden(name)) continue;
        VRefPtr<VZipFile> file = VRefPtr<VZipFile>::Adopt(new VZipFile(fArchive, fInner + name));
        int64_t seconds = 0;
        fArchive->GetFileInfo(file->GetInnerPath(), nullptr, &seconds);
        ZipAccessor accessor(file.Get(), nullptr, seconds);
        if (!callback(&accessor)) break;
    }
    for (const std::string& name : folders) {
        if (hidden(name)) continue;
        VRefPtr<VZipFolder> folder = VRefPtr<VZipFolder>::Adopt(new VZipFolder(fArchive, fInner + name + "/"));
        ZipAccessor accessor(nullptr, folder.Get(), 0);
        if (!callback(&accessor)) break;
    }
}

void VZipFile::GetPlatformPath(VString& outPath, FilePathStyle style) const { ItemPlatformPath(GetPath(), style, outPath); }

IFolder* VZipFile::RetainParentFolder(bool) const {
    std::string parent;
    return _ParentInner(parent) ? new VZipFolder(fArchive, parent) : nullptr;
}

VError VZipFile::GetTimeAttributes(VTime* outModification, VTime* outCreation, VTime* outAccess) const {
    int64_t seconds = 0;
    if (!fArchive->GetFileInfo(fInner, nullptr, &seconds)) {
        for (VTime* time : {outModification, outCreation, outAccess})
            if (time != nullptr) time->SetNull(true);
        return VE_FILE_NOT_FOUND;
    }
    UnixSecondsToTime(seconds, outModification);
    UnixSecondsToTime(seconds, outCreation);
    UnixSecondsToTime(seconds, outAccess);
    return VE_OK;
}

VError VZipFile::GetContent(VMemoryBuffer<>& ioContent) const { return fArchive->ReadFile(fInner, ioContent); }

VError VZipFile::SetContent(const void*, VSize) const { return VE_FILE_SYSTEM_NOT_WRITABLE; }

VError VZipFile::AppendContent(const void*, VSize) const { return VE_FILE_SYSTEM_NOT_WRITABLE; }

VError VZipFile::Delete() const { return VE_FILE_SYSTEM_NOT_WRITABLE; }

VError VZipFile::GetSize(int64_t* outSize) const {
    return fArchive->GetFileInfo(fInner, outSize, nullptr) ? VE_OK : VE_FILE_NOT_FOUND;
}

}  // namespace czip
