// Where the program keeps and looks for things on disk, by folder kind. Callers name a kind
// rather than build a path. A folder is never handed out for a folder missing on disk: with the
// create flag a missing one is made with its parents (errors dropped), without it the answer is
// null. Kinds 7, 15, 62 and any value outside the list give no folder.
#pragma once

#include "nuxo/VFilePath.h"
#include "nuxo/VString.h"

namespace nuxo {
class VFile;
class VFolder;
}  // namespace nuxo

class VZqDatabase;

enum KindZqFolder : int32_t {
    eFolder_Executable = 0,
    eFolder_BundleParent = 1,
    eFolder_Data = 2,
    eFolder_Database = 3,
    eFolder_UserSupport = 4,
    eFolder_DatabaseUserPreferences = 5,
    eFolder_SharedSupport = 6,
    eFolder_NativeComponents = 8,
    eFolder_InternalComponents = 9,
    eFolder_DTDs = 10,
    eFolder_XSDs = 11,
    eFolder_XSLs = 12,
    eFolder_RemoteFavorites = 13,
    eFolder_LocalFavorites = 14,
    eFolder_ClientUpgrade = 16,
    eFolder_ClientCopy = 17,
    eFolder_WindowsPluginParts = 18,
    eFolder_MacPluginParts = 19,
    eFolder_DatabasePlugins = 20,
    eFolder_DatabasePluginsCache = 21,
    eFolder_ApplicationPlugins = 22,
    eFolder_ApplicationPluginsCache = 23,
    eFolder_Extras = 24,
    eFolder_ExtrasCache = 25,
    eFolder_ApplicationComponents = 30,
    eFolder_ApplicationComponentsCache = 31,
    eFolder_DatabaseComponents = 32,
    eFolder_DatabaseComponentsCache = 33,
    eFolder_ApplicationResources = 34,
    eFolder_ApplicationResourcesAlias = 35,
    eFolder_DatabaseResourcesAlias = 36,
    eFolder_PropertyLists = 37,
    eFolder_ApplicationResourcesAlias2 = 38,
    eFolder_Package = 39,
    eFolder_DatabaseResources = 40,
    eFolder_DatabaseResourcesCache = 41,
    eFolder_StructureSettings = 42,
    eFolder_HostFolder = 43,
    eFolder_Logs = 44,
    eFolder_UserCaches = 45,
    eFolder_PHP = 46,
    eFolder_UserApplicationSupport = 47,
    eFolder_WindowBounds = 48,
    eFolder_GraphTemplates = 49,
    eFolder_InternalUserComponents = 50,
    eFolder_DataSettings = 51,
    eFolder_UserZqSupport = 52,
    eFolder_DatabaseMethods = 53,
    eFolder_TrashMethods = 54,
    eFolder_MobileApps = 55,
    eFolder_StructureSystemLogs = 56,
    eFolder_ApplicationLogs = 57,
    eFolder_Libraries = 58,
    eFolder_LibrariesCache = 59,
    eFolder_EditorThemes = 60,
    eFolder_SystemLogs = 61,
};

// The user's favorites (recent databases) of this major version, inside the user support folder.
extern const nuxo::VString kZqFavoritesFolderName;

// The folder of the kind, retained, or null.
nuxo::VFolder* RetainZqFolder(KindZqFolder kind, bool create, const VZqDatabase* database);
// The folder's full path (native syntax, or POSIX with the flag); cleared when there is no folder.
void GetZqFolderPath(const VZqDatabase* database, nuxo::VString& outPath, KindZqFolder kind, bool create,
                     bool posix);
// The root of the per-database cache folders, retained, or null.
nuxo::VFolder* RetainFolderForCacheFolders(const VZqDatabase* database, bool create);
// The kind that keeps a client's copy of a server folder of that kind, or -1.
int32_t GetCacheFolderKind(int32_t kind);
// The application bundle's path, native, without the final separator.
void MakeApplicationPath(nuxo::VString& outPath);
// The newest file (or folder) that an earlier major version left in the folder, named by a format
// with one integer conversion, from the current major version minus one down to the oldest.
nuxo::VFile* RetainPreviousVersionedFile(const nuxo::VFolder& folder, const char* nameFormat, int32_t oldestVersion);
nuxo::VFolder* RetainPreviousVersionedFolder(const nuxo::VFolder& folder, const char* nameFormat,
                                             int32_t oldestVersion);
// The major version the previous-version search starts below (two BCD digits of the version word).
int32_t GetCurrentMajorVersion();
// "Settings" in the package folder, resolved; empty when unreachable.
nuxo::VFilePath GetStructureSettingsPath(const VZqDatabase* database);
// "Settings" beside the data file, resolved (empty when unreachable); without a data file path,
// the structure settings path.
nuxo::VFilePath GetDataSettingsPath(const nuxo::VFilePath& dataFilePath, const VZqDatabase* database);

// Items of the application string list of folder names, with the defaults used when the list
// does not carry them.
nuxo::VString GetZqFolderListString(int32_t item);
