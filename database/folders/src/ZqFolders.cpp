// Folder kinds to folders. Each kind first names a candidate folder object (nothing is made on
// disk while naming); the common tail then creates it on demand or drops it when it is missing.
// The per-user folders live in the product's folder of the user's data folder ($XDG_DATA_HOME,
// else ~/.local/share), the caches in that of $XDG_CACHE_HOME, named after the running product
// ("Zq" without a process object).
#include "ZqFolders.h"

#include <cstdio>

#include "VZqCoreApplication.h"
#include "VZqDatabase_application.h"
#include "VZqProject.h"
#include "ZqLogFolders.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VProcess.h"
#include "nuxo/VRefPtr.h"

using namespace nuxo;

const VString kZqFavoritesFolderName("Favorites v19");

namespace {

// The program's version word: the major version in BCD in bits 8 to 15.
constexpr uint32_t kZqProgramVersion = 0x1900;

using FolderRef = VRefPtr<VFolder>;

VString ProductName() {
    VProcess* process = VProcess::Get();
    if (process != nullptr && !process->GetProductName().IsEmpty()) return process->GetProductName();
    return GetZqFolderListString(10);
}

VFolder* ProcessFolder(OsType kind) {
    VProcess* process = VProcess::Get();
    return process == nullptr ? nullptr : process->RetainFolder(kind);
}

// A named child folder object; a name holding "/" is a POSIX path below the parent. Nothing is
// made on disk.
VFolder* ChildFolder(const VFolder* parent, const VString& name) {
    if (parent == nullptr) return nullptr;
    return new VFolder(*parent, name, FPS_POSIX);
}

// The child of that name, a link to a folder followed to its target; null when a link cannot be
// followed. Nothing is made on disk.
VFolder* ResolvedChild(const VFolder* parent, const VString& name) {
    if (parent == nullptr) return nullptr;
    StErrorContextInstaller quiet(false, true);
    return VFolder::CreateAndResolveAlias(*parent, name);
}

FolderRef Kind(KindZqFolder kind, bool create, const VZqDatabase* database) {
    return FolderRef::Adopt(RetainZqFolder(kind, create, database));
}

FolderRef Parent(const VFolder* folder) {
    return FolderRef::Adopt(folder == nullptr ? nullptr : folder->RetainParentFolder(false));
}

// The product folder of a system folder; when the system folder is the user's data folder it is
// made on demand with the caller's flag.
VFolder* ProductFolderIn(ESystemFolderKind systemKind, bool create) {
    FolderRef system = FolderRef::Adopt(VFolder::RetainSystemFolder(systemKind, create));
    return ChildFolder(system.Get(), ProductName());
}

// The database's own folder kinds when it has no structure file but an application database is
// open: the application database answers for it.
const VZqDatabase* DatabaseForPackage(const VZqDatabase* database) {
    if (database != nullptr && database->GetStructureFile() == nullptr && gDatabase_application != nullptr)
        return gDatabase_application;
    return database;
}

// "Plugins" or "Components" of the application: for a remote host not opened in situ, inside
// the product-named folder of the database folder (that folder made first on demand); otherwise
// beside the program's Contents.
VFolder* ApplicationFolder(const char* name, bool create, const VZqDatabase* database) {
    if (database != nullptr && database->IsHostDatabaseRemote() && !database->IsRemoteOpenedInSitu()) {
        FolderRef base = Kind(eFolder_Database, create, database);
        FolderRef middle = FolderRef::Adopt(ChildFolder(base.Get(), GetZqFolderListString(13)));
        if (middle && create && !middle->Exists()) {
            StErrorContextInstaller quiet(false, true);
            middle->CreateRecursive();
        }
        return ChildFolder(middle.Get(), VString(name));
    }
    FolderRef executable = Kind(eFolder_Executable, create, database);
    FolderRef contents = Parent(executable.Get());
    return ChildFolder(contents.Get(), VString(name));
}

// A folder of the internal dialogs database of a plug-in's resources, else of the application's.
VFolder* InternalComponentsFolder(const char* name, bool create, const VZqDatabase* database) {
    if (database != nullptr && database->IsDialZqForPlugin()) {
        FolderRef resources = FolderRef::Adopt(database->RetainResourcesFolder());
        if (resources) return ChildFolder(resources.Get(), VString(name));
    }
    FolderRef application = Kind(eFolder_ApplicationResources, create, database);
    return ChildFolder(application.Get(), VString(name));
}

VFolder* BelowCacheRoot(const char* path, bool create, const VZqDatabase* database) {
    FolderRef root = FolderRef::Adopt(RetainFolderForCacheFolders(database, create));
    return ChildFolder(root.Get(), VString(path));
}

VFolder* InKind(KindZqFolder parentKind, const char* name, bool create, const VZqDatabase* database) {
    FolderRef parent = Kind(parentKind, create, database);
    return ChildFolder(parent.Get(), VString(name));
}

// The candidate before the common tail; null when the kind has none.
VFolder* CandidateFolder(KindZqFolder kind, bool create, const VZqDatabase* database) {
    switch (kind) {
        case eFolder_Executable:
            return ProcessFolder(MakeOsType("EXEC"));
        case eFolder_BundleParent: {
            FolderRef bundle = FolderRef::Adopt(ProcessFolder(MakeOsType("BNDL")));
            return Parent(bundle.Get()).Forget();
        }
        case eFolder_Data: {
            VFile* data = database == nullptr ? nullptr : database->GetDataFile();
            return data == nullptr ? nullptr : data->RetainParentFolder(false);
        }
        case eFolder_Database:
            if (database == nullptr) return RetainZqFolder(eFolder_Executable, false, nullptr);
            return RetainZqFolder(eFolder_Package, false, DatabaseForPackage(database));
        case eFolder_UserSupport:
            return ProductFolderIn(eFK_UserApplicationData, create);
        case eFolder_DatabaseUserPreferences: {
            if (database == nullptr) return nullptr;
            VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(database->RetainProject());
            if (project) {
                // A project keeps them in its own folder (none for one inside an archive).
                VRefPtr<IFolder> own = VRefPtr<IFolder>::Adopt(project->RetainUserPreferencesFolder(eFAM_None));
                auto* folder = dynamic_cast<VFolder*>(own.Get());
                if (folder != nullptr) folder->Retain();
                return folder;
            }
            FolderRef folder = Kind(eFolder_UserSupport, create, nullptr);
            VString name;
            VZqDatabase* host = database->GetHostDatabase();
            if (host != nullptr && host != database) {
                host->GetCacheFolderName(name);
                folder = FolderRef::Adopt(ChildFolder(folder.Get(), name));
            }
            database->GetCacheFolderName(name);
            return ChildFolder(folder.Get(), name);
        }
        case eFolder_SharedSupport: {
            FolderRef shared = FolderRef::Adopt(ProductFolderIn(eFK_CommonApplicationData, false));
            if (shared && !shared->Exists()) {
                StErrorContextInstaller quiet(false, true);
                if (shared->CreateRecursive() != VE_OK || !shared->Exists()) shared = nullptr;
            }
            return shared ? shared.Forget() : ProductFolderIn(eFK_UserApplicationData, create);
        }
        case eFolder_NativeComponents:
            return ProcessFolder(MakeOsType("NCMP"));
        case eFolder_InternalComponents:
            return InternalComponentsFolder("Internal Components", create, database);
        case eFolder_DTDs:
            return ProcessFolder(MakeOsType("DTDs"));
        case eFolder_XSDs:
            return ProcessFolder(MakeOsType("XSDs"));
        case eFolder_XSLs:
            return ProcessFolder(MakeOsType("XSLs"));
        case eFolder_RemoteFavorites:
        case eFolder_LocalFavorites: {
            // The product folder is made when missing, the favorites folder is not: the caller's
            // flag decides for the list folder and its parents.
            FolderRef support = Kind(eFolder_UserSupport, true, nullptr);
            FolderRef favorites = FolderRef::Adopt(ChildFolder(support.Get(), kZqFavoritesFolderName));
            return ChildFolder(favorites.Get(), VString(kind == eFolder_LocalFavorites ? "Local" : "Remote"));
        }
        case eFolder_ClientUpgrade: {
            FolderRef executable = Kind(eFolder_Executable, create, database);
            FolderRef parent = Parent(executable.Get());
            return ChildFolder(parent.Get(), VString("UpgradeZqClient"));
        }
        case eFolder_ClientCopy: {
            VString name("$");
            name.AppendString(ProductName());
            name.AppendString(VString("Client"));
            FolderRef parent = Kind(eFolder_BundleParent, create, database);
            return ChildFolder(parent.Get(), name);
        }
        case eFolder_WindowsPluginParts:
        case eFolder_MacPluginParts: {
            FolderRef parent = Kind(eFolder_Database, create, database);
            return ChildFolder(parent.Get(), GetZqFolderListString(kind == eFolder_MacPluginParts ? 1 : 2));
        }
        case eFolder_DatabasePlugins:
            return InKind(eFolder_Database, "Plugins", create, database);
        case eFolder_DatabasePluginsCache:
            return BelowCacheRoot("Database/Plugins/Cache", create, database);
        case eFolder_ApplicationPlugins:
            return ApplicationFolder("Plugins", create, database);
        case eFolder_ApplicationPluginsCache:
            return BelowCacheRoot("Plugins/Cache", create, database);
        case eFolder_Extras:
            return InKind(eFolder_Database, "Extras", create, database);
        case eFolder_ExtrasCache:
            return BelowCacheRoot("Database/Extras/Cache", create, database);
        case eFolder_ApplicationComponents:
            return ApplicationFolder("Components", create, database);
        case eFolder_ApplicationComponentsCache:
            return BelowCacheRoot("Components/Cache", create, database);
        case eFolder_DatabaseComponents:
            return InKind(eFolder_Database, "Components", create, database);
        case eFolder_DatabaseComponentsCache:
            return BelowCacheRoot("Database/Components/Cache", create, database);
        case eFolder_ApplicationResources:
        case eFolder_ApplicationResourcesAlias2:
            return ProcessFolder(MakeOsType("RSRC"));
        case eFolder_ApplicationResourcesAlias:
            return RetainZqFolder(eFolder_ApplicationResources, false, database);
        case eFolder_DatabaseResourcesAlias:
            return RetainZqFolder(eFolder_DatabaseResources, create, database);
        case eFolder_PropertyLists:
            return ProcessFolder(MakeOsType("PLST"));
        case eFolder_Package:
            return database == nullptr ? nullptr : database->RetainPackageFolder();
        case eFolder_DatabaseResources:
            return database == nullptr ? nullptr : database->RetainResourcesFolder();
        case eFolder_DatabaseResourcesCache:
            return BelowCacheRoot("Database/Resources/Cache", create, database);
        case eFolder_StructureSettings: {
            FolderRef package = Kind(eFolder_Package, create, database);
            return ResolvedChild(package.Get(), VString("Settings"));
        }
        case eFolder_HostFolder:
            if (database == nullptr) return nullptr;
            if (database->IsDialZq()) {
                if (gDatabase_application != nullptr) return RetainZqFolder(eFolder_Database, create, gDatabase_application);
                return RetainZqFolder(eFolder_Executable, false, nullptr);
            }
            return RetainZqFolder(eFolder_Database, create, database);
        case eFolder_Logs:
            return RetainDatabaseLogFolderCandidate(database, create);
        case eFolder_UserCaches:
            return ProductFolderIn(eFK_UserCache, create);
        case eFolder_PHP: {
            FolderRef resources = Kind(eFolder_ApplicationResources, false, database);
            return ChildFolder(resources.Get(), VString("php/Mac"));
        }
        case eFolder_UserApplicationSupport:
            return VFolder::RetainSystemFolder(eFK_UserApplicationData, false);
        case eFolder_WindowBounds: {
            if (database == nullptr || VZqCoreApplication::sSingleton == nullptr) return nullptr;
            FolderRef support = Kind(eFolder_UserSupport, create, nullptr);
            FolderRef bounds = FolderRef::Adopt(VZqCoreApplication::sSingleton->RetainWindowBoundsFolder(support.Get()));
            if (database->GetHostDatabase() != nullptr && database->GetHostDatabase() != database) {
                VString name;
                database->GetCacheFolderName(name);
                return ChildFolder(bounds.Get(), name);
            }
            return bounds.Forget();
        }
        case eFolder_GraphTemplates: {
            FolderRef resources = Kind(eFolder_DatabaseResources, false, database);
            FolderRef own = FolderRef::Adopt(ChildFolder(resources.Get(), VString("GraphTemplates")));
            if (own && own->Exists()) return own.Forget();
            FolderRef application = FolderRef::Adopt(ProcessFolder(MakeOsType("RSRC")));
            return ChildFolder(application.Get(), VString("GraphTemplates"));
        }
        case eFolder_InternalUserComponents:
            return InternalComponentsFolder("Internal User Components", create, database);
        case eFolder_DataSettings: {
            FolderRef data = Kind(eFolder_Data, create, database);
            return ResolvedChild(data.Get(), VString("Settings"));
        }
        case eFolder_UserZqSupport: {
            FolderRef support = Kind(eFolder_UserApplicationSupport, false, nullptr);
            return ChildFolder(support.Get(), VString("Zq"));
        }
        case eFolder_DatabaseMethods:
            return InKind(eFolder_DatabaseResources, "Methods", create, database);
        case eFolder_TrashMethods: {
            FolderRef package = Kind(eFolder_Package, create, database);
            FolderRef trash = FolderRef::Adopt(ChildFolder(package.Get(), VString("Trash")));
            if (trash && create && !trash->Exists()) {
                StErrorContextInstaller quiet(false, true);
                trash->Create();
            }
            return ChildFolder(trash.Get(), VString("Methods"));
        }
        case eFolder_MobileApps: {
            FolderRef data = Kind(eFolder_Data, create, database);
            return ResolvedChild(data.Get(), VString("MobileApps"));
        }
        case eFolder_StructureSystemLogs: {
            if (database == nullptr) return nullptr;
            VFilePath path;
            GetLogFolderSystem(database->GetStructureFile(), path);
            return path.IsEmpty() ? nullptr : new VFolder(path);
        }
        case eFolder_ApplicationLogs:
            return RetainApplicationLogFolderCandidate(database);
        case eFolder_Libraries:
            return InKind(eFolder_Database, "Libraries", create, database);
        case eFolder_LibrariesCache:
            return BelowCacheRoot("Database/Libraries/Cache", create, database);
        case eFolder_EditorThemes: {
            FolderRef support = Kind(eFolder_UserSupport, create, nullptr);
            return ChildFolder(support.Get(), VString("Zq Editor Themes"));
        }
        case eFolder_SystemLogs: {
            VFilePath path;
            GetLogFolderSystem(database == nullptr ? nullptr : database->GetStructureFile(), path);
            return path.IsEmpty() ? nullptr : new VFolder(path);
        }
        default:
            return nullptr;
    }
}

template <class T>
T* RetainPreviousVersioned(const VFolder& folder, const char* nameFormat, int32_t oldestVersion) {
    for (int32_t version = GetCurrentMajorVersion() - 1; version >= oldestVersion; --version) {
        char name[256];
        std::snprintf(name, sizeof name, nameFormat, int(version));
        T* candidate = new T(folder, VString(name), FPS_POSIX);
        if (candidate->Exists()) return candidate;
        candidate->Release();
    }
    return nullptr;
}

}  // namespace

VString GetZqFolderListString(int32_t item) {
    switch (item) {
        case 1:
            return VString("MacZqX");
        case 2:
            return VString("WinZqX");
        case 10:
            return VString("Zq");
        case 13:
            return VString("Zq");
        default:
            return VString();
    }
}

VFolder* RetainZqFolder(KindZqFolder kind, bool create, const VZqDatabase* database) {
    VFolder* folder = CandidateFolder(kind, create, database);
    if (folder == nullptr || folder->Exists()) return folder;
    if (create) {
        StErrorContextInstaller quiet(false, true);
        if (folder->CreateRecursive() == VE_OK && folder->Exists()) return folder;
    }
    folder->Release();
    return nullptr;
}

void GetZqFolderPath(const VZqDatabase* database, VString& outPath, KindZqFolder kind, bool create, bool posix) {
    outPath.Clear();
    FolderRef folder = Kind(kind, create, database);
    if (!folder) return;
    if (posix)
        folder->GetPath().GetPosixPath(outPath);
    else
        outPath = folder->GetPath().GetPath();
}

VFolder* RetainFolderForCacheFolders(const VZqDatabase* database, bool create) {
    FolderRef root;
    if (database != nullptr && database->IsHostDatabaseRemote()) {
        FolderRef package = FolderRef::Adopt(database->RetainPackageFolder());
        if (!package) return nullptr;
        root = FolderRef::Adopt(ChildFolder(package.Get(), GetZqFolderListString(13)));
    } else {
        VString relative = GetZqFolderListString(13);
        relative.AppendString(VString("Server/"));
        if (database != nullptr) {
            VString name;
            database->GetCacheFolderName(name);
            relative.AppendString(name);
        }
        FolderRef support = Kind(eFolder_UserSupport, create, nullptr);
        root = FolderRef::Adopt(ChildFolder(support.Get(), relative));
    }
    if (!root) return nullptr;
    if (create && !root->Exists()) {
        StErrorContextInstaller quiet(false, true);
        if (root->CreateRecursive() != VE_OK || !root->Exists()) return nullptr;
    }
    return root.Forget();
}

int32_t GetCacheFolderKind(int32_t kind) {
    switch (kind) {
        case eFolder_DatabasePlugins:
        case eFolder_DatabasePluginsCache:
            return eFolder_DatabasePluginsCache;
        case eFolder_ApplicationPlugins:
        case eFolder_ApplicationPluginsCache:
            return eFolder_ApplicationPluginsCache;
        case eFolder_Extras:
        case eFolder_ExtrasCache:
            return eFolder_ExtrasCache;
        case eFolder_ApplicationComponents:
        case eFolder_ApplicationComponentsCache:
            return eFolder_ApplicationComponentsCache;
        case eFolder_DatabaseComponents:
        case eFolder_DatabaseComponentsCache:
            return eFolder_DatabaseComponentsCache;
        case eFolder_DatabaseResources:
        case eFolder_DatabaseResourcesCache:
            return eFolder_DatabaseResourcesCache;
        case eFolder_Libraries:
        case eFolder_LibrariesCache:
            return eFolder_LibrariesCache;
        default:
            return -1;
    }
}

void MakeApplicationPath(VString& outPath) {
    outPath.Clear();
    FolderRef executable = FolderRef::Adopt(ProcessFolder(MakeOsType("EXEC")));
    FolderRef bundle = Parent(Parent(executable.Get()).Get());
    if (!bundle) return;
    outPath = bundle->GetPath().GetPath();
    if (outPath.GetLength() > 1) outPath.Truncate(outPath.GetLength() - 1);
}

int32_t GetCurrentMajorVersion() {
    uint32_t bcd = (kZqProgramVersion >> 8) & 0xFF;
    return int32_t((bcd >> 4) * 10 + (bcd & 15));
}

VFile* RetainPreviousVersionedFile(const VFolder& folder, const char* nameFormat, int32_t oldestVersion) {
    return RetainPreviousVersioned<VFile>(folder, nameFormat, oldestVersion);
}

VFolder* RetainPreviousVersionedFolder(const VFolder& folder, const char* nameFormat, int32_t oldestVersion) {
    return RetainPreviousVersioned<VFolder>(folder, nameFormat, oldestVersion);
}

VFilePath GetStructureSettingsPath(const VZqDatabase* database) {
    FolderRef package = FolderRef::Adopt(database == nullptr ? nullptr : database->RetainPackageFolder());
    FolderRef settings = FolderRef::Adopt(ResolvedChild(package.Get(), VString("Settings")));
    return settings ? settings->GetPath() : VFilePath();
}

VFilePath GetDataSettingsPath(const VFilePath& dataFilePath, const VZqDatabase* database) {
    if (dataFilePath.IsEmpty()) return GetStructureSettingsPath(database);
    VFilePath folderPath;
    if (!dataFilePath.GetFolder(folderPath)) return VFilePath();
    VFolder folder(folderPath);
    FolderRef settings = FolderRef::Adopt(ResolvedChild(&folder, VString("Settings")));
    return settings ? settings->GetPath() : VFilePath();
}
