// The project-mode code repository: units of code as files of the project package, their trash
// and duplicates, form folders, the per-user method documents and the structure catalogue.
#include "VZqRepository_file.h"

#include "VMethodList_json.h"

#include <cmath>

#include "LegacyServices.h"
#include "ParamRecord.h"
#include "VCodeDescriptors.h"
#include "VFileMethodRepository.h"
#include "VFormList.h"
#include "VMethodPath.h"
#include "VZqDatabase.h"
#include "VZqProject.h"
#include "VZqTokens.h"
#include "VZqUserLockManager.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/DBZqBagKeys.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileError.h"
#include "nuxo/VFolder.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VTime.h"
#include "nuxo/VValueBag.h"
#include "pixfold/VRect.h"

using namespace nuxo;

namespace {

// Where the catalogue's document type is described.
const char* const kStructureDTDAddress = "https://zq.dev/dtd/base_core.dtd";
const VString kMethodExtension("zqm");

VRefPtr<VZqProject> ProjectOf(const VZqDatabase* database) {
    return VRefPtr<VZqProject>::Adopt(database != nullptr ? database->RetainProject() : nullptr);
}

template <class T>
VRefPtr<T> Adopt(T* object) {
    return VRefPtr<T>::Adopt(object);
}

bool HasMethodExtension(const IFile* file) {
    return file != nullptr && file->GetPath().MatchExtension(kMethodExtension, true);
}

// Another file of the folder whose name equals the file's ignoring case: creating the file would
// make a twin that case-insensitive file systems cannot hold.
bool HasCaseTwin(const IFile* file) {
    VRefPtr<IFolder> folder = Adopt(file->RetainParentFolder());
    if (!folder) return false;
    VString name;
    file->GetPath().GetFileName(name);
    VString folded(name);
    folded.ToLowerCase();
    std::vector<VRefPtr<IFile>> files;
    folder->GetElements(&files, nullptr);
    for (const auto& other : files) {
        VString otherName;
        other->GetPath().GetFileName(otherName);
        if (otherName.EqualToStringRaw(name)) continue;
        otherName.ToLowerCase();
        if (otherName.EqualToStringRaw(folded)) return true;
    }
    return false;
}

double MemberNumber(const VJSONObject* object, const char* name) {
    const VJSONValue value = object->GetProperty(VString(name));
    return value.IsNumber() ? value.GetNumber() : 0;
}

// A coordinate as a whole number, truncated toward zero.
double WholeCoordinate(double value) {
    if (value != value) return 0;
    return value < 0 ? -std::floor(-value) : std::floor(value);
}

}  // namespace

// ---- Making ----

VError VZqRepository_file::_WriteJSONFile(const IFile* inFile, const VJSONValue& inValue) {
    VString text;
    VJSONWriter writer(kJSONWriteQuoted | kJSONWriteIndented);
    const VError error = writer.StringifyValue(inValue, text);
    if (error != VE_OK) return error;
    return inFile->SetContentAsString(text, VTC_UTF_8, eCRM_NONE, false);
}

VZqRepository_file::VZqRepository_file(VZqDatabase* inDatabase) : VZqRepository(inDatabase) {
    CDBZqBase* base = inDatabase != nullptr ? inDatabase->GetDBZqBase() : nullptr;
    fStructureStamp = base != nullptr ? base->GetStructureStamp() : 0;
}

VZqRepository_file* VZqRepository_file::Create(VZqDatabase* inDatabase, bool inLoadMap) {
    auto* repository = new VZqRepository_file(inDatabase);
    repository->LoadCompiledInfo(inLoadMap);
    return repository;
}

void VZqRepository_file::GetMethodFilesRecursive(IFolder* inFolder, std::vector<VRefPtr<IFile>>& ioFiles) {
    if (inFolder == nullptr) return;
    std::vector<VRefPtr<IFile>> files;
    std::vector<VRefPtr<IFolder>> folders;
    inFolder->GetElements(&files, &folders);
    for (auto& file : files)
        if (HasMethodExtension(file.Get())) ioFiles.push_back(file);
    for (auto& folder : folders) GetMethodFilesRecursive(folder.Get(), ioFiles);
}

// ---- Units of code ----

int32_t VZqRepository_file::_CreateFileID(IFile* inFile) {
    if (inFile == nullptr) return 0;
    if (!inFile->Exists()) {
        if (fDatabase == nullptr || !fDatabase->IsWritable() || HasCaseTwin(inFile)) return 0;
        if (inFile->SetContentAsString(VString(), VTC_UTF_8, eCRM_NONE, false) != VE_OK) return 0;
    }
    return fMethodFiles->_GetMethodID(inFile, true, nullptr, true);
}

int32_t VZqRepository_file::_CreateFileIDFrom(const std::function<IFile*(VZqProject&)>& inRetainFile) {
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    if (!project) return 0;
    VRefPtr<IFile> file = Adopt(inRetainFile(*project));
    return _CreateFileID(file.Get());
}

int16_t VZqRepository_file::CreateProjectMethod(const VString& inName, VProjectMethodDesc** outDesc) {
    *outDesc = nullptr;
    const int32_t id = _CreateFileIDFrom([&](VZqProject& inProject) {
        return inProject.RetainFileFromProjectMethodName(inName, eFAM_CreateFolders, false);
    });
    if (id == 0) return kRepositoryMissing;
    *outDesc = new VProjectMethodDesc(fDatabase, inName, id);
    return 0;
}

int16_t VZqRepository_file::CreateClass(const VString& inName, VClassDesc** outDesc) {
    *outDesc = nullptr;
    const int32_t id = _CreateFileIDFrom([&](VZqProject& inProject) {
        return inProject.RetainClassFile(inName, eFAM_CreateFolders, false);
    });
    if (id == 0) return kRepositoryMissing;
    *outDesc = new VClassDesc(fDatabase, inName, id);
    fDatabase->InvalidateCompiledCode();
    return 0;
}

int16_t VZqRepository_file::CreateFormMethod(VDBZqTableProxy* inTable, const VString& inFormName,
                                             VFormMethodDesc** outDesc) {
    *outDesc = nullptr;
    const int32_t id = _CreateFileIDFrom([&](VZqProject& inProject) {
        return inProject.RetainFileForNewFormMethod(inTable, inFormName, nullptr);
    });
    if (id == 0) return kRepositoryMissing;
    VFormList* list = inTable != nullptr ? fDatabase->GetTableFormList(inTable) : fDatabase->GetProjectFormList();
    const int32_t number = list != nullptr ? list->GetFormIDFromName(inFormName) : 0;
    *outDesc = new VFormMethodDesc(fDatabase, inTable, id, number, inFormName);
    return 0;
}

int16_t VZqRepository_file::CreateDatabaseMethod(int16_t inIndex, VZqTokens* inTokens, VDatabaseMethodDesc** outDesc) {
    *outDesc = nullptr;
    const int32_t id = _CreateFileIDFrom([&](VZqProject& inProject) {
        return inProject.RetainFileFromDatabaseMethodIndex(inIndex, eFAM_CreateFolders);
    });
    if (id == 0) return kRepositoryMissing;
    *outDesc = new VDatabaseMethodDesc(fDatabase, inIndex);
    if (inTokens != nullptr && fMethodFiles->SaveMethod(id, eMethodPath_DatabaseMethod, nullptr, inTokens) != VE_OK)
        return kRepositoryFailed;
    return 0;
}

int16_t VZqRepository_file::CreateTriggerMethod(VDBZqTableProxy* inTable, VZqTokens* inTokens,
                                                VTriggerMethodDesc** outDesc) {
    *outDesc = nullptr;
    const int32_t id = _CreateFileIDFrom([&](VZqProject& inProject) {
        return inProject.RetainTriggerMethodFile(inTable, eFAM_CreateFolders);
    });
    if (id == 0) return kRepositoryMissing;
    *outDesc = new VTriggerMethodDesc(inTable);
    if (inTokens != nullptr && fMethodFiles->SaveMethod(id, eMethodPath_Trigger, inTable, inTokens) != VE_OK)
        return kRepositoryFailed;
    return 0;
}

int32_t VZqRepository_file::GetDatabaseMethodID(int16_t inIndex) {
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    if (!project) return 0;
    VRefPtr<IFile> file = Adopt(project->RetainFileFromDatabaseMethodIndex(inIndex, eFAM_None));
    if (!file || !file->Exists()) return 0;
    return fMethodFiles->_GetMethodID(file.Get(), true, nullptr, true);
}

int32_t VZqRepository_file::GetTriggerMethodID(const VDBZqTableProxy* inTable) {
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    if (!project) return 0;
    VRefPtr<IFile> file = Adopt(project->RetainTriggerMethodFile(inTable, eFAM_None));
    if (!file || !file->Exists()) return 0;
    return fMethodFiles->_GetMethodID(file.Get(), true, nullptr, true);
}

VZqTokens* VZqRepository_file::RetainTokensByID(int32_t inID, VParameters** outParameters, int16_t* outError) {
    return fMethodFiles->RetainTokens(inID, outParameters, outError);
}

int16_t VZqRepository_file::GetLastModifiedDate(int32_t inID, VTime& outTime) {
    return fMethodFiles->GetLastModifiedDate(inID, outTime);
}

int16_t VZqRepository_file::LoadMethod(VCodeDescriptor* inUnit, const VZqTokens** ioTokens, VParameters** outParameters) {
    int16_t error = 0;
    VZqTokens* tokens = fMethodFiles->RetainTokens(inUnit->GetMethodID(), outParameters, &error);
    if (*ioTokens != nullptr) (*ioTokens)->Release();
    *ioTokens = tokens;
    return error;
}

int16_t VZqRepository_file::SaveMethod(VCodeDescriptor* inUnit, const VZqTokens* inTokens) {
    const int32_t id = inUnit->GetMethodID();
    if (!fMethodFiles->Exists(id)) return kRepositoryMissing;
    VMethodPath path;
    inUnit->GetMethodPath(path);
    const VError error = fMethodFiles->SaveMethod(id, path.GetKind(), inUnit->GetAssociatedTable(),
                                                  const_cast<VZqTokens*>(inTokens));
    return error == VE_OK ? 0 : kRepositoryFailed;
}

int16_t VZqRepository_file::DeleteMethod(VCodeDescriptor* inUnit) {
    const int32_t id = inUnit->GetMethodID();
    VString key;
    const bool withKey = fMethodPreferences.IsObject();
    if (withKey) key = _GetMethodKey(id);
    if (VRefPtr<VZqProject> project = ProjectOf(fDatabase)) {
        VRefPtr<IFile> documentation = Adopt(project->RetainMarkdownComment(inUnit, eFAM_MustExist));
        if (documentation) {
            StErrorContextInstaller errors(false, true);
            documentation->Delete();
        }
    }
    if (fMethodFiles->Delete(id) != VE_OK) return kRepositoryFailed;
    if (withKey && !key.IsEmpty()) {
        fMethodPreferences.GetObject()->RemoveProperty(key);
        _WriteDocument(fMethodPreferences, true);
    }
    fDatabase->InvalidateCompiledCode();
    return 0;
}

// ---- Moving, trash and duplicates ----

VError VZqRepository_file::MoveProjectMethod(int32_t inID, const VString& inNewName, bool inToTrash) {
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    const VString oldKey = _GetMethodKey(inID);
    VError result = VE_OK;
    VRefPtr<IFile> destination;
    if (project) destination = Adopt(project->RetainFileFromProjectMethodName(inNewName, eFAM_CreateFolders, inToTrash));
    if (auto* file = dynamic_cast<VFile*>(destination.Get())) {
        result = fMethodFiles->Move(inID, file);
    } else {
        VRefPtr<IFile> named;
        if (project) named = Adopt(project->RetainFileFromProjectMethodName(inNewName, eFAM_None, inToTrash));
        result = VFileError::Throw(named ? named->GetPath() : VFilePath(), VE_FILE_CANNOT_MOVE, VE_OK);
    }
    const VString newKey = _GetMethodKey(inID);
    for (bool preferences : {true, false}) {
        VJSONValue& document = preferences ? fMethodPreferences : fMethodWindowPositions;
        _LoadDocument(document, preferences);
        VJSONObject* object = document.GetObject();
        if (object == nullptr) continue;
        const VJSONValue entry = object->GetProperty(oldKey);
        if (!entry.IsObject()) continue;
        object->RemoveProperty(oldKey);
        object->SetProperty(newKey, entry);
        _WriteDocument(document, preferences);
    }
    return result;
}

bool VZqRepository_file::MoveClass(int32_t inID, const VString& inNewName, bool inToTrash) {
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    if (!project) return false;
    VRefPtr<IFile> destination = Adopt(project->RetainClassFile(inNewName, eFAM_CreateFolders, inToTrash));
    auto* file = dynamic_cast<VFile*>(destination.Get());
    if (file == nullptr || fMethodFiles->Move(inID, file) != VE_OK) return false;
    fDatabase->InvalidateCompiledCode();
    return true;
}

bool VZqRepository_file::GetMethodNameForTrash(const VString& inName, VString& outName, bool inToTrash) {
    VString name;
    GetUntrashedName(inName, name, true);
    if (!inToTrash) {
        outName = name;
        return true;
    }
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    for (int32_t number = 0;; ++number) {
        GetTrashedName(name, outName, number);
        if (!project || !Adopt(project->RetainFileFromProjectMethodName(outName, eFAM_MustExist, true))) return true;
    }
}

bool VZqRepository_file::GetFormNameForTrash(const VDBZqTableProxy* inTable, const VString& inName, VString& outName,
                                             bool inToTrash) {
    VString name;
    GetUntrashedName(inName, name, true);
    if (!inToTrash) {
        outName = name;
        return true;
    }
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    for (int32_t number = 0;; ++number) {
        GetTrashedName(name, outName, number);
        if (!project || !Adopt(project->RetainFormFile(inTable, outName, eFAM_MustExist, true))) return true;
    }
}

bool VZqRepository_file::GetClassNameForTrash(const VString& inName, VString& outName) {
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    outName = inName;
    for (int32_t number = 1; project && Adopt(project->RetainClassFile(outName, eFAM_MustExist, true)); ++number) {
        outName = inName;
        outName.AppendUniChar(u'_');
        outName.AppendLong(number);
    }
    return true;
}

void VZqRepository_file::GetTrashedClasses(std::vector<VString>& ioNames) {
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    if (!project) return;
    VRefPtr<IFolder> trash = Adopt(project->RetainTrashedClassesFolder(eFAM_MustExist));
    if (!trash) return;
    // A project whose trash is its live Classes folder has nothing in the trash.
    VRefPtr<IFolder> live = Adopt(project->RetainClassesFolder(eFAM_None));
    if (live && live->IsSameFolder(trash.Get())) return;
    std::vector<VRefPtr<IFile>> files;
    trash->GetElements(&files, nullptr);
    for (auto& file : files) {
        if (!HasMethodExtension(file.Get())) continue;
        VString name;
        file->GetNameWithoutExtension(name);
        ioNames.push_back(DecodeReservedFileCharacters(name));
    }
}

bool VZqRepository_file::_CopyFile(IFile* inSource, IFile* inDestination) {
    VMemoryBuffer<> bytes;
    if (inDestination == nullptr || inSource->GetContent(bytes) != VE_OK) return false;
    return inDestination->SetContent(bytes.GetDataPtr(), bytes.GetDataSize()) == VE_OK;
}

namespace {

// The names of a duplicate: the name's trailing number plus 1, 2 ... (or 1, 2 ... appended).
class DuplicateNames {
public:
    explicit DuplicateNames(const VString& inName) {
        int32_t digits = 0;
        fNumber = ExtractLastNumericValueFromString(inName, fBase, &digits);
        if (fNumber == 0) fBase = inName;
    }
    VString Next() {
        ++fNumber;
        VString name(fBase);
        name.AppendLong8(fNumber);
        return name;
    }

private:
    VString fBase;
    int64_t fNumber = 0;
};

}  // namespace

bool VZqRepository_file::_DuplicateFile(const VString& inName, VString* outNewName, bool inClass) {
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    if (!project) return false;
    auto fileOf = [&](const VString& name, CheckFileAccessibilityMode mode) {
        return Adopt(inClass ? project->RetainClassFile(name, mode, false)
                             : project->RetainFileFromProjectMethodName(name, mode, false));
    };
    VRefPtr<IFile> source = fileOf(inName, eFAM_MustExist);
    if (!source) return false;
    DuplicateNames names(inName);
    for (;;) {
        const VString candidate = names.Next();
        VRefPtr<IFile> file = fileOf(candidate, eFAM_None);
        if (!file) return false;
        if (file->Exists()) continue;
        if (!_CopyFile(source.Get(), fileOf(candidate, eFAM_CreateFolders).Get())) return false;
        if (outNewName != nullptr) *outNewName = candidate;
        return true;
    }
}

bool VZqRepository_file::DuplicateProjectMethod(const VString& inName, VString* outNewName) {
    return _DuplicateFile(inName, outNewName, false);
}

bool VZqRepository_file::DuplicateClass(const VString& inName, VString* outNewName) {
    if (!_DuplicateFile(inName, outNewName, true)) return false;
    fDatabase->InvalidateCompiledCode();
    return true;
}

bool VZqRepository_file::DuplicateForm(const VDBZqTableProxy* inTable, const VString& inName, VString* outNewName) {
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    if (!project) return false;
    VRefPtr<IFolder> source = Adopt(project->RetainFormFolder(inTable, inName, eFAM_MustExist, false));
    auto* sourceFolder = dynamic_cast<VFolder*>(source.Get());
    if (sourceFolder == nullptr) return false;
    DuplicateNames names(inName);
    for (;;) {
        const VString candidate = names.Next();
        VRefPtr<IFolder> folder = Adopt(project->RetainFormFolder(inTable, candidate, eFAM_None, false));
        if (!folder) return false;
        if (folder->Exists()) continue;
        auto* target = dynamic_cast<VFolder*>(folder.Get());
        // A copy inside its own source would copy itself without end.
        if (target == nullptr || target->GetPath().IsSameOrChildOf(sourceFolder->GetPath())) return false;
        if (target->Create() != VE_OK || sourceFolder->CopyContentsTo(*target, 0) != VE_OK) return false;
        if (outNewName != nullptr) *outNewName = candidate;
        return true;
    }
}

// ---- Forms ----

void VZqRepository_file::GetFormDependencies(const VFormInfo* inForm, LockList& outLocks) {
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    if (!project || inForm == nullptr) return;
    VString name;
    inForm->GetName(name);
    VRefPtr<IFile> form = Adopt(project->RetainFormFile(inForm->GetTable(), name, eFAM_MustExist, inForm->IsTrashed()));
    if (!form) return;
    VRefPtr<IFolder> folder = Adopt(form->RetainParentFolder());
    std::vector<VRefPtr<IFile>> files;
    GetMethodFilesRecursive(folder.Get(), files);
    for (auto& file : files) {
        const int32_t id = fMethodFiles->_GetMethodID(file.Get(), false, nullptr, true);
        if (id != 0) outLocks.emplace_back(VString(VZqUserLock::kMethod), id);
    }
}

int16_t VZqRepository_file::DeleteForm(const VFormInfo* inForm, VZqUserLock*) {
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    if (!project || inForm == nullptr) return kRepositoryMissing;
    VString name;
    inForm->GetName(name);
    VRefPtr<IFile> form = Adopt(project->RetainFormFile(inForm->GetTable(), name, eFAM_MustExist, inForm->IsTrashed()));
    if (!form) return kRepositoryMissing;
    VRefPtr<IFolder> parent = Adopt(form->RetainParentFolder());
    auto* folder = dynamic_cast<VFolder*>(parent.Get());
    if (folder == nullptr) return 0;
    return folder->Delete(true) == VE_OK ? 0 : kRepositoryFailed;
}

// ---- Per-user documents ----

VString VZqRepository_file::_GetMethodKey(int32_t inID) const {
    VString key;
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    VRefPtr<IFile> file = Adopt(fMethodFiles->RetainMethodFile(inID));
    IFolder* folder = project ? project->GetProjectFolder() : nullptr;
    if (!file || folder == nullptr || !file->GetPath().GetRelativePosixPath(folder->GetPath(), key)) key.Clear();
    return key;
}

VString VZqRepository_file::_GetMethodStamp(int32_t inID) const {
    VString stamp;
    VRefPtr<IFile> file = Adopt(fMethodFiles->RetainMethodFile(inID));
    VTime modified;
    if (file && file->Exists() && file->GetTimeAttributes(&modified, nullptr, nullptr) == VE_OK)
        modified.GetXMLString(stamp, kRfc3339UTC);
    return stamp;
}

void VZqRepository_file::_LoadDocument(VJSONValue& ioDocument, bool inPreferences) {
    if (!ioDocument.IsUndefined()) return;
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    if (!project) return;
    VRefPtr<IFile> file = Adopt(inPreferences ? project->RetainMethodPreferencesFile()
                                              : project->RetainMethodWindowPositionsFile());
    if (!file || !file->Exists()) return;
    StErrorContextInstaller errors(false, true);
    VJSONValue value;
    if (file->GetContentAsJSON(value) == VE_OK) ioDocument = value;
}

void VZqRepository_file::_WriteDocument(const VJSONValue& inDocument, bool inPreferences) {
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    if (!project) return;
    VRefPtr<IFile> file = Adopt(inPreferences ? project->RetainMethodPreferencesFile()
                                              : project->RetainMethodWindowPositionsFile());
    if (!file) return;
    StErrorContextInstaller errors(false, true);
    _WriteJSONFile(file.Get(), inDocument);
}

bool VZqRepository_file::GetMethodPreferences(int32_t inID, VJSONValue& outValue) {
    _LoadDocument(fMethodPreferences, true);
    const VJSONObject* document = fMethodPreferences.GetObject();
    if (document == nullptr) return false;
    outValue = document->GetProperty(_GetMethodKey(inID));
    const VJSONObject* entry = outValue.GetObject();
    if (entry == nullptr) return false;
    VString stamp;
    entry->GetProperty(VString("stamp")).GetString(stamp);
    return stamp.EqualToString(_GetMethodStamp(inID), false);
}

void VZqRepository_file::SetMethodPreferences(int32_t inID, const VJSONValue& inValue) {
    _LoadDocument(fMethodPreferences, true);
    if (!fMethodPreferences.IsObject()) fMethodPreferences = VJSONValue(Adopt(new VJSONObject).Get());
    VRefPtr<VJSONObject> entry = Adopt(new VJSONObject);
    if (const VJSONObject* given = inValue.GetObject()) {
        std::vector<std::pair<VString, VJSONValue>> properties;
        given->GetOrderedProperties(properties);
        for (const auto& property : properties) entry->SetProperty(property.first, property.second);
    }
    entry->SetProperty(VString("stamp"), VJSONValue(_GetMethodStamp(inID)));
    fMethodPreferences.GetObject()->SetProperty(_GetMethodKey(inID), VJSONValue(entry.Get()));
    _WriteDocument(fMethodPreferences, true);
}

bool VZqRepository_file::GetMethodWindowPosition(int32_t inID, VRect& ioRect) {
    _LoadDocument(fMethodWindowPositions, false);
    const VJSONObject* document = fMethodWindowPositions.GetObject();
    if (document == nullptr) return false;
    const VJSONValue value = document->GetProperty(_GetMethodKey(inID));
    const VJSONObject* entry = value.GetObject();
    if (entry == nullptr) return false;
    ioRect = VRect(WholeCoordinate(MemberNumber(entry, "left")), WholeCoordinate(MemberNumber(entry, "top")),
                   WholeCoordinate(MemberNumber(entry, "width")), WholeCoordinate(MemberNumber(entry, "height")));
    return true;
}

void VZqRepository_file::SetMethodWindowPosition(int32_t inID, const VRect& inRect) {
    _LoadDocument(fMethodWindowPositions, false);
    if (!fMethodWindowPositions.IsObject()) fMethodWindowPositions = VJSONValue(Adopt(new VJSONObject).Get());
    VRefPtr<VJSONObject> entry = Adopt(new VJSONObject);
    entry->SetProperty(VString("left"), VJSONValue(inRect.GetLeft()));
    entry->SetProperty(VString("top"), VJSONValue(inRect.GetTop()));
    entry->SetProperty(VString("width"), VJSONValue(inRect.GetWidth()));
    entry->SetProperty(VString("height"), VJSONValue(inRect.GetHeight()));
    fMethodWindowPositions.GetObject()->SetProperty(_GetMethodKey(inID), VJSONValue(entry.Get()));
    _WriteDocument(fMethodWindowPositions, false);
}

// ---- Structure ----

void VZqRepository_file::GetDBZqBaseStructureDefinition(CDBZqBase* inBase, VString& outText) {
    outText.Clear();
    if (inBase == nullptr) return;
    VRefPtr<VValueBag> bag = Adopt(inBase->RetainStructureBag());
    if (!bag) return;
    bag->SortElements(StPackedDictionaryKey("base"), DBZqBagKeys::ordering);
    VBagArray* extras = bag->GetElements(StPackedDictionaryKey("base_extra"));
    if (extras != nullptr && extras->GetCount() == 1) {
        VValueBag* extra = extras->GetNth(1);
        extra->RemoveAttribute(StPackedDictionaryKey("source_code_stamp"));
        extra->RemoveAttribute(StPackedDictionaryKey("intel_code_stamp"));
        extra->RemoveAttribute(StPackedDictionaryKey("intel64_code_stamp"));
    }
    outText = VString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE base SYSTEM \"");
    outText.AppendString(VString(kStructureDTDAddress));
    outText.AppendString(VString("\" >\n"));
    bag->DumpXML(outText, VString("base"), true);
}

VError VZqRepository_file::SaveDBZqBaseStructureDefinition(CDBZqBase* inBase, IFile* inFile) {
    if (inBase == nullptr || inFile == nullptr || inBase->IsRemote()) return VE_OK;
    VString text;
    GetDBZqBaseStructureDefinition(inBase, text);
    return inFile->SetContentAsString(text, VTC_UTF_8, eCRM_NONE, false);
}

void VZqRepository_file::SaveStructureDefinitionIfNecessary() {
    CDBZqBase* base = fDatabase != nullptr ? fDatabase->GetDBZqBase() : nullptr;
    if (base == nullptr || base->IsRemote()) return;
    const int32_t stamp = base->GetStructureStamp();
    if (stamp == fStructureStamp) return;
    VString text;
    GetDBZqBaseStructureDefinition(base, text);
    if (text.EqualToStringRaw(fLastCatalog)) return;
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    VRefPtr<IFile> file;
    if (project) file = Adopt(project->RetainCatalogFile(eFAM_CreateFolders));
    if (!file) return;
    StErrorContextInstaller errors(false, true);
    if (file->SetContentAsString(text, VTC_UTF_8, eCRM_NONE, false) != VE_OK) return;
    fStructureStamp = stamp;
    fLastCatalog = text;
}

bool VZqRepository_file::SynchronizeParamWithTables(Handle ioParam, const std::vector<int16_t>&,
                                                    const std::vector<int16_t>&, bool* outChanged) {
    const int32_t count = fDatabase != nullptr ? fDatabase->GetLastTableNo() : 0;
    if (ioParam == nullptr) return false;
    if (count > int32_t(ReadParam16(ioParam, kZqParamOffsetTableCount)) &&
        sethsize(ioParam, kZqParamFixedSize + kZqParamTableEntrySize * count) != 0)
        return false;
    if (!WriteParam16(ioParam, kZqParamOffsetTableCount, uint16_t(count))) return false;
    if (outChanged != nullptr) *outChanged = false;
    return true;
}

// ---- The method catalogue ----

VMethodList* VZqRepository_file::CreateProjectMethodList(bool inCompiledMode) {
    return VMethodList_json::Create(fDatabase, inCompiledMode);
}
