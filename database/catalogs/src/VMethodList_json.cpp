// The project method list: loading from the method files and the attributes cache, lookups,
// changes and saving.
#include "VMethodList_json.h"

#include <algorithm>
#include <mutex>

#include "FormulaUtilities.h"
#include "VFileMethodRepository.h"
#include "VMethodInfo.h"
#include "VZqDatabase.h"
#include "VZqProject.h"
#include "VZqRepository.h"
#include "VZqRepository_file.h"
#include "VZqUserLockManager.h"
#include "ZqFileExtensions.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFileError.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VJSONCloner.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VTime.h"

using namespace nuxo;

const VString VMethodList_json::kMethods("methods");
const VString VMethodList_json::kTimeStamp("timeStamp");
const VString VMethodList_json::kAttributes("attributes");

namespace {

VRefPtr<VJSONObject> NewObject() { return VRefPtr<VJSONObject>::Adopt(new VJSONObject); }

VRefPtr<VJSONObject> CopyOf(const VJSONObject* inObject) {
    VRefPtr<VJSONObject> copy = NewObject();
    if (inObject != nullptr) {
        VJSONCloner cloner;
        inObject->CloneProperties(cloner, copy.Get());
    }
    return copy;
}

VString StampOf(const VTime& inTime) {
    VString text;
    inTime.GetRfc3339String(text, kRfc3339UTC);
    return text;
}

VString Now() {
    VTime now;
    now.FromSystemTime();
    return StampOf(now);
}

bool SameRESTTable(const VJSONObject* inOld, const VJSONObject* inNew) {
    VString oldTable, newTable;
    VMethodInfoKeys::GetRESTTable(inOld, oldTable);
    VMethodInfoKeys::GetRESTTable(inNew, newTable);
    return oldTable.EqualToString(newTable, false);
}

bool StartsWith(const VString& inName, const VString& inPrefix) {
    if (inName.GetLength() < inPrefix.GetLength()) return false;
    VString start(inName);
    start.Truncate(inPrefix.GetLength());
    return start.EqualToString(inPrefix, false);
}

// A method file's name: a valid method name once the trash decoration is taken off.
bool IsMethodName(VZqDatabase* inDatabase, const VString& inName) {
    VString bare;
    VZqRepository::GetUntrashedName(inName, bare, true);
    if (bare.IsEmpty()) return false;
    const int32_t type = GetSingleTokenType(inDatabase, bare);
    return type == 9 || type == 11;
}

}  // namespace

VMethodList_json* VMethodList_json::Create(VZqDatabase* inDatabase, bool inCompiledMode) {
    auto* list = new VMethodList_json(inDatabase);
    list->_LoadFromDisk(inCompiledMode);
    return list;
}

// ---- loading

void VMethodList_json::_ScanFolder(IFolder* inFolder, bool inTrashed, const VJSONObject* inCache,
                                   std::vector<Desc>& ioEntries) {
    if (inFolder == nullptr) return;
    std::vector<VRefPtr<IFile>> files;
    inFolder->GetElements(&files, nullptr);
    std::vector<std::pair<VString, VRefPtr<IFile>>> named;
    for (VRefPtr<IFile>& file : files) {
        VString name;
        file->GetName(name);
        named.emplace_back(name, file);
    }
    // By name in code units: the numbers handed out below follow this order.
    std::sort(named.begin(), named.end(),
              [](const auto& a, const auto& b) { return a.first.CompareToStringRaw(b.first) == CR_SMALLER; });
    VFileMethodRepository* store = fDatabase->GetFileMethodRepository();
    for (auto& [fileName, file] : named) {
        VString extension;
        file->GetExtension(extension);
        if (!extension.EqualToStringRaw(kZqMethodExtension)) continue;
        VString encoded;
        file->GetNameWithoutExtension(encoded);
        const VString name = DecodeReservedFileCharacters(encoded);
        if (!IsMethodName(fDatabase, name)) continue;
        VTime modified;
        file->GetTimeAttributes(&modified, nullptr, nullptr);
        const VString stamp = StampOf(modified);
        VRefPtr<VJSONObject> attributes;
        const VJSONValue cached = inCache != nullptr ? inCache->GetProperty(name) : VJSONValue();
        const VJSONValue cachedStamp = cached.IsObject() ? cached.GetObject()->GetProperty(kTimeStamp) : VJSONValue();
        VString cachedText;
        if (cachedStamp.IsString()) cachedStamp.GetString(cachedText);
        if (cachedStamp.IsString() && cachedText.EqualToStringRaw(stamp)) {
            const VJSONValue value = cached.GetObject()->GetProperty(kAttributes);
            if (value.IsObject()) attributes = VRefPtr<VJSONObject>(value.GetObject());
        } else {
            // Method files are written with LF; the attributes line is read with CR line ends.
            VString text;
            if (file->GetContentAsString(text, VTC_UTF_8, eCRM_CR) == VE_OK)
                attributes = VRefPtr<VJSONObject>::Adopt(VFileMethodRepository::CreateAttributesFromMethodCode(text));
        }
        if (!attributes) attributes = NewObject();
        const int32_t number = store != nullptr ? store->_GetMethodID(file.Get(), true, nullptr, false) : 0;
        if (number == 0) continue;
        Desc desc;
        desc.number = number;
        desc.name = name;
        desc.stamp = stamp;
        desc.attributes = attributes;
        desc.trashed = inTrashed;
        ioEntries.push_back(std::move(desc));
    }
}

void VMethodList_json::_LoadFromDisk(bool inCompiledMode) {
    VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(fDatabase != nullptr ? fDatabase->RetainProject() : nullptr);
    std::vector<Desc> entries;
    VRefPtr<VJSONObject> cache;
    if (project) {
        // A missing, unreadable or damaged cache is no cache.
        StErrorContextInstaller silent(false);
        VRefPtr<IFile> cacheFile = VRefPtr<IFile>::Adopt(project->RetainMethodAttributesFile(eFAM_MustExist));
        VJSONValue content;
        if (cacheFile && cacheFile->GetContentAsJSON(content) == VE_OK && content.IsObject()) {
            const VJSONValue methods = content.GetObject()->GetProperty(kMethods);
            if (methods.IsObject()) cache = VRefPtr<VJSONObject>(methods.GetObject());
        }
    }
    VFileMethodRepository* store = fDatabase != nullptr ? fDatabase->GetFileMethodRepository() : nullptr;
    if (project && cache && inCompiledMode) {
        // Compiled: the cache alone, no folder scanned and no method file read. The store of a new
        // opening knows no file yet: a cached method counts when its file exists.
        std::vector<std::pair<VString, VJSONValue>> properties;
        cache->GetOrderedProperties(properties);
        for (const auto& [name, value] : properties) {
            Desc desc;
            desc.name = name;
            const VJSONObject* object = value.GetObject();
            const VJSONValue stamp = object != nullptr ? object->GetProperty(kTimeStamp) : VJSONValue();
            if (stamp.IsString()) stamp.GetString(desc.stamp);
            const VJSONValue attributes = object != nullptr ? object->GetProperty(kAttributes) : VJSONValue();
            desc.attributes = attributes.IsObject() ? VRefPtr<VJSONObject>(attributes.GetObject()) : NewObject();
            VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(project->RetainFileFromProjectMethodName(name, eFAM_None, false));
            desc.number = file && store != nullptr ? store->_GetMethodID(file.Get(), true, nullptr, true) : 0;
            if (desc.number != 0) entries.push_back(std::move(desc));
        }
    } else if (project) {
        VRefPtr<IFolder> methods = VRefPtr<IFolder>::Adopt(project->RetainMethodsFolder(eFAM_MustExist));
        VRefPtr<IFolder> trashed = VRefPtr<IFolder>::Adopt(project->RetainTrashedMethodsFolder(eFAM_MustExist));
        _ScanFolder(methods.Get(), false, cache.Get(), entries);
        _ScanFolder(trashed.Get(), true, cache.Get(), entries);
    }
    std::unique_lock<std::shared_mutex> lock(fLock);
    fEntries = std::move(entries);
    _RebuildIndexes();
    _SaveLocked();
    _Touch();
}

void VMethodList_json::_RebuildIndexes() {
    fNames.clear();
    fNumbers.clear();
    fNumbers.max_load_factor(1.0f);
    for (size_t i = 0; i < fEntries.size(); ++i) {
        if (fEntries[i].number == 0) continue;
        fNumbers[fEntries[i].number] = i;
        fNames[fEntries[i].name] = i;
    }
}

// ---- saving

void VMethodList_json::_Save() {
    std::unique_lock<std::shared_mutex> lock(fLock);
    _SaveLocked();
}

void VMethodList_json::_SaveLocked() {
    VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(fDatabase != nullptr ? fDatabase->RetainProject() : nullptr);
    if (!project || !project->IsWritable() || fDatabase->IsCompiled()) return;
    VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(project->RetainMethodAttributesFile(eFAM_CreateFolders));
    if (!file) return;
    VFileMethodRepository* store = fDatabase->GetFileMethodRepository();
    VRefPtr<VJSONObject> methods = NewObject();
    for (Desc& desc : fEntries) {
        if (desc.number == 0) continue;
        if (desc.dirty && store != nullptr && store->SaveMethodAttributes(desc.number, desc.attributes.Get()) == VE_OK)
            desc.dirty = false;
        VRefPtr<VJSONObject> entry = NewObject();
        entry->SetProperty(kTimeStamp, VJSONValue(desc.stamp));
        if (desc.attributes && !desc.attributes->IsEmpty())
            entry->SetProperty(kAttributes, VJSONValue(desc.attributes.Get()));
        methods->SetProperty(desc.name, VJSONValue(entry.Get()));
    }
    VRefPtr<VJSONObject> root = NewObject();
    root->SetProperty(kMethods, VJSONValue(methods.Get()));
    VString text;
    VJSONWriter writer(kJSONWriteQuoted | kJSONWriteIndented);
    if (writer.StringifyObject(root.Get(), text) != VE_OK) return;
    // Written whole at once: a reader sees the old cache or the new one.
    file->SetContentAsString(text, VTC_UTF_8, eCRM_NONE, false);
}

void VMethodList_json::SaveMethodAttributesFile() {
    VRefPtr<VZqUserLock> lock = VRefPtr<VZqUserLock>::Adopt(_AcquireLock(nullptr));
    if (lock) _Save();
}

// ---- lookups

VMethodInfo* VMethodList_json::_MakeInfo(const Desc& inDesc) const {
    return new VMethodInfo_json(fDatabase, inDesc.number, inDesc.name, inDesc.trashed, inDesc.attributes.Get());
}

const VMethodList_json::Desc* VMethodList_json::_Find(int32_t inNumber) const {
    auto found = fNumbers.find(inNumber);
    return found != fNumbers.end() ? &fEntries[found->second] : nullptr;
}

VMethodList_json::Desc* VMethodList_json::_Find(int32_t inNumber) {
    auto found = fNumbers.find(inNumber);
    return found != fNumbers.end() ? &fEntries[found->second] : nullptr;
}

VMethodInfo* VMethodList_json::RetainMethodInfo(int32_t inNumber) const {
    std::shared_lock<std::shared_mutex> lock(fLock);
    const Desc* desc = _Find(inNumber);
    return desc != nullptr ? _MakeInfo(*desc) : nullptr;
}

VMethodInfo* VMethodList_json::RetainMethodInfo(const VString& inName) const {
    std::shared_lock<std::shared_mutex> lock(fLock);
    auto found = fNames.find(inName);
    return found != fNames.end() ? _MakeInfo(fEntries[found->second]) : nullptr;
}

int32_t VMethodList_json::GetMethodIDFromName(const VString& inName) const {
    std::shared_lock<std::shared_mutex> lock(fLock);
    VIntlMgr* intl = VIntlMgr::GetDefaultMgr();
    const UniChar wildcard = intl != nullptr ? intl->GetWildChar() : u'@';
    if (inName.FindUniChar(wildcard) > 0) {
        for (const auto& [name, position] : fNames)
            if (name.EqualToString_Like(inName, false)) return fEntries[position].number;
        return 0;
    }
    auto found = fNames.find(inName);
    return found != fNames.end() ? fEntries[found->second].number : 0;
}

int32_t VMethodList_json::GetCount() const {
    std::shared_lock<std::shared_mutex> lock(fLock);
    return int32_t(fEntries.size());
}

bool VMethodList_json::GetMethodName(int32_t inNumber, VString& outName) const {
    std::shared_lock<std::shared_mutex> lock(fLock);
    const Desc* desc = _Find(inNumber);
    if (desc == nullptr || desc->name.IsEmpty()) {
        outName.Clear();
        return false;
    }
    outName = desc->name;
    return true;
}

VMethodInfo* VMethodList_json::RetainNthMethodInfo(int32_t inPosition) const {
    std::shared_lock<std::shared_mutex> lock(fLock);
    if (inPosition < 1 || inPosition > int32_t(fEntries.size())) return nullptr;
    const Desc& desc = fEntries[size_t(inPosition - 1)];
    return desc.number != 0 ? _MakeInfo(desc) : nullptr;
}

VMethodInfo* VMethodList_json::RetainExportedMethodInfo(int32_t& ioPosition) const {
    std::shared_lock<std::shared_mutex> lock(fLock);
    for (int32_t position = std::max(ioPosition, 1); position <= int32_t(fEntries.size()); ++position) {
        const Desc& desc = fEntries[size_t(position - 1)];
        if (desc.number != 0 && VMethodInfoKeys::GetBool(desc.attributes.Get(), VMethodInfoKeys::shared)) {
            ioPosition = position;
            return _MakeInfo(desc);
        }
    }
    ioPosition = int32_t(fEntries.size()) + 1;
    return nullptr;
}

VJSONObject* VMethodList_json::RetainMethodAttributesByID(int32_t inNumber) const {
    std::shared_lock<std::shared_mutex> lock(fLock);
    const Desc* desc = _Find(inNumber);
    if (desc == nullptr || !desc->attributes) return nullptr;
    desc->attributes->Retain();
    return desc->attributes.Get();
}

void VMethodList_json::GetTrashedMethods(std::vector<int32_t>& ioNumbers) const {
    std::shared_lock<std::shared_mutex> lock(fLock);
    for (const Desc& desc : fEntries)
        if (desc.number != 0 && desc.trashed) ioNumbers.push_back(desc.number);
}

bool VMethodList_json::HasAtLeastOneExportedMethod() const {
    std::shared_lock<std::shared_mutex> lock(fLock);
    for (const Desc& desc : fEntries)
        if (desc.attributes && !desc.trashed && VMethodInfoKeys::GetBool(desc.attributes.Get(), VMethodInfoKeys::shared))
            return true;
    return false;
}

void VMethodList_json::GetCompilerMethods(std::vector<int32_t>& ioNumbers) const {
    static const VString prefix("Compiler_");
    std::shared_lock<std::shared_mutex> lock(fLock);
    for (const Desc& desc : fEntries)
        if (desc.number != 0 && StartsWith(desc.name, prefix)) ioNumbers.push_back(desc.number);
}

void VMethodList_json::GetRemoteMethods(std::vector<int32_t>& ioNumbers) const {
    std::shared_lock<std::shared_mutex> lock(fLock);
    for (const Desc& desc : fEntries)
        if (desc.number != 0 && VMethodInfoKeys::GetBool(desc.attributes.Get(), VMethodInfoKeys::executedOnServer))
            ioNumbers.push_back(desc.number);
}

void VMethodList_json::GetRESTMethods(int16_t inTable, std::vector<VRefPtr<VMethodInfo const>>& ioMethods) const {
    VString tableName;
    if (inTable != 0) {
        VDBZqTableProxy* table = fDatabase != nullptr ? fDatabase->GetCritHandle(inTable) : nullptr;
        if (table == nullptr) return;
        table->GetName(tableName);
    }
    std::shared_lock<std::shared_mutex> lock(fLock);
    for (const Desc& desc : fEntries) {
        if (desc.number == 0 || desc.trashed || VMethodInfoKeys::GetRESTMode(desc.attributes.Get()) == eMethodREST_None)
            continue;
        if (inTable != 0) {
            VString name;
            VMethodInfoKeys::GetRESTTable(desc.attributes.Get(), name);
            if (!name.EqualToString(tableName, false)) continue;
        }
        ioMethods.push_back(VRefPtr<VMethodInfo const>::Adopt(
            new VMethodInfo_json(fDatabase, desc.number, desc.name, false, desc.attributes.Get())));
    }
}

// ---- changes

void VMethodList_json::_UpdateMethodAttribute(Desc& ioDesc, VJSONObject* inAttributes, bool& ioREST,
                                              bool& ioThreadSafety) {
    const VJSONObject* old = ioDesc.attributes.Get();
    if (VMethodInfoKeys::GetRESTMode(old) != VMethodInfoKeys::GetRESTMode(inAttributes) ||
        !SameRESTTable(old, inAttributes))
        ioREST = true;
    if (VMethodInfoKeys::GetThreadSafety(old) != VMethodInfoKeys::GetThreadSafety(inAttributes)) ioThreadSafety = true;
    ioDesc.stamp = Now();
    ioDesc.dirty = true;
    ioDesc.attributes = VRefPtr<VJSONObject>(inAttributes);
}

bool VMethodList_json::AddMethod(int32_t inNumber, const VString& inName, VJSONObject* inAttributes,
                                 VZqUserLock* inLock) {
    if (inNumber == 0 || inAttributes == nullptr || inName.IsEmpty()) return false;
    VRefPtr<VZqUserLock> lock = VRefPtr<VZqUserLock>::Adopt(_AcquireLock(inLock));
    if (!lock) return false;
    bool rest = false, code = false, done = false;
    {
        std::unique_lock<std::shared_mutex> guard(fLock);
        Desc* desc = _Find(inNumber);
        if (desc != nullptr) {
            if (desc->name.EqualToStringRaw(inName)) {
                const VJSONObject* old = desc->attributes.Get();
                rest = VMethodInfoKeys::GetRESTMode(old) != VMethodInfoKeys::GetRESTMode(inAttributes) ||
                       !SameRESTTable(old, inAttributes);
                code = VMethodInfoKeys::GetThreadSafety(old) != VMethodInfoKeys::GetThreadSafety(inAttributes);
                desc->stamp = Now();
                desc->attributes = VRefPtr<VJSONObject>(inAttributes);
                _SaveLocked();
                done = true;
            }
        } else {
            Desc added;
            added.number = inNumber;
            added.name = inName;
            added.stamp = Now();
            added.attributes = VRefPtr<VJSONObject>(inAttributes);
            added.dirty = true;
            fEntries.push_back(std::move(added));
            fNumbers[inNumber] = fEntries.size() - 1;
            fNames.emplace(inName, fEntries.size() - 1);  // a taken name keeps its owner
            rest = VMethodInfoKeys::GetRESTMode(inAttributes) != eMethodREST_None;
            code = true;
            _SaveLocked();
            done = true;
        }
    }
    lock = nullptr;
    if (done) _Notify(rest, code);
    return done;
}

bool VMethodList_json::SetMethodAttributes(int32_t inNumber, VJSONObject* inAttributes, VZqUserLock* inLock) {
    if (inNumber == 0 || inAttributes == nullptr) return false;
    VRefPtr<VZqUserLock> lock = VRefPtr<VZqUserLock>::Adopt(_AcquireLock(inLock));
    if (!lock) return false;
    bool rest = false, code = false;
    {
        std::unique_lock<std::shared_mutex> guard(fLock);
        Desc* desc = _Find(inNumber);
        if (desc == nullptr) return false;
        _UpdateMethodAttribute(*desc, inAttributes, rest, code);
        _SaveLocked();
    }
    lock = nullptr;
    _Notify(rest, code);
    return true;
}

bool VMethodList_json::SetMethodName(int32_t inNumber, const VString& inName, VZqUserLock* inLock) {
    bool trashed = false;
    {
        std::shared_lock<std::shared_mutex> guard(fLock);
        const Desc* desc = _Find(inNumber);
        if (desc == nullptr) return false;
        trashed = desc->trashed;
    }
    return _SetMethodName(inNumber, inName, trashed, inLock);
}

bool VMethodList_json::SetMethodTrashed(int32_t inNumber, const VString& inName, bool inTrashed, VZqUserLock* inLock) {
    return _SetMethodName(inNumber, inName, inTrashed, inLock);
}

bool VMethodList_json::_SetMethodName(int32_t inNumber, const VString& inName, bool inTrashed, VZqUserLock* inLock) {
    VRefPtr<VZqUserLock> lock = VRefPtr<VZqUserLock>::Adopt(_AcquireLock(inLock));
    if (!lock) return false;
    bool result = false, rest = false;
    {
        std::unique_lock<std::shared_mutex> guard(fLock);
        Desc* desc = _Find(inNumber);
        if (desc == nullptr || !desc->attributes) return false;
        desc->attributes = CopyOf(desc->attributes.Get());
        rest = VMethodInfoKeys::GetRESTMode(desc->attributes.Get()) != eMethodREST_None;
        if (desc->name.EqualToStringRaw(inName) && desc->trashed == inTrashed) {
            _SaveLocked();
            result = true;
        } else {
            auto* repository = dynamic_cast<VZqRepository_file*>(fDatabase->GetRepository());
            VError error = VE_INVALID_PARAMETER;
            if (repository != nullptr && !inName.IsEmpty()) {
                guard.unlock();  // the repository asks the database (hence this list) for the attributes
                error = repository->MoveProjectMethod(inNumber, inName, inTrashed);
                guard.lock();
                desc = _Find(inNumber);
            }
            if (error == VE_OK && desc != nullptr) {
                const size_t position = size_t(desc - fEntries.data());
                auto owner = fNames.find(desc->name);
                if (owner != fNames.end() && owner->second == position) fNames.erase(owner);
                desc->name = inName;
                desc->trashed = inTrashed;
                fNames.emplace(inName, position);
                _SaveLocked();
                result = true;
            }
        }
    }
    lock = nullptr;
    _Notify(rest, true);
    return result;
}

bool VMethodList_json::Remove(int32_t inNumber, VZqUserLock* inLock) {
    VRefPtr<VZqUserLock> lock = VRefPtr<VZqUserLock>::Adopt(_AcquireLock(inLock));
    if (!lock) return false;
    bool rest = false;
    {
        std::unique_lock<std::shared_mutex> guard(fLock);
        Desc* desc = _Find(inNumber);
        if (desc == nullptr) return false;
        const size_t position = size_t(desc - fEntries.data());
        rest = VMethodInfoKeys::GetRESTMode(desc->attributes.Get()) != eMethodREST_None;
        auto owner = fNames.find(desc->name);
        if (owner != fNames.end() && owner->second == position) fNames.erase(owner);
        fNumbers.erase(inNumber);
        desc->number = 0;
        desc->name.Clear();
        desc->attributes = nullptr;
        desc->dirty = false;
        _SaveLocked();
    }
    lock = nullptr;
    _Notify(rest, true);
    return true;
}

bool VMethodList_json::ApplyFlagsToAllMethodsStartingWith(EMethodPropertyFlag inFlag, bool inValue,
                                                          const VString& inPattern, std::vector<int32_t>*) {
    const VString key = MethodPropertyFlagToString(inFlag);
    if (key.IsEmpty()) return false;
    VRefPtr<VZqUserLock> lock = VRefPtr<VZqUserLock>::Adopt(_AcquireLock(nullptr));
    if (!lock) return false;
    bool matched = false, rest = false, code = false;
    {
        std::unique_lock<std::shared_mutex> guard(fLock);
        for (Desc& desc : fEntries) {
            if (desc.number == 0 || !desc.name.EqualToString_Like(inPattern, false)) continue;
            VRefPtr<VJSONObject> attributes = CopyOf(desc.attributes.Get());
            if (inValue) {
                VJSONValue value;
                value.SetBool(true);
                attributes->SetProperty(key, value);
            } else {
                attributes->RemoveProperty(key);
            }
            _UpdateMethodAttribute(desc, attributes.Get(), rest, code);
            matched = true;
        }
        if (matched) _SaveLocked();
    }
    lock = nullptr;
    if (matched) _Notify(rest, code);
    return matched;
}

int32_t VMethodList_json::ClearRESTForTable(int16_t inTable) {
    VRefPtr<VZqUserLock> lock = VRefPtr<VZqUserLock>::Adopt(_AcquireLock(nullptr));
    if (!lock) return 0;
    VString tableName;
    VDBZqTableProxy* table = fDatabase->GetCritHandle(inTable);
    if (table != nullptr) table->GetName(tableName);
    bool changed = false;
    {
        std::unique_lock<std::shared_mutex> guard(fLock);
        for (Desc& desc : fEntries) {
            if (desc.number == 0 || table == nullptr) continue;
            VString name;
            VMethodInfoKeys::GetRESTTable(desc.attributes.Get(), name);
            if (name.IsEmpty() || !name.EqualToString(tableName, false)) continue;
            VRefPtr<VJSONObject> attributes = CopyOf(desc.attributes.Get());
            attributes->RemoveProperty(VMethodInfoKeys::publishedZqMobile);
            desc.attributes = attributes;
            changed = true;
        }
        _SaveLocked();
    }
    lock = nullptr;
    _Notify(changed, false);
    return 0;
}
