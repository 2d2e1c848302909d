// The choice lists of a project: one JSON object in the lists file, a property per list (its
// name) whose value is the list's tree. Numbers are handed out at load in property order and kept
// per name while the project stays open.
#include "VEnumManager.h"

#include "VTree.h"
#include "VZqDatabase.h"
#include "VZqProject.h"
#include "VZqUserLockManager.h"
#include "nuxo/IFileSystemObject.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONPropertyIterator.h"
#include "nuxo/VJSONWriter.h"

using nuxo::VString;

namespace {

// The name memory's order: case and accents aside.
struct LessWithoutDiacritics {
    bool operator()(const VString& a, const VString& b) const { return a.CompareToString(b, false) == nuxo::CR_SMALLER; }
};

constexpr uint32_t kIndentedWriting = nuxo::kJSONWriteQuoted | nuxo::kJSONWriteIndented;

}  // namespace

VEnumManager_json::VEnumManager_json(VZqDatabase* database) : VEnumManager(database) { _LoadFromFile(); }

nuxo::IFile* VEnumManager_json::_RetainFile(bool forWriting) const {
    VZqProject* project = fDatabase != nullptr ? fDatabase->RetainProject() : nullptr;
    if (project == nullptr) return nullptr;
    nuxo::IFile* file = project->RetainListsFile(forWriting ? eFAM_CreateFolders : eFAM_MustExist);
    project->Release();
    return file;
}

bool VEnumManager_json::_LoadFromFile() {
    _Clear();
    fDocument.SetUndefined();
    std::map<VString, int32_t, LessWithoutDiacritics> previous(fNameMemory.begin(), fNameMemory.end());
    fNameMemory.clear();
    bool ok = true;
    nuxo::VRefPtr<nuxo::IFile> file = nuxo::VRefPtr<nuxo::IFile>::Adopt(_RetainFile(false));
    if (file != nullptr) {
        nuxo::VJSONValue document;
        const nuxo::VError parsed = nuxo::VJSONImporter::ParseFile(file.Get(), document);
        fDocument = document;
        if (parsed != nuxo::VE_OK || !document.IsObject()) {
            ok = false;
        } else {
            for (nuxo::VJSONPropertyIterator it(document.GetObject()); !it.IsAtEnd(); it.Next()) {
                const VString& name = it.GetName();
                auto known = previous.find(name);
                const int32_t number = known != previous.end() ? known->second : ++fLastNumber;
                nuxo::VRefPtr<VEnumInfo> entry = nuxo::VRefPtr<VEnumInfo>::Adopt(new VEnumInfo(number, name));
                _AddToMap(entry.Get());
                fNameMemory.emplace_back(name, number);
            }
            fChangeGuard.UpdateTimeStamp(file.Get());
        }
    }
    if (fDocument.IsUndefined()) fDocument = nuxo::VJSONValue(nuxo::kJSONObject);
    return ok;
}

bool VEnumManager_json::Reload() {
    _Clear();
    return _LoadFromFile();
}

bool VEnumManager_json::Save() {
    nuxo::VRefPtr<nuxo::IFile> file = nuxo::VRefPtr<nuxo::IFile>::Adopt(_RetainFile(true));
    if (file == nullptr) return false;
    if (!fChangeGuard.CanOverwriteFile(file.Get())) return false;
    VString text;
    bool ok = fDocument.Stringify(text, kIndentedWriting) == nuxo::VE_OK &&
              file->SetContentAsString(text, nuxo::VTC_UTF_8, nuxo::eCRM_NONE, false) == nuxo::VE_OK;
    fChangeGuard.UpdateTimeStamp(file.Get());
    return ok;
}

bool VEnumManager_json::IsLocked() const {
    nuxo::VRefPtr<nuxo::IFile> file = nuxo::VRefPtr<nuxo::IFile>::Adopt(_RetainFile(true));
    if (file == nullptr) return false;
    if (file->Exists()) return !file->IsWritable();
    VZqProject* project = fDatabase->RetainProject();
    const bool writable = project != nullptr && project->IsWritable();
    if (project != nullptr) project->Release();
    return !writable;
}

VZqUserLock* VEnumManager_json::_BeginChange(VZqUserLock* lock, int16_t& outError) const {
    outError = kEnumChangeRefused;
    if (IsLocked() || fDatabase == nullptr) return nullptr;
    VZqUserLock* held = _AcquireForChange(lock);
    if (held != nullptr) outError = 0;
    return held;
}

int16_t VEnumManager_json::SaveByName(VTree* tree, const VString& name, VZqUserLock* lock, int32_t* outNumber) {
    if (outNumber != nullptr) *outNumber = -1;
    int16_t error = 0;
    nuxo::VRefPtr<VZqUserLock> held = nuxo::VRefPtr<VZqUserLock>::Adopt(_BeginChange(lock, error));
    if (held == nullptr) return error;
    int32_t number = 0;
    if (!FindByName(name, &number)) {
        number = ++fLastNumber;
        nuxo::VRefPtr<VEnumInfo> entry = nuxo::VRefPtr<VEnumInfo>::Adopt(new VEnumInfo(number, name));
        _AddToMap(entry.Get());
    }
    // An existing list keeps the name it is stored under.
    VString stored;
    FindByID(number, stored);
    nuxo::VJSONValue content;
    if (tree != nullptr) tree->SaveToJSON(content);
    if (fDocument.IsObject()) fDocument.SetProperty(stored, content);
    ++fStamp;
    const bool saved = Save();
    if (outNumber != nullptr) *outNumber = number;
    return saved ? 0 : kEnumWriteFailed;
}

int16_t VEnumManager_json::SaveByID(VTree* tree, int32_t number, VZqUserLock* lock) {
    int16_t error = 0;
    nuxo::VRefPtr<VZqUserLock> held = nuxo::VRefPtr<VZqUserLock>::Adopt(_BeginChange(lock, error));
    if (held == nullptr) return error;
    VString name;
    if (!FindByID(number, name)) return kEnumNotFound;
    nuxo::VJSONValue content;
    if (tree != nullptr) tree->SaveToJSON(content);
    if (fDocument.IsObject()) fDocument.SetProperty(name, content);
    ++fStamp;
    return Save() ? 0 : kEnumWriteFailed;
}

int16_t VEnumManager_json::Rename(int32_t number, const VString& name, VZqUserLock* lock) {
    int16_t error = 0;
    nuxo::VRefPtr<VZqUserLock> held = nuxo::VRefPtr<VZqUserLock>::Adopt(_BeginChange(lock, error));
    if (held == nullptr) return error;
    VString old;
    if (!FindByID(number, old)) return kEnumNotFound;
    // Two lists under one property would lose one of them.
    int32_t other = 0;
    if (FindByName(name, &other) && other != number) return kEnumNameInUse;
    if (nuxo::VJSONObject* object = fDocument.GetObject()) {
        const nuxo::VJSONValue content = fDocument.GetProperty(old);
        object->RemoveProperty(old);
        fDocument.SetProperty(name, content);
    }
    nuxo::VRefPtr<VEnumInfo> entry = nuxo::VRefPtr<VEnumInfo>::Adopt(new VEnumInfo(number, name));
    _AddToMap(entry.Get());
    ++fStamp;
    return Save() ? 0 : kEnumWriteFailed;
}

int16_t VEnumManager_json::Delete(int32_t number, VZqUserLock* lock) {
    int16_t error = 0;
    nuxo::VRefPtr<VZqUserLock> held = nuxo::VRefPtr<VZqUserLock>::Adopt(_BeginChange(lock, error));
    if (held == nullptr) return error;
    VString name;
    if (!FindByID(number, name)) return kEnumNotFound;
    if (nuxo::VJSONObject* object = fDocument.GetObject()) object->RemoveProperty(name);
    _Remove(number);
    ++fStamp;
    return Save() ? 0 : kEnumWriteFailed;
}

VTree* VEnumManager_json::CreateVTreeFromEnum(int32_t number) {
    VString name;
    if (!FindByID(number, name) || !fDocument.IsObject()) return nullptr;
    auto* tree = new VTree(fDatabase);
    tree->LoadFromJSON(fDocument.GetProperty(name));
    return tree;
}
