// The project package: opening a project file or packed project, registering its roots, and
// finding every folder and file of the project by role.
#include "VZqProject.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "TableHelpers.h"
#include "VCodeDescriptors.h"
#include "VFileMethodRepository.h"
#include "VZqDatabase.h"
#include "VMethodPath.h"
#include "VZqCoreApplication.h"
#include "ZqFileExtensions.h"
#include "ZqFolders.h"
#include "czip/CZipComponent.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileError.h"
#include "nuxo/VFileIterator.h"
#include "nuxo/VFileSystemNamespace.h"
#include "nuxo/VFolder.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VProcess.h"
#include "nuxo/VSystem.h"
#include "nuxo/VTime.h"
#include "nuxo/XMacFile.h"

using namespace nuxo;

namespace {

// Lookups of the roots: public file systems, parents searched.
constexpr uint32_t kLookup = FSN_PUBLIC_ONLY | FSN_SEARCH_PARENTS;
// The program's version as four BCD digits, written into new project files.
constexpr int32_t kProgramVersion = 1908;

const VString kMethodExtension(".zqm");

std::string UTF8(const VString& text) {
    std::string bytes;
    XMacFile::StringToPosixBytes(text, bytes);
    return bytes;
}

VString Decimal(int64_t number) {
    VString text;
    text.AppendLong8(number);
    return text;
}

VString Name(const char* name) { return VString(name); }

template <class T>
T* Keep(T* object) {
    if (object != nullptr) object->Retain();
    return object;
}

// The compiled library of a target, as the compiler names it; empty when the target has none.
VString TargetLibraryName(QZC_TargetType target) {
    switch (target) {
        case kTarget_MacX64:
            return VString("libzq-x86-64.dylib");
        case kTarget_MacARM:
            return VString("libzq-arm64.dylib");
        case kTarget_WindowsX64:
            return VString("libzq-x86-64.dll");
        case kTarget_LinuxX64:
            return VString("libzq-x86-64.so");
        default:
            return VString();
    }
}

// The zip component of the running application; without one (tools, tests) the component
// manager's, when the program registered it.
czip::CZipComponent* RetainZipComponent() {
    if (VZqCoreApplication::sSingleton != nullptr) {
        if (CComponent* component = VZqCoreApplication::sSingleton->GetComponent(czip::kZipComponentType)) {
            component->Retain();
            return static_cast<czip::CZipComponent*>(component);
        }
    }
    StErrorContextInstaller quiet(false, true);
    return static_cast<czip::CZipComponent*>(VComponentManager::RetainComponent(czip::kZipComponentType));
}

// The process's file-creation mask, read without changing it (umask() would, for every thread).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

// The relative path's extension replaced by "md": the last "." after the last "/" starts it.
void SetExtensionMarkdown(VString& ioPath) {
    const int32_t slash = ioPath.FindUniChar(u'/', ioPath.GetLength(), true);
    const int32_t dot = ioPath.FindUniChar(u'.', ioPath.GetLength(), true);
    if (dot > 0 && dot > slash) {
        ioPath.Truncate(dot);
    } else {
        ioPath.AppendUniChar(u'.');
    }
    ioPath.AppendString(VString("md"));
}

}  // namespace

// ---- Making a project ----

VZqProject::~VZqProject() = default;

bool VZqProject::EncodeFileName(const VString& name, VString& outName) {
    if (name.IsEmpty()) return false;
    outName = EncodeReservedFileCharacters(name);
    if (outName.GetUniChar(1) == u'.') outName.Replace(VString("%2E"), 1, 1);
    return UTF8(outName).size() <= 255;
}

VFolder* VZqProject::RetainPackageFolderFromStructureFile(const VFile* file) {
    if (file == nullptr) return nullptr;
    if (file->MatchExtension(kZqPackedProjectExtension)) return file->RetainParentFolder();
    if (!file->MatchExtension(kZqProjectExtension)) return nullptr;
    VRefPtr<VFolder> projectFolder = VRefPtr<VFolder>::Adopt(file->RetainParentFolder());
    if (!projectFolder) return nullptr;
    VRefPtr<VFolder> parent = VRefPtr<VFolder>::Adopt(projectFolder->RetainParentFolder());
    if (parent) {
        VString projectFolderName;
        projectFolder->GetName(projectFolderName);
        if (parent->MatchExtension(kZqPackageExtension) || projectFolderName.EqualToString(VString("Project")))
            return parent.Forget();
    }
    return projectFolder.Forget();
}

VZqProject* VZqProject::Create(const VFile* projectFile, VFileSystemNamespace* ns, bool remote) {
    if (projectFile == nullptr || !projectFile->Exists()) return nullptr;
    VZqProject* project = nullptr;
    if (projectFile->MatchExtension(kZqPackedProjectExtension)) {
        VRefPtr<czip::CZipComponent> zip = VRefPtr<czip::CZipComponent>::Adopt(RetainZipComponent());
        if (!zip) return nullptr;
        VRefPtr<czip::VZipArchive> archive = VRefPtr<czip::VZipArchive>::Adopt(zip->OpenArchive(*projectFile, VString()));
        if (!archive) return nullptr;
        VRefPtr<IFolder> root = VRefPtr<IFolder>::Adopt(archive->RetainRootFolder());
        VRefPtr<IFolder> inner = VRefPtr<IFolder>::Adopt(root->RetainRelativeFolder(VString("Project/"), FPS_POSIX));
        if (!inner || !inner->Exists()) return nullptr;
        VRefPtr<IFile> found;
        inner->Iterate(
            [&found](IFileAttributeAccessor* entry) {
                IFile* file = entry->GetFile();
                if (file == nullptr || !file->MatchExtension(kZqProjectExtension)) return true;
                found = VRefPtr<IFile>(file);
                return false;
            },
            FI_WANT_FILES);
        if (!found) return nullptr;
        VRefPtr<VFolder> package = VRefPtr<VFolder>::Adopt(projectFile->RetainParentFolder());
        project = _Create(package.Get(), found.Get(), ns, true);
    } else if (projectFile->MatchExtension(kZqProjectExtension)) {
        VRefPtr<VFolder> package = VRefPtr<VFolder>::Adopt(RetainPackageFolderFromStructureFile(projectFile));
        project = _Create(package.Get(), const_cast<VFile*>(projectFile), ns, false);
    }
    if (project != nullptr && remote) project->fRemote = true;
    return project;
}

VZqProject* VZqProject::Create(const VFolder* folder, const VString& name, VFileSystemNamespace* ns) {
    if (folder == nullptr || !folder->Exists()) return nullptr;
    auto* project = new VZqProject;
    project->fPackageFolder = VRefPtr<VFolder>::Adopt(new VFolder(folder->GetPath()));
    project->fProjectFolder = VRefPtr<IFolder>::Adopt(new VFolder(folder->GetPath()));
    project->fJSON = VRefPtr<VJSONObject>::Adopt(new VJSONObject);
    project->fNamespace = ns != nullptr ? VRefPtr<VFileSystemNamespace>(ns)
                                        : VRefPtr<VFileSystemNamespace>::Adopt(new VFileSystemNamespace);
    project->fProjectName = name;
    project->_RegisterRoots();
    project->_ReadCompatibilityVersion();
    return project;
}

VZqProject* VZqProject::_Create(VFolder* packageFolder, IFile* projectFile, VFileSystemNamespace* ns, bool readOnly) {
    if (packageFolder == nullptr || projectFile == nullptr || !projectFile->Exists()) return nullptr;
    VJSONValue content;
    if (VJSONImporter::ParseFile(projectFile, content, 0) != VE_OK || !content.IsObject()) return nullptr;
    VRefPtr<IFolder> projectFolder = VRefPtr<IFolder>::Adopt(projectFile->RetainParentFolder());
    if (!projectFolder) return nullptr;
    auto* project = new VZqProject;
    project->fPackageFolder = VRefPtr<VFolder>::Adopt(new VFolder(packageFolder->GetPath()));
    // A folder on disk is kept unbound, so relative key values resolve like any path.
    if (auto* onDisk = dynamic_cast<VFolder*>(projectFolder.Get()); onDisk != nullptr) {
        project->fProjectFolder = VRefPtr<IFolder>::Adopt(new VFolder(onDisk->GetPath()));
    } else {
        project->fProjectFolder = projectFolder;
    }
    project->fProjectFile = VRefPtr<IFile>(projectFile);
    project->fJSON = VRefPtr<VJSONObject>::Adopt(content.RetainObject());
    project->fNamespace = ns != nullptr ? VRefPtr<VFileSystemNamespace>(ns)
                                        : VRefPtr<VFileSystemNamespace>::Adopt(new VFileSystemNamespace);
    projectFile->GetNameWithoutExtension(project->fProjectName);
    project->fReadOnly = readOnly;
    project->_RegisterRoots();
    project->_ReadCompatibilityVersion();
    return project;
}

void VZqProject::_RegisterRoots() {
    // Registrations that fail leave the root absent; the project still opens.
    StErrorContextInstaller quiet(false, true);
    if (VRefPtr<VFileSystem>::Adopt(fNamespace->RetainFileSystem(VZqProjectFileSystems::project, 0)).Get() == nullptr)
        fNamespace->RegisterFileSystem(VZqProjectFileSystems::project, fProjectFolder.Get(),
                                       fReadOnly ? 0u : uint32_t(VFileSystem::kWritable));
    if (VRefPtr<VFileSystem>::Adopt(fNamespace->RetainFileSystem(VZqProjectFileSystems::package, 0)).Get() == nullptr)
        fNamespace->RegisterFileSystem(VZqProjectFileSystems::package, fPackageFolder.Get(), VFileSystem::kWritable);
    _MakeFileSystemFolder(VZqProjectFileSystems::resources, VZqProjectKeys::resourcesFolder, fPackageFolder.Get(),
                          Name("Resources"));
    _MakeFileSystemFolder(VZqProjectFileSystems::sources, VZqProjectKeys::sourcesFolder, fProjectFolder.Get(),
                          Name("Sources"));
    _MakeFileSystemFolder(VZqProjectFileSystems::trash, VZqProjectKeys::trashFolder, fProjectFolder.Get(), Name("Trash"));
    _MakeFileSystemFolder(VZqProjectFileSystems::data, VZqProjectKeys::dataFolder, fPackageFolder.Get(), Name("Data"));
    _MakeFileSystemFolder(VZqProjectFileSystems::logs, VZqProjectKeys::logsFolder, fPackageFolder.Get(), Name("Logs"));
}

void VZqProject::_MakeFileSystemFolder(const VString& rootName, const VString& key, IFolder* defaultParent,
                                       const VString& defaultName) {
    if (VRefPtr<VFileSystem>::Adopt(fNamespace->RetainFileSystem(rootName, 0)).Get() != nullptr) return;
    VJSONValue value = fJSON->GetProperty(key);
    VRefPtr<IFolder> folder;
    if (value.IsString()) {
        VString text;
        value.GetString(text);
        if (!text.IsEmpty()) {
            if (text.GetUniChar(1) != u'/') {
                VString prefixed("/");
                prefixed.AppendString(VZqProjectFileSystems::project);
                prefixed.AppendUniChar(u'/');
                prefixed.AppendString(text);
                text = prefixed;
            }
            folder = VRefPtr<IFolder>::Adopt(fNamespace->RetainFolder(text, nullptr, kLookup, false));
        }
    } else if (value.IsUndefined()) {
        folder = VRefPtr<IFolder>::Adopt(defaultParent->RetainRelativeFolder(defaultName, FPS_POSIX));
    }
    if (folder) fNamespace->RegisterFileSystem(rootName, folder.Get(), VFileSystem::kWritable);
}

void VZqProject::_ReadCompatibilityVersion() {
    fCompatibilityVersion = 0x1800;
    VJSONValue value = fJSON->GetProperty(VZqProjectKeys::compatibilityVersion);
    auto bcd = [](int32_t number) {
        return uint16_t(((number / 1000) % 10) << 12 | ((number / 100) % 10) << 8 | ((number / 10) % 10) << 4 |
                        (number % 10));
    };
    if (value.IsString()) {
        VString text;
        value.GetString(text);
        if (text.GetLength() < 4) return;
        int32_t number = 0;
        for (int32_t i = 1; i <= 4; ++i) {
            const UniChar c = text.GetUniChar(i);
            if (c < u'0' || c > u'9') return;
            number = number * 10 + (c - u'0');
        }
        fCompatibilityVersion = bcd(number);
    } else if (value.IsNumber()) {
        const double number = value.GetNumber();
        if (number >= 0 && number <= 9999 && number == double(int32_t(number))) fCompatibilityVersion = bcd(int32_t(number));
    }
}

bool VZqProject::CreateDefaultProjectFolder(const VFile* projectFile, bool withSources) {
    if (projectFile == nullptr || projectFile->Exists()) return false;
    VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(projectFile->RetainParentFolder());
    if (!folder || folder->CreateRecursive(false) != VE_OK) return false;
    bool ok = true;
    VProcess* process = VProcess::Get();
    const OsType resourcesKind = MakeOsType("RSRC");
    VRefPtr<VFile> templateFile;
    if (process != nullptr)
        templateFile = VRefPtr<VFile>::Adopt(process->RetainFile(resourcesKind, VString("default.ZqProject"), 0));
    if (templateFile && templateFile->Exists()) {
        VJSONValue content;
        if (VJSONImporter::ParseFile(templateFile.Get(), content, 0) != VE_OK) {
            ok = false;
        } else if (content.IsObject()) {
            content.SetProperty(VZqProjectKeys::compatibilityVersion, VJSONValue(double(kProgramVersion)));
            VString text;
            VJSONWriter writer(kJSONWriteQuoted | kJSONWriteIndented);
            if (writer.StringifyValue(content, text) != VE_OK || projectFile->SetContentAsString(text) != VE_OK)
                ok = false;
        }
    }
    if (ok && withSources) {
        VRefPtr<VFolder> sources = VRefPtr<VFolder>::Adopt(folder->RetainRelativeFolder(VString("Sources"), FPS_POSIX));
        {
            StErrorContextInstaller quiet(false, true);
            if (sources) {
                sources->Create();
                VRefPtr<VFolder> methods = VRefPtr<VFolder>::Adopt(sources->RetainRelativeFolder(VString("Methods"), FPS_POSIX));
                if (methods) methods->Create();
            }
        }
        VRefPtr<VFile> menus;
        if (process != nullptr)
            menus = VRefPtr<VFile>::Adopt(process->RetainFile(resourcesKind, VString("templateMenus.json"), 0));
        if (menus && menus->Exists() && sources) {
            VFile copy(*sources, VString("menus.json"), FPS_POSIX);
            if (menus->CopyTo(copy, FO_Overwrite) != VE_OK) {
                ok = false;
            } else {
                // Writable by all, as far as the process's file-creation mask allows.
                VString posix;
                copy.GetPlatformPath(posix, FPS_POSIX);
                ::chmod(UTF8(posix).c_str(), 0666 & ~CurrentUmask());
                VTime now;
                VTime::Now(now);
                copy.SetTimeAttributes(&now, &now, &now);
            }
        }
    }
    return ok;
}

// ---- Checks ----

bool VZqProject::CheckFolderAccessible(IFolder** ioFolder, CheckFileAccessibilityMode mode) {
    if (ioFolder == nullptr || *ioFolder == nullptr) return false;
    bool ok = true;
    if (mode == eFAM_MustExist) {
        ok = (*ioFolder)->Exists();
    } else if (mode == eFAM_CreateFolders && !(*ioFolder)->Exists()) {
        auto* onDisk = dynamic_cast<VFolder*>(*ioFolder);
        ok = onDisk != nullptr && onDisk->CreateRecursive(false) == VE_OK;
    }
    if (!ok) {
        (*ioFolder)->Release();
        *ioFolder = nullptr;
    }
    return ok;
}

bool VZqProject::CheckFileAccessible(IFile** ioFile, CheckFileAccessibilityMode mode) {
    if (ioFile == nullptr || *ioFile == nullptr) return false;
    bool ok = true;
    if (mode == eFAM_MustExist) {
        ok = (*ioFile)->Exists();
    } else if (mode == eFAM_CreateFolders && !(*ioFile)->Exists()) {
        IFolder* parent = (*ioFile)->RetainParentFolder();
        ok = CheckFolderAccessible(&parent, eFAM_CreateFolders);
        if (parent != nullptr) parent->Release();
    }
    if (!ok) {
        (*ioFile)->Release();
        *ioFile = nullptr;
    }
    return ok;
}

namespace {

IFolder* Checked(IFolder* folder, CheckFileAccessibilityMode mode) {
    VZqProject::CheckFolderAccessible(&folder, mode);
    return folder;
}

IFile* Checked(IFile* file, CheckFileAccessibilityMode mode) {
    VZqProject::CheckFileAccessible(&file, mode);
    return file;
}

}  // namespace

// ---- Properties ----

bool VZqProject::ShouldSaveCodeWithTextTokens() const {
    VJSONValue value = fJSON->GetProperty(VZqProjectKeys::tokenizedText);
    return !value.IsBool() || value.GetBool();
}

bool VZqProject::ContainsCompiledCodeForTarget(QZC_TargetType target) const {
    if (target == kTarget_Interpreted) {
        VRefPtr<IFile> resource =
            VRefPtr<IFile>::Adopt(RetainCompiledCodeFile(MakeOsType("IX64"), 0, eFAM_MustExist));
        return resource.Get() != nullptr;
    }
    const VString library = TargetLibraryName(target);
    if (library.IsEmpty()) return false;
    VRefPtr<IFolder> libraries = VRefPtr<IFolder>::Adopt(RetainLibrariesFolder(eFAM_MustExist));
    if (!libraries) return false;
    VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(libraries->_RetainRelativeIFile(library, FPS_POSIX));
    return file && file->Exists();
}

int32_t VZqProject::GetCompiledMode() const {
    VRefPtr<IFile> map = VRefPtr<IFile>::Adopt(RetainCompiledMapFile(eFAM_MustExist));
    VRefPtr<IFolder> methods = VRefPtr<IFolder>::Adopt(RetainMethodsFolder(eFAM_MustExist));
    if (map && (ContainsCompiledCodeForTarget(kTarget_Native) || ContainsCompiledCodeForTarget(kTarget_Interpreted)))
        return methods ? eCompiledMode_CompiledWithSources : eCompiledMode_CompiledOnly;
    if (fReadOnly) return methods ? eCompiledMode_Interpreted : eCompiledMode_Neither;
    return eCompiledMode_Interpreted;
}

// ---- Resolving keys ----

bool VZqProject::_IsKeyAbsent(const VString& key) const { return fJSON->GetProperty(key).IsUndefined(); }

IFileSystemObject* VZqProject::_ResolveKey(const VString& key, bool asFolder) const {
    VJSONValue value = fJSON->GetProperty(key);
    if (!value.IsString()) return nullptr;
    VString text;
    value.GetString(text);
    if (text.IsEmpty()) return nullptr;
    IFileSystemObject* item = asFolder ? static_cast<IFileSystemObject*>(
                                             fNamespace->RetainFolder(text, fProjectFolder.Get(), kLookup, false))
                                       : static_cast<IFileSystemObject*>(
                                             fNamespace->RetainFile(text, fProjectFolder.Get(), kLookup, false));
    // A packed project reaches nothing beyond its package folder (the archive lies in it).
    if (item != nullptr && fReadOnly && !item->GetPath().IsSameOrChildOf(fPackageFolder->GetPath())) {
        item->Release();
        return nullptr;
    }
    return item;
}

IFile* VZqProject::RetainFileProperty(const VString& key, CheckFileAccessibilityMode mode) const {
    return Checked(static_cast<IFile*>(_ResolveKey(key, false)), mode);
}

IFolder* VZqProject::RetainFolderProperty(const VString& key, CheckFileAccessibilityMode mode) const {
    return Checked(static_cast<IFolder*>(_ResolveKey(key, true)), mode);
}

IFile* VZqProject::RetainFileProperty(const VString& key, const VString& rootName, const VString& defaultName,
                                      CheckFileAccessibilityMode mode) const {
    IFile* file = static_cast<IFile*>(_ResolveKey(key, false));
    if (file == nullptr && _IsKeyAbsent(key)) {
        VRefPtr<IFolder> root = VRefPtr<IFolder>::Adopt(_RetainRoot(rootName));
        if (root) file = root->_RetainRelativeIFile(defaultName, FPS_POSIX);
    }
    return Checked(file, mode);
}

IFolder* VZqProject::RetainFolderProperty(const VString& key, const VString& rootName, const VString& defaultName,
                                          CheckFileAccessibilityMode mode) const {
    IFolder* folder = static_cast<IFolder*>(_ResolveKey(key, true));
    if (folder == nullptr && _IsKeyAbsent(key)) {
        VRefPtr<IFolder> root = VRefPtr<IFolder>::Adopt(_RetainRoot(rootName));
        if (root) folder = root->RetainRelativeFolder(defaultName, FPS_POSIX);
    }
    return Checked(folder, mode);
}

IFolder* VZqProject::_RetainRoot(const VString& rootName) const {
    VString path("/");
    path.AppendString(rootName);
    path.AppendUniChar(u'/');
    return fNamespace->RetainFolder(path, nullptr, kLookup, false);
}

IFolder* VZqProject::_RetainRootFolder(const VString& rootName, CheckFileAccessibilityMode mode) const {
    return Checked(_RetainRoot(rootName), mode);
}

IFile* VZqProject::_RetainFileIn(IFolder* folder, const VString& name, CheckFileAccessibilityMode mode) const {
    if (folder == nullptr) return nullptr;
    return Checked(folder->_RetainRelativeIFile(name, FPS_POSIX), mode);
}

IFolder* VZqProject::_RetainFolderIn(IFolder* folder, const VString& name, CheckFileAccessibilityMode mode) const {
    if (folder == nullptr) return nullptr;
    return Checked(folder->RetainRelativeFolder(name, FPS_POSIX), mode);
}

IFile* VZqProject::_RetainCodeFile(IFolder* folder, const VString& name, CheckFileAccessibilityMode mode) const {
    VString fileName;
    if (folder == nullptr || !EncodeFileName(name, fileName)) return nullptr;
    fileName.AppendString(kMethodExtension);
    // The system takes no file name over 255 bytes, extension included.
    if (UTF8(fileName).size() > 255) return nullptr;
    return _RetainFileIn(folder, fileName, mode);
}

// ---- Roots and folders ----

IFolder* VZqProject::RetainSourcesFolder(CheckFileAccessibilityMode mode) const {
    return _RetainRootFolder(VZqProjectFileSystems::sources, mode);
}
IFolder* VZqProject::RetainTrashFolder(CheckFileAccessibilityMode mode) const {
    return _RetainRootFolder(VZqProjectFileSystems::trash, mode);
}
IFolder* VZqProject::RetainResourcesFolder(CheckFileAccessibilityMode mode) const {
    return _RetainRootFolder(VZqProjectFileSystems::resources, mode);
}
IFolder* VZqProject::RetainDefaultDataFolder(CheckFileAccessibilityMode mode) const {
    return _RetainRootFolder(VZqProjectFileSystems::data, mode);
}
IFolder* VZqProject::RetainLogsFolder(CheckFileAccessibilityMode mode) const {
    return _RetainRootFolder(VZqProjectFileSystems::logs, mode);
}
IFolder* VZqProject::RetainMethodsFolder(CheckFileAccessibilityMode mode) const {
    return RetainFolderProperty(VZqProjectKeys::methodsFolder, VZqProjectFileSystems::sources, Name("Methods"), mode);
}
IFolder* VZqProject::RetainTrashedMethodsFolder(CheckFileAccessibilityMode mode) const {
    return RetainFolderProperty(VZqProjectKeys::methodsFolder, VZqProjectFileSystems::trash, Name("Methods"), mode);
}
IFolder* VZqProject::RetainClassesFolder(CheckFileAccessibilityMode mode) const {
    return RetainFolderProperty(VZqProjectKeys::classesFolder, VZqProjectFileSystems::sources, Name("Classes"), mode);
}
IFolder* VZqProject::RetainTrashedClassesFolder(CheckFileAccessibilityMode mode) const {
    return RetainFolderProperty(VZqProjectKeys::classesFolder, VZqProjectFileSystems::trash, Name("Classes"), mode);
}
IFolder* VZqProject::RetainDatabaseMethodsFolder(CheckFileAccessibilityMode mode) const {
    return RetainFolderProperty(VZqProjectKeys::databaseMethodsFolder, VZqProjectFileSystems::sources,
                                Name("DatabaseMethods"), mode);
}
IFolder* VZqProject::RetainTriggersFolder(CheckFileAccessibilityMode mode) const {
    return RetainFolderProperty(VZqProjectKeys::triggersFolder, VZqProjectFileSystems::sources, Name("Triggers"), mode);
}

IFolder* VZqProject::RetainFormsFolder(int32_t tableNo, CheckFileAccessibilityMode mode, bool inTrash) const {
    const VString& root = inTrash ? VZqProjectFileSystems::trash : VZqProjectFileSystems::sources;
    if (tableNo <= 0) return RetainFolderProperty(VZqProjectKeys::formsFolder, root, Name("Forms"), mode);
    VRefPtr<IFolder> tableForms =
        VRefPtr<IFolder>::Adopt(RetainFolderProperty(VZqProjectKeys::tableFormsFolder, root, Name("TableForms"), eFAM_None));
    return _RetainFolderIn(tableForms.Get(), Decimal(tableNo), mode);
}

IFolder* VZqProject::RetainFormFolder(int32_t tableNo, const VString& formName, CheckFileAccessibilityMode mode,
                                      bool inTrash) const {
    VString folderName;
    if (!EncodeFileName(formName, folderName)) return nullptr;
    VRefPtr<IFolder> forms = VRefPtr<IFolder>::Adopt(RetainFormsFolder(tableNo, mode, inTrash));
    return _RetainFolderIn(forms.Get(), folderName, mode);
}

IFolder* VZqProject::RetainLibrariesFolder(CheckFileAccessibilityMode mode) const {
    return RetainFolderProperty(VZqProjectKeys::librariesFolder, VZqProjectFileSystems::package, Name("Libraries"), mode);
}
IFolder* VZqProject::RetainImagesFolder(CheckFileAccessibilityMode mode) const {
    return RetainFolderProperty(VZqProjectKeys::imagesFolder, VZqProjectFileSystems::resources, Name("Images"), mode);
}
IFolder* VZqProject::RetainDocumentationFolder(CheckFileAccessibilityMode mode) const {
    return RetainFolderProperty(VZqProjectKeys::documentationFolder, VZqProjectFileSystems::package,
                                Name("Documentation"), mode);
}

IFolder* VZqProject::RetainDerivedDataFolder(bool remoteAware, CheckFileAccessibilityMode mode) const {
    if (fRemote && !fReadOnly && remoteAware) {
        VRefPtr<VFolder> product =
            VRefPtr<VFolder>::Adopt(RetainZqFolder(eFolder_UserSupport, mode != eFAM_MustExist, nullptr));
        if (!product) return nullptr;
        VString relative(fProjectName);
        relative.AppendString(VString("/DerivedDataRemote"));
        return _RetainFolderIn(product.Get(), relative, mode);
    }
    return RetainFolderProperty(VZqProjectKeys::derivedDataFolder, VZqProjectFileSystems::project, Name("DerivedData"),
                                mode);
}

IFolder* VZqProject::RetainCompiledCodeFolder(CheckFileAccessibilityMode mode) const {
    VRefPtr<IFolder> derived = VRefPtr<IFolder>::Adopt(RetainDerivedDataFolder(false, mode));
    return _RetainFolderIn(derived.Get(), Name("CompiledCode"), mode);
}

IFolder* VZqProject::RetainUserPreferencesFolder(CheckFileAccessibilityMode mode) const {
    VString login;
    VSystem::GetLoginUserName(login);
    if (fReadOnly || fRemote) {
        VRefPtr<VFolder> product =
            VRefPtr<VFolder>::Adopt(RetainZqFolder(eFolder_UserSupport, mode != eFAM_MustExist, nullptr));
        if (!product) return nullptr;
        VString relative(fProjectName);
        relative.AppendString(VString("/userPreferences"));
        return _RetainFolderIn(product.Get(), relative, mode);
    }
    VJSONValue value = fJSON->GetProperty(VZqProjectKeys::userPreferencesFolder);
    IFolder* folder = nullptr;
    if (value.IsString()) {
        VString text;
        value.GetString(text);
        text.AppendString(login);
        folder = fNamespace->RetainFolder(text, fPackageFolder.Get(), kLookup, false);
    } else if (value.IsUndefined()) {
        VString name("userPreferences.");
        name.AppendString(login);
        folder = fPackageFolder->RetainRelativeFolder(name, FPS_POSIX);
    }
    return Checked(folder, mode);
}

IFolder* VZqProject::RetainCompilerIntermediateFilesFolder(CheckFileAccessibilityMode mode) const {
    VRefPtr<IFolder> preferences = VRefPtr<IFolder>::Adopt(RetainUserPreferencesFolder(mode));
    return _RetainFolderIn(preferences.Get(), Name("CompilerIntermediateFiles"), mode);
}

IFolder* VZqProject::RetainClangSourcesFolder(CheckFileAccessibilityMode mode) const {
    VRefPtr<IFolder> work = VRefPtr<IFolder>::Adopt(RetainCompilerIntermediateFilesFolder(mode));
    return _RetainFolderIn(work.Get(), Name("cpp"), mode);
}

IFolder* VZqProject::RetainClangObjectsFolder(CheckFileAccessibilityMode mode, const VString& name) const {
    VRefPtr<IFolder> work = VRefPtr<IFolder>::Adopt(RetainCompilerIntermediateFilesFolder(mode));
    return _RetainFolderIn(work.Get(), name, mode);
}

// ---- Files ----

IFile* VZqProject::RetainFoldersDefinitionFile(CheckFileAccessibilityMode mode) const {
    return RetainFileProperty(VZqProjectKeys::foldersDefinitionFile, VZqProjectFileSystems::sources, Name("folders.json"),
                              mode);
}
IFile* VZqProject::RetainSettingsFile(CheckFileAccessibilityMode mode) const {
    return RetainFileProperty(VZqProjectKeys::settingsFile, VZqProjectFileSystems::sources,
                              Name("settings.ZqSettings"), mode);
}
IFile* VZqProject::RetainCatalogFile(CheckFileAccessibilityMode mode) const {
    return RetainFileProperty(VZqProjectKeys::structureDefinitionFile, VZqProjectFileSystems::sources,
                              Name("catalog.ZqCatalog"), mode);
}
IFile* VZqProject::RetainListsFile(CheckFileAccessibilityMode mode) const {
    return RetainFileProperty(VZqProjectKeys::listsFile, VZqProjectFileSystems::sources, Name("lists.json"), mode);
}
IFile* VZqProject::RetainFiltersFile(CheckFileAccessibilityMode mode) const {
    return RetainFileProperty(VZqProjectKeys::filtersFile, VZqProjectFileSystems::sources, Name("filters.json"), mode);
}
IFile* VZqProject::RetainTipsFile(CheckFileAccessibilityMode mode) const {
    return RetainFileProperty(VZqProjectKeys::tipsFile, VZqProjectFileSystems::sources, Name("tips.json"), mode);
}
IFile* VZqProject::RetainMenusFile(CheckFileAccessibilityMode mode) const {
    return RetainFileProperty(VZqProjectKeys::menusFile, VZqProjectFileSystems::sources, Name("menus.json"), mode);
}
IFile* VZqProject::RetainFormMacroFile(CheckFileAccessibilityMode mode) const {
    return RetainFileProperty(VZqProjectKeys::formMacrosFile, VZqProjectFileSystems::sources, Name("formMacros.json"),
                              mode);
}

IFile* VZqProject::RetainStyleSheetsFile(int32_t machine, CheckFileAccessibilityMode mode) const {
    VRefPtr<IFolder> sources = VRefPtr<IFolder>::Adopt(RetainSourcesFolder(mode));
    const char* name = machine == eMachine_Windows ? "styleSheets_windows.css"
                       : machine == eMachine_Mac   ? "styleSheets_mac.css"
                                                   : "styleSheets.css";
    return _RetainFileIn(sources.Get(), Name(name), mode);
}

IFolder* VZqProject::_RetainSettingsFolder(const VString& rootName, CheckFileAccessibilityMode mode) const {
    return RetainFolderProperty(VZqProjectKeys::settingsFolder, rootName, Name("Settings"), mode);
}

IFile* VZqProject::RetainBuildSettingsFile(CheckFileAccessibilityMode mode) const {
    VRefPtr<IFolder> settings = VRefPtr<IFolder>::Adopt(_RetainSettingsFolder(VZqProjectFileSystems::package, mode));
    return _RetainFileIn(settings.Get(), Name("buildApp.ZqSettings"), mode);
}

IFile* VZqProject::RetainDirectoryFile(bool create, bool* outAtPackageLevel) const {
    const VString directory("directory.json");
    bool atPackage = false;
    VRefPtr<IFile> result;
    VRefPtr<IFolder> dataSettings = VRefPtr<IFolder>::Adopt(_RetainSettingsFolder(VZqProjectFileSystems::data, eFAM_MustExist));
    if (dataSettings) {
        result = VRefPtr<IFile>::Adopt(dataSettings->_RetainRelativeIFile(directory, FPS_POSIX));
        if (result && !result->Exists()) {
            VRefPtr<IFolder> packageSettings =
                VRefPtr<IFolder>::Adopt(_RetainSettingsFolder(VZqProjectFileSystems::package, eFAM_MustExist));
            VRefPtr<IFile> packageFile;
            if (packageSettings) packageFile = VRefPtr<IFile>::Adopt(packageSettings->_RetainRelativeIFile(directory, FPS_POSIX));
            if (packageFile && packageFile->Exists()) {
                result = packageFile;
                atPackage = true;
            }
        }
    } else {
        VRefPtr<IFolder> packageSettings = VRefPtr<IFolder>::Adopt(
            _RetainSettingsFolder(VZqProjectFileSystems::package, create ? eFAM_CreateFolders : eFAM_MustExist));
        if (packageSettings) {
            result = VRefPtr<IFile>::Adopt(packageSettings->_RetainRelativeIFile(directory, FPS_POSIX));
            atPackage = result.Get() != nullptr;
        }
    }
    if (create && result && !result->Exists()) {
        // An empty file; a failure leaves the caller a file that does not exist yet.
        StErrorContextInstaller quiet(false, true);
        result->SetContent("", 0);
    }
    if (outAtPackageLevel != nullptr) *outAtPackageLevel = atPackage;
    return result.Forget();
}

IFile* VZqProject::RetainDefaultDataFile(CheckFileAccessibilityMode mode) const {
    VRefPtr<IFolder> data = VRefPtr<IFolder>::Adopt(_RetainRoot(VZqProjectFileSystems::data));
    return _RetainFileIn(data.Get(), Name("data.ZqD"), mode);
}

IFile* VZqProject::RetainMethodAttributesFile(CheckFileAccessibilityMode mode) const {
    VRefPtr<IFolder> derived = VRefPtr<IFolder>::Adopt(RetainDerivedDataFolder(true, mode));
    return _RetainFileIn(derived.Get(), Name("methodAttributes.json"), mode);
}

IFile* VZqProject::RetainFormAttributesFile(int32_t tableNo, CheckFileAccessibilityMode mode) const {
    VRefPtr<IFolder> derived = VRefPtr<IFolder>::Adopt(RetainDerivedDataFolder(true, mode));
    if (!derived) return nullptr;
    VString name;
    if (tableNo > 0) {
        name = Decimal(tableNo);
        name.AppendUniChar(u'/');
    }
    name.AppendString(VString("formAttributes.json"));
    return _RetainFileIn(derived.Get(), name, mode);
}

IFile* VZqProject::RetainWebServicesProtosFile(CheckFileAccessibilityMode mode) const {
    VRefPtr<IFolder> derived = VRefPtr<IFolder>::Adopt(RetainDerivedDataFolder(false, mode));
    return _RetainFileIn(derived.Get(), Name("webservices.json"), mode);
}

IFile* VZqProject::RetainCompiledCodeFile(uint32_t type, int32_t number, CheckFileAccessibilityMode mode) const {
    VRefPtr<IFolder> compiled = VRefPtr<IFolder>::Adopt(RetainCompiledCodeFolder(mode));
    if (!compiled) return nullptr;
    VString name;
    for (int shift = 24; shift >= 0; shift -= 8) name.AppendUniChar(UniChar((type >> shift) & 0xFF));
    name.AppendUniChar(u' ');
    name.AppendLong(number);
    VString encoded;
    if (!EncodeFileName(name, encoded)) return nullptr;
    return _RetainFileIn(compiled.Get(), encoded, mode);
}

IFile* VZqProject::RetainCompiledMapFile(CheckFileAccessibilityMode mode) const {
    VRefPtr<IFolder> compiled = VRefPtr<IFolder>::Adopt(RetainCompiledCodeFolder(mode));
    return _RetainFileIn(compiled.Get(), Name("map.json"), mode);
}

IFile* VZqProject::RetainCompiledClassDefinitionsFile(CheckFileAccessibilityMode mode) const {
    VRefPtr<IFolder> compiled = VRefPtr<IFolder>::Adopt(RetainCompiledCodeFolder(mode));
    return _RetainFileIn(compiled.Get(), Name("classes.json"), mode);
}

IFile* VZqProject::_RetainUserPreferencesItem(const char* name, CheckFileAccessibilityMode mode) const {
    VRefPtr<IFolder> preferences = VRefPtr<IFolder>::Adopt(RetainUserPreferencesFolder(mode));
    return _RetainFileIn(preferences.Get(), Name(name), mode);
}

IFile* VZqProject::RetainUserPreferencesFile(CheckFileAccessibilityMode mode) const {
    return _RetainUserPreferencesItem("preferences.ZqPreferences", mode);
}

IFile* VZqProject::RetainFormWindowPositionsFile() const {
    VRefPtr<IFolder> preferences = VRefPtr<IFolder>::Adopt(RetainUserPreferencesFolder(eFAM_CreateFolders));
    return _RetainFileIn(preferences.Get(), Name("formWindowPositions.json"), eFAM_None);
}
IFile* VZqProject::RetainMethodPreferencesFile() const {
    VRefPtr<IFolder> preferences = VRefPtr<IFolder>::Adopt(RetainUserPreferencesFolder(eFAM_CreateFolders));
    return _RetainFileIn(preferences.Get(), Name("methodPreferences.json"), eFAM_None);
}
IFile* VZqProject::RetainMethodWindowPositionsFile() const {
    VRefPtr<IFolder> preferences = VRefPtr<IFolder>::Adopt(RetainUserPreferencesFolder(eFAM_CreateFolders));
    return _RetainFileIn(preferences.Get(), Name("methodWindowPositions.json"), eFAM_None);
}
IFile* VZqProject::RetainDebuggerWatchesFile(CheckFileAccessibilityMode mode) const {
    return _RetainUserPreferencesItem("debuggerWatches.json", mode);
}
IFile* VZqProject::RetainRemoteDebuggerWatchesFile(CheckFileAccessibilityMode mode) const {
    return _RetainUserPreferencesItem("remoteDebuggerWatches.json", mode);
}
IFile* VZqProject::RetainBreakpointsFile(CheckFileAccessibilityMode mode) const {
    return _RetainUserPreferencesItem("breakpoints.json", mode);
}
IFile* VZqProject::RetainCatchesFile(CheckFileAccessibilityMode mode) const {
    return _RetainUserPreferencesItem("debuggerCatches.json", mode);
}
IFile* VZqProject::RetainRecentTablesFile(CheckFileAccessibilityMode mode) const {
    return _RetainUserPreferencesItem("recentTables.json", mode);
}

// ---- Code files ----

IFile* VZqProject::RetainFileFromProjectMethodName(const VString& name, CheckFileAccessibilityMode mode,
                                                   bool inTrash) const {
    VRefPtr<IFolder> folder = VRefPtr<IFolder>::Adopt(inTrash ? RetainTrashedMethodsFolder(mode) : RetainMethodsFolder(mode));
    return _RetainCodeFile(folder.Get(), name, mode);
}

IFile* VZqProject::RetainClassFile(const VString& name, CheckFileAccessibilityMode mode, bool inTrash) const {
    VRefPtr<IFolder> folder = VRefPtr<IFolder>::Adopt(inTrash ? RetainTrashedClassesFolder(mode) : RetainClassesFolder(mode));
    return _RetainCodeFile(folder.Get(), name, mode);
}

IFile* VZqProject::RetainFileFromDatabaseMethodIndex(int16_t index, CheckFileAccessibilityMode mode) const {
    VString name;
    if (!VMethodPath::GetDatabaseMethodPathName(index, name)) return nullptr;
    VRefPtr<IFolder> folder = VRefPtr<IFolder>::Adopt(RetainDatabaseMethodsFolder(mode));
    return _RetainCodeFile(folder.Get(), name, mode);
}

IFile* VZqProject::RetainTriggerMethodFile(int32_t tableNo, CheckFileAccessibilityMode mode) const {
    if (tableNo <= 0) return nullptr;
    VRefPtr<IFolder> folder = VRefPtr<IFolder>::Adopt(RetainTriggersFolder(mode));
    VString name("table_");
    name.AppendLong(tableNo);
    return _RetainCodeFile(folder.Get(), name, mode);
}

IFile* VZqProject::RetainFormFile(int32_t tableNo, const VString& formName, CheckFileAccessibilityMode mode,
                                  bool inTrash) const {
    VRefPtr<IFolder> form = VRefPtr<IFolder>::Adopt(RetainFormFolder(tableNo, formName, eFAM_None, inTrash));
    return _RetainFileIn(form.Get(), Name("form.ZqForm"), mode);
}

IFile* VZqProject::RetainFileForNewFormMethod(int32_t tableNo, const VString& formName, VString* outFileName) const {
    VRefPtr<IFolder> form = VRefPtr<IFolder>::Adopt(RetainFormFolder(tableNo, formName, eFAM_CreateFolders, false));
    if (!form) return nullptr;
    const VString name("method.zqm");
    if (outFileName != nullptr) *outFileName = name;
    return _RetainFileIn(form.Get(), name, eFAM_None);
}

VString VZqProject::GetFormObjectMethodFileName(const VString& objectName) {
    VString encoded;
    if (!EncodeFileName(objectName, encoded)) return VString();
    VString name("ObjectMethods/");
    name.AppendString(encoded);
    name.AppendString(kMethodExtension);
    return name;
}

IFile* VZqProject::RetainMarkdownComment(int32_t tableNo, const VString& formName,
                                         CheckFileAccessibilityMode mode) const {
    VRefPtr<IFile> form = VRefPtr<IFile>::Adopt(RetainFormFile(tableNo, formName, eFAM_None, false));
    VRefPtr<IFolder> sources = VRefPtr<IFolder>::Adopt(RetainSourcesFolder(mode));
    VString relative;
    if (!form || !sources || !form->GetPath().GetRelativePosixPath(sources->GetPath(), relative)) return nullptr;
    SetExtensionMarkdown(relative);
    VRefPtr<IFolder> documentation = VRefPtr<IFolder>::Adopt(RetainDocumentationFolder(mode));
    return _RetainFileIn(documentation.Get(), relative, mode);
}

IFile* VZqProject::RetainMarkdownComment(const VCodeDescriptor* unit, CheckFileAccessibilityMode mode) const {
    if (unit == nullptr) return nullptr;
    VZqDatabase* database = GetCodeDescDatabase(*unit);
    VFileMethodRepository* methods = database != nullptr ? database->GetFileMethodRepository() : nullptr;
    VRefPtr<IFile> file;
    if (methods != nullptr) file = VRefPtr<IFile>::Adopt(methods->RetainMethodFile(unit->GetMethodID()));
    const bool known = bool(file);
    if (!known) {
        VMethodPath path;
        unit->GetMethodPath(path);
        int16_t index = 0;
        switch (path.GetKind()) {
            case eMethodPath_ProjectMethod:
                file = VRefPtr<IFile>::Adopt(RetainFileFromProjectMethodName(path.GetName(), mode, false));
                break;
            case eMethodPath_DatabaseMethod:
                if (VMethodPath::GetDatabaseMethodIndexFromPathName(path.GetName(), index))
                    file = VRefPtr<IFile>::Adopt(RetainFileFromDatabaseMethodIndex(index, eFAM_None));
                break;
            case eMethodPath_Trigger:
                file = VRefPtr<IFile>::Adopt(RetainTriggerMethodFile(unit->GetAssociatedTable(), eFAM_None));
                break;
            default:
                break;
        }
    }
    VRefPtr<IFolder> sources = VRefPtr<IFolder>::Adopt(RetainSourcesFolder(eFAM_None));
    VString relative;
    if (!file || !sources || !file->GetPath().GetRelativePosixPath(sources->GetPath(), relative)) return nullptr;
    SetExtensionMarkdown(relative);
    VRefPtr<IFolder> documentation = VRefPtr<IFolder>::Adopt(RetainDocumentationFolder(eFAM_None));
    return _RetainFileIn(documentation.Get(), relative, known ? mode : eFAM_None);
}

// ---- By table proxy ----

namespace {
int32_t NumberOf(const VDBZqTableProxy* table) { return table != nullptr ? GetTableNo(table) : 0; }
}  // namespace

IFolder* VZqProject::RetainFormsFolder(const VDBZqTableProxy* table, CheckFileAccessibilityMode mode, bool inTrash) const {
    return RetainFormsFolder(NumberOf(table), mode, inTrash);
}
IFolder* VZqProject::RetainFormFolder(const VDBZqTableProxy* table, const VString& formName,
                                      CheckFileAccessibilityMode mode, bool inTrash) const {
    return RetainFormFolder(NumberOf(table), formName, mode, inTrash);
}
IFile* VZqProject::RetainFormAttributesFile(const VDBZqTableProxy* table, CheckFileAccessibilityMode mode) const {
    return RetainFormAttributesFile(NumberOf(table), mode);
}
IFile* VZqProject::RetainTriggerMethodFile(const VDBZqTableProxy* table, CheckFileAccessibilityMode mode) const {
    return RetainTriggerMethodFile(NumberOf(table), mode);
}
IFile* VZqProject::RetainFormFile(const VDBZqTableProxy* table, const VString& formName, CheckFileAccessibilityMode mode,
                                  bool inTrash) const {
    return RetainFormFile(NumberOf(table), formName, mode, inTrash);
}
IFile* VZqProject::RetainFileForNewFormMethod(const VDBZqTableProxy* table, const VString& formName,
                                              VString* outFileName) const {
    return RetainFileForNewFormMethod(NumberOf(table), formName, outFileName);
}
IFile* VZqProject::RetainMarkdownComment(const VDBZqTableProxy* table, const VString& formName,
                                         CheckFileAccessibilityMode mode) const {
    return RetainMarkdownComment(NumberOf(table), formName, mode);
}
