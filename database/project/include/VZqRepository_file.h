// The code repository of a project: every unit of code is a text file of the project package,
// handled through the method file repository. It also keeps the user's method preferences and
// method window positions (read once, rewritten whole on every change), writes the structure
// catalogue when the structure changed, records compiled code ("map.json") and builds the class
// store from the class files or from the compiled class definitions ("classes.json").
// It takes no lock of its own: callers serialise the operations on the per-user documents, the
// compiled-code record and the catalogue fields.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <unordered_map>

#include "VZqRepository.h"
#include "nuxo/IFileSystemObject.h"
#include "nuxo/VJSONClassStore.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VRefPtr.h"

class CDBZqBase;
class VZqProject;
namespace nuxo {
class IFolder;
class VJSONObject;
}  // namespace nuxo

// The keys of "map.json".
struct VCompiledInfoKeys {
    static const nuxo::VString map;
    static const nuxo::VString targets;
    static const nuxo::VString x86_64_generic;
    static const nuxo::VString x86_64_macOS_lib;
    static const nuxo::VString arm64_macOS_lib;
    static const nuxo::VString x86_64_windows_lib;
    static const nuxo::VString x86_64_linux_lib;
    static const nuxo::VString arch64;
};

// The keys of "classes.json".
struct VClassDefinitionKeys {
    static const nuxo::VString extends;
    static const nuxo::VString constructorID;
    static const nuxo::VString functions;
    static const nuxo::VString _id;
    static const nuxo::VString local;
    static const nuxo::VString exposed;
};

class VZqRepository_file : public VZqRepository {
public:
    // Class names being made in one build: a class met again is a cycle of inheritance.
    using ClassesInProgress = std::set<std::u16string>;
    using FilesMap = nuxo::VJSONClassFileMap;

    // A project's repository (count 1), with its compiled-code record read (and the method map
    // restored from it when asked).
    static VZqRepository_file* Create(VZqDatabase* inDatabase, bool inLoadMap);

    // The structure catalogue's text: XML declaration, document type, the structure bag in the
    // catalogue's element order without the code stamps; empty without a base or description.
    static void GetDBZqBaseStructureDefinition(CDBZqBase* inBase, nuxo::VString& outText);
    // Writes that text; 0 without writing for no base or file, or a remote base.
    static nuxo::VError SaveDBZqBaseStructureDefinition(CDBZqBase* inBase, nuxo::IFile* inFile);
    // Appends the ".zqm" files of the folder, then those of its sub-folders, depth first.
    static void GetMethodFilesRecursive(nuxo::IFolder* inFolder, std::vector<nuxo::VRefPtr<nuxo::IFile>>& ioFiles);

    // ---- units of code
    int16_t LoadMethod(VCodeDescriptor* inUnit, const VZqTokens** ioTokens, VParameters** outParameters) override;
    int16_t SaveMethod(VCodeDescriptor* inUnit, const VZqTokens* inTokens) override;
    int16_t DeleteMethod(VCodeDescriptor* inUnit) override;
    int16_t CreateProjectMethod(const nuxo::VString& inName, VProjectMethodDesc** outDesc) override;
    VZqTokens* RetainTokensByID(int32_t inID, VParameters** outParameters, int16_t* outError) override;
    int16_t GetLastModifiedDate(int32_t inID, nuxo::VTime& outTime) override;
    int16_t CreateClass(const nuxo::VString& inName, VClassDesc** outDesc) override;
    virtual int16_t CreateFormMethod(VDBZqTableProxy* inTable, const nuxo::VString& inFormName, VFormMethodDesc** outDesc);
    int16_t CreateDatabaseMethod(int16_t inIndex, VZqTokens* inTokens, VDatabaseMethodDesc** outDesc) override;
    int16_t CreateTriggerMethod(VDBZqTableProxy* inTable, VZqTokens* inTokens, VTriggerMethodDesc** outDesc) override;
    bool IsDatabaseMethodDefined(int16_t inIndex) override { return GetDatabaseMethodID(inIndex) != 0; }
    int32_t GetDatabaseMethodID(int16_t inIndex) override;
    int32_t GetTriggerMethodID(const VDBZqTableProxy* inTable) override;

    // ---- moving, trash and duplicates
    // Renames a method or moves it to or from the trash; the per-user documents follow it.
    nuxo::VError MoveProjectMethod(int32_t inID, const nuxo::VString& inNewName, bool inToTrash);
    bool MoveClass(int32_t inID, const nuxo::VString& inNewName, bool inToTrash) override;
    bool GetMethodNameForTrash(const nuxo::VString& inName, nuxo::VString& outName, bool inToTrash) override;
    bool GetFormNameForTrash(const VDBZqTableProxy* inTable, const nuxo::VString& inName, nuxo::VString& outName,
                             bool inToTrash) override;
    bool GetClassNameForTrash(const nuxo::VString& inName, nuxo::VString& outName) override;
    void GetTrashedClasses(std::vector<nuxo::VString>& ioNames) override;
    bool DuplicateProjectMethod(const nuxo::VString& inName, nuxo::VString* outNewName);
    bool DuplicateClass(const nuxo::VString& inName, nuxo::VString* outNewName);
    bool DuplicateForm(const VDBZqTableProxy* inTable, const nuxo::VString& inName, nuxo::VString* outNewName);

    // ---- forms
    void GetFormDependencies(const VFormInfo* inForm, LockList& outLocks) override;
    int16_t DeleteForm(const VFormInfo* inForm, VZqUserLock* inLock) override;

    // ---- per-user documents
    bool GetMethodPreferences(int32_t inID, nuxo::VJSONValue& outValue) override;
    void SetMethodPreferences(int32_t inID, const nuxo::VJSONValue& inValue) override;
    bool GetMethodWindowPosition(int32_t inID, nuxo::VRect& ioRect) override;
    void SetMethodWindowPosition(int32_t inID, const nuxo::VRect& inRect) override;

    // ---- structure
    void SaveStructureDefinitionIfNecessary() override;
    bool SynchronizeParamWithTables(Handle ioParam, const std::vector<int16_t>& inAdded,
                                    const std::vector<int16_t>& inRemoved, bool* outChanged) override;

    // ---- compiled code
    void LoadCompiledInfo(bool inLoadMap);
    const nuxo::VJSONObject* GetCompiledInfo() const { return fCompiledInfo.Get(); }
    void WriteCompiledInfo(int32_t inCodeStamp, int32_t inTargets) override;
    void RemoveCompiledInfo() override;
    void InvalidateCompiledCode() override;
    bool ContainsValidSourceCode() override;
    bool ContainsValidCompiledCode(bool inIgnoreTargetSetting) override;

    // ---- the method catalogue: from the method files, or in compiled mode from the attributes cache
    VMethodList* CreateProjectMethodList(bool inCompiledMode) override;

    // ---- classes
    nuxo::VJSONClassStore* CreateClassStore(bool inFromCompiledDefinitions) override;
    void UpdateClassStore(std::vector<nuxo::VString>& outAdded, std::vector<nuxo::VString>& ioRemoved) override;
    void LoadClassDefinitionsFromJSONFile(nuxo::VJSONClassStore* inStore, const nuxo::IFile* inFile);
    // Fills the store from a definitions object (what "classes.json" holds).
    void LoadClassDefinitionsFromJSON(nuxo::VJSONClassStore* inStore, const nuxo::VJSONObject* inDefinitions);
    bool _CreateClassFromFile(nuxo::VJSONClassStore* inStore, nuxo::IFile* inFile, nuxo::IFolder* inFolder,
                              ClassesInProgress& ioInProgress, const FilesMap& inFiles);
    void _CreateClassFromJSON(nuxo::VJSONClassStore* inStore, const nuxo::VString& inName,
                              const nuxo::VJSONObject* inDefinition, const nuxo::VJSONObject* inDefinitions,
                              ClassesInProgress& ioInProgress);
    static void _MakeFilesMap(const std::vector<nuxo::VRefPtr<nuxo::IFile>>& inFiles, FilesMap& outMap);

private:
    explicit VZqRepository_file(VZqDatabase* inDatabase);

    // The key of a method in the per-user documents: its file relative to the project folder.
    nuxo::VString _GetMethodKey(int32_t inID) const;
    // The stamp of a method file: its modification time as XML text with milliseconds.
    nuxo::VString _GetMethodStamp(int32_t inID) const;
    void _LoadDocument(nuxo::VJSONValue& ioDocument, bool inPreferences);
    void _WriteDocument(const nuxo::VJSONValue& inDocument, bool inPreferences);
    // Creation steps shared by every kind: the file made when missing and writable, its identifier.
    int32_t _CreateFileID(nuxo::IFile* inFile);
    // The identifier of the file the project names for a new method (made empty when missing), 0 when
    // there is no project or the file cannot be made.
    int32_t _CreateFileIDFrom(const std::function<nuxo::IFile*(VZqProject&)>& inRetainFile);
    bool _CopyFile(nuxo::IFile* inSource, nuxo::IFile* inDestination);
    // A copy of a project method's or class's file under the next free numbered name.
    bool _DuplicateFile(const nuxo::VString& inName, nuxo::VString* outNewName, bool inClass);
    // Writes a JSON document whole, indented.
    static nuxo::VError _WriteJSONFile(const nuxo::IFile* inFile, const nuxo::VJSONValue& inValue);

    nuxo::VRefPtr<nuxo::VJSONObject> fCompiledInfo;
    nuxo::VJSONValue fMethodPreferences;
    nuxo::VJSONValue fMethodWindowPositions;
    int32_t fStructureStamp = 0;
    nuxo::VString fLastCatalog;
};
