// A project on disk: the one object that knows where everything of a project lies. Made from a
// project file ("ZqProject", JSON), a packed project ("ZqZ", a zip archive, read-only) or a plain
// folder, it registers the project's named roots in a file-system namespace and hands out every
// folder and file of the project by role. The project file may move most of them through its
// top-level keys (VZqProjectKeys); the rest lie at fixed default places. Nothing is cached: every
// getter reads the project JSON and resolves its path again. The object never changes after it
// is made, holds no lock and may be shared between tasks.
//
// Names of methods, classes, forms and form objects become file names through the reserved
// characters' encoding; a leading "." is written "%2E" so that no name means "." or "..", and a
// name whose encoded form passes 255 UTF-8 bytes gives no file.
#pragma once

#include <cstdint>

#include "VZqProjectKeys.h"
#include "nuxo/IFileSystemObject.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"

class VCodeDescriptor;
class VDBZqTableProxy;

namespace nuxo {
class VFile;
class VFileSystemNamespace;
class VFolder;
class VJSONObject;
}  // namespace nuxo

// What every getter checks on the folder or file it hands out.
enum CheckFileAccessibilityMode : int32_t {
    eFAM_None = 0,            // as found, existing or not
    eFAM_MustExist = 1,       // none when it does not exist
    eFAM_CreateFolders = 2,   // missing folders (a file's parents) are created; none when that fails
};

// The platform a style sheet is for.
enum EMachineType : int32_t { eMachine_Any = 0, eMachine_Windows = 1, eMachine_Mac = 2 };

// Compiled-code targets, as the compiler numbers them.
using QZC_TargetType = int32_t;
constexpr QZC_TargetType kTarget_Interpreted = 1;
constexpr QZC_TargetType kTarget_MacX64 = 2;
constexpr QZC_TargetType kTarget_MacARM = 4;
constexpr QZC_TargetType kTarget_WindowsX64 = 8;
constexpr QZC_TargetType kTarget_LinuxX64 = 16;
// The native library this program runs: the target whose library marks a compiled project.
constexpr QZC_TargetType kTarget_Native = kTarget_LinuxX64;

// The kind of code a project holds.
enum EZqProjectCompiledMode : int32_t {
    eCompiledMode_Interpreted = 0,          // sources only
    eCompiledMode_CompiledOnly = 1,         // compiled code without sources
    eCompiledMode_CompiledWithSources = 2,
    eCompiledMode_Neither = 3,
};

class VZqProject : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // ---- making a project
    // A project file or packed project, or null; with a null namespace the project makes its own.
    static VZqProject* Create(const nuxo::VFile* projectFile, nuxo::VFileSystemNamespace* ns, bool remote);
    // A project without a project file over an existing folder (package and project folder at once).
    static VZqProject* Create(const nuxo::VFolder* folder, const nuxo::VString& name, nuxo::VFileSystemNamespace* ns);
    // Writes a new project file from the program's template; never overwrites one.
    static bool CreateDefaultProjectFolder(const nuxo::VFile* projectFile, bool withSources);
    static nuxo::VFolder* RetainPackageFolderFromStructureFile(const nuxo::VFile* file);
    // Applies the check; on failure releases the file and sets the reference to null.
    static bool CheckFileAccessible(nuxo::IFile** ioFile, CheckFileAccessibilityMode mode);
    static bool CheckFolderAccessible(nuxo::IFolder** ioFolder, CheckFileAccessibilityMode mode);

    ~VZqProject() override;
    VZqProject(const VZqProject&) = delete;
    VZqProject& operator=(const VZqProject&) = delete;

    // ---- properties
    bool IsWritable() const { return fProjectFile != nullptr && !fReadOnly; }
    bool IsReadOnly() const { return fReadOnly; }
    bool IsRemote() const { return fRemote; }
    bool ShouldSaveCodeWithTextTokens() const;
    int32_t GetCompiledMode() const;
    bool ContainsCompiledCodeForTarget(QZC_TargetType target) const;
    // Four decimal digits as BCD nibbles (version 1800 is 0x1800).
    uint16_t GetCompatibilityVersion() const { return fCompatibilityVersion; }
    const nuxo::VString& GetProjectName() const { return fProjectName; }
    nuxo::VFolder* GetPackageFolder() const { return fPackageFolder.Get(); }
    nuxo::IFolder* GetProjectFolder() const { return fProjectFolder.Get(); }
    nuxo::IFile* GetProjectFile() const { return fProjectFile.Get(); }
    nuxo::VFileSystemNamespace* GetNamespace() const { return fNamespace.Get(); }
    const nuxo::VJSONObject* GetProjectJSON() const { return fJSON.Get(); }

    // ---- resolving a key
    // The item the key's text names (a /ROOT/ path, or relative to the project folder); null
    // when the key is not usable text.
    nuxo::IFile* RetainFileProperty(const nuxo::VString& key, CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainFolderProperty(const nuxo::VString& key, CheckFileAccessibilityMode mode) const;
    // The same, and when the key is absent, the item of the default name inside the root.
    nuxo::IFile* RetainFileProperty(const nuxo::VString& key, const nuxo::VString& rootName,
                                    const nuxo::VString& defaultName, CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainFolderProperty(const nuxo::VString& key, const nuxo::VString& rootName,
                                        const nuxo::VString& defaultName, CheckFileAccessibilityMode mode) const;

    // ---- roots and folders (each retained for the caller, or null)
    nuxo::IFolder* RetainSourcesFolder(CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainTrashFolder(CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainResourcesFolder(CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainDefaultDataFolder(CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainLogsFolder(CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainMethodsFolder(CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainTrashedMethodsFolder(CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainClassesFolder(CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainTrashedClassesFolder(CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainDatabaseMethodsFolder(CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainTriggersFolder(CheckFileAccessibilityMode mode) const;
    // Table numbers: 0 for none (project forms); a table's forms lie in the sub-folder of its number.
    nuxo::IFolder* RetainFormsFolder(int32_t tableNo, CheckFileAccessibilityMode mode, bool inTrash) const;
    nuxo::IFolder* RetainFormFolder(int32_t tableNo, const nuxo::VString& formName, CheckFileAccessibilityMode mode,
                                    bool inTrash) const;
    nuxo::IFolder* RetainLibrariesFolder(CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainImagesFolder(CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainDocumentationFolder(CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainDerivedDataFolder(bool remoteAware, CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainCompiledCodeFolder(CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainUserPreferencesFolder(CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainCompilerIntermediateFilesFolder(CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainClangSourcesFolder(CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* RetainClangObjectsFolder(CheckFileAccessibilityMode mode, const nuxo::VString& name) const;

    // ---- files
    nuxo::IFile* RetainFoldersDefinitionFile(CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainSettingsFile(CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainCatalogFile(CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainListsFile(CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainFiltersFile(CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainTipsFile(CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainMenusFile(CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainFormMacroFile(CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainStyleSheetsFile(int32_t machine, CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainBuildSettingsFile(CheckFileAccessibilityMode mode) const;
    // The users-and-groups file, in DATA's Settings folder or else PACKAGE's; with `create` the
    // Settings folder of PACKAGE and an empty file are made when missing.
    nuxo::IFile* RetainDirectoryFile(bool create, bool* outAtPackageLevel) const;
    nuxo::IFile* RetainDefaultDataFile(CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainMethodAttributesFile(CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainFormAttributesFile(int32_t tableNo, CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainWebServicesProtosFile(CheckFileAccessibilityMode mode) const;
    // "IX64 0": the four characters of the type, a blank, the number.
    nuxo::IFile* RetainCompiledCodeFile(uint32_t type, int32_t number, CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainCompiledMapFile(CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainCompiledClassDefinitionsFile(CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainUserPreferencesFile(CheckFileAccessibilityMode mode) const;
    // These three create the user's preferences folder and do not check the file.
    nuxo::IFile* RetainFormWindowPositionsFile() const;
    nuxo::IFile* RetainMethodPreferencesFile() const;
    nuxo::IFile* RetainMethodWindowPositionsFile() const;
    nuxo::IFile* RetainDebuggerWatchesFile(CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainRemoteDebuggerWatchesFile(CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainBreakpointsFile(CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainCatchesFile(CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainRecentTablesFile(CheckFileAccessibilityMode mode) const;

    // ---- code files
    nuxo::IFile* RetainFileFromProjectMethodName(const nuxo::VString& name, CheckFileAccessibilityMode mode,
                                                 bool inTrash) const;
    nuxo::IFile* RetainClassFile(const nuxo::VString& name, CheckFileAccessibilityMode mode, bool inTrash) const;
    nuxo::IFile* RetainFileFromDatabaseMethodIndex(int16_t index, CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainTriggerMethodFile(int32_t tableNo, CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainFormFile(int32_t tableNo, const nuxo::VString& formName, CheckFileAccessibilityMode mode,
                                bool inTrash) const;
    // The form folder in SOURCES is always created; outFileName receives "method.zqm".
    nuxo::IFile* RetainFileForNewFormMethod(int32_t tableNo, const nuxo::VString& formName,
                                            nuxo::VString* outFileName) const;
    // "ObjectMethods/" + encoded object name + ".zqm", relative to the form folder; empty when the
    // name gives no file name.
    static nuxo::VString GetFormObjectMethodFileName(const nuxo::VString& objectName);
    nuxo::IFile* RetainMarkdownComment(int32_t tableNo, const nuxo::VString& formName,
                                       CheckFileAccessibilityMode mode) const;
    // The documentation of a unit of code: its file's path below SOURCES with the extension "md",
    // inside the documentation folder. The mode checks it when the unit's file was known to the
    // method files; the fallback by the unit's path kind is not checked.
    nuxo::IFile* RetainMarkdownComment(const VCodeDescriptor* unit, CheckFileAccessibilityMode mode) const;

    // The same by table proxy (none for no table): the table's number names its folders.
    nuxo::IFolder* RetainFormsFolder(const VDBZqTableProxy* table, CheckFileAccessibilityMode mode, bool inTrash) const;
    nuxo::IFolder* RetainFormFolder(const VDBZqTableProxy* table, const nuxo::VString& formName,
                                    CheckFileAccessibilityMode mode, bool inTrash) const;
    nuxo::IFile* RetainFormAttributesFile(const VDBZqTableProxy* table, CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainTriggerMethodFile(const VDBZqTableProxy* table, CheckFileAccessibilityMode mode) const;
    nuxo::IFile* RetainFormFile(const VDBZqTableProxy* table, const nuxo::VString& formName,
                                CheckFileAccessibilityMode mode, bool inTrash) const;
    nuxo::IFile* RetainFileForNewFormMethod(const VDBZqTableProxy* table, const nuxo::VString& formName,
                                            nuxo::VString* outFileName) const;
    nuxo::IFile* RetainMarkdownComment(const VDBZqTableProxy* table, const nuxo::VString& formName,
                                       CheckFileAccessibilityMode mode) const;

    // A name as a file or folder name (false when it gives none).
    static bool EncodeFileName(const nuxo::VString& name, nuxo::VString& outName);

private:
    VZqProject() = default;
    static VZqProject* _Create(nuxo::VFolder* packageFolder, nuxo::IFile* projectFile, nuxo::VFileSystemNamespace* ns,
                               bool readOnly);
    void _RegisterRoots();
    void _MakeFileSystemFolder(const nuxo::VString& rootName, const nuxo::VString& key, nuxo::IFolder* defaultParent,
                               const nuxo::VString& defaultName);
    void _ReadCompatibilityVersion();

    // The root's folder, retained, or null when the root is not registered.
    nuxo::IFolder* _RetainRoot(const nuxo::VString& rootName) const;
    nuxo::IFolder* _RetainRootFolder(const nuxo::VString& rootName, CheckFileAccessibilityMode mode) const;
    // The key's text resolved (step 1 of a property), or null.
    nuxo::IFileSystemObject* _ResolveKey(const nuxo::VString& key, bool asFolder) const;
    bool _IsKeyAbsent(const nuxo::VString& key) const;
    // A code file: encoded name + ".zqm" in the folder.
    nuxo::IFile* _RetainCodeFile(nuxo::IFolder* folder, const nuxo::VString& name, CheckFileAccessibilityMode mode) const;
    nuxo::IFile* _RetainFileIn(nuxo::IFolder* folder, const nuxo::VString& name, CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* _RetainFolderIn(nuxo::IFolder* folder, const nuxo::VString& name, CheckFileAccessibilityMode mode) const;
    nuxo::IFile* _RetainUserPreferencesItem(const char* name, CheckFileAccessibilityMode mode) const;
    nuxo::IFolder* _RetainSettingsFolder(const nuxo::VString& rootName, CheckFileAccessibilityMode mode) const;

    nuxo::VRefPtr<nuxo::VFolder> fPackageFolder;
    nuxo::VRefPtr<nuxo::IFolder> fProjectFolder;
    nuxo::VRefPtr<nuxo::IFile> fProjectFile;
    nuxo::VRefPtr<nuxo::VJSONObject> fJSON;
    nuxo::VRefPtr<nuxo::VFileSystemNamespace> fNamespace;
    nuxo::VString fProjectName;
    uint16_t fCompatibilityVersion = 0x1800;
    bool fReadOnly = false;
    bool fRemote = false;
};
