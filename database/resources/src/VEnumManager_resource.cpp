// The choice lists of a binary structure: the name table in 'LEZq' 0 (a value bag stream of
// "Enum" elements with "ID" and "Name"), each list's archive in 'List' n. Old structures hold the
// name table as a count and 34-byte records (a Pascal name of 32 bytes, a 16-bit number).
#include <algorithm>
#include <cstring>

#include "CPseudoResContainer.h"
#include "ResourceHandles.h"
#include "VEnumManager.h"
#include "VTree.h"
#include "VTreeCommands.h"
#include "VUniToMacConverter.h"
#include "VZqDatabase.h"
#include "VZqUserLockManager.h"
#include "nuxo/VBlob.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"

using nuxo::VString;

namespace {

constexpr uint32_t kNameTableType = nuxo::MakeOsType("LEZq");
constexpr uint32_t kListType = nuxo::MakeOsType("List");
const nuxo::StPackedDictionaryKey kEnumElement("Enum");
const nuxo::StPackedDictionaryKey kIDKey("ID");
const nuxo::StPackedDictionaryKey kNameKey("Name");

constexpr int32_t kLegacyRecordOffset = 6;
constexpr int32_t kLegacyRecordSize = 34;

nuxo::VLong Long(int32_t value) {
    nuxo::VLong number;
    number.FromLong(value);
    return number;
}

}  // namespace

VEnumManager_resource* VEnumManager_resource::Create(VZqDatabase* database) {
    auto* store = new VEnumManager_resource(database);
    if (!store->_LoadFromResource()) {
        delete store;
        return nullptr;
    }
    return store;
}

VEnumManager_resource* VEnumManager_resource::CreateFromOldData(Handle data) {
    if (data == nullptr) return nullptr;
    auto* store = new VEnumManager_resource(nullptr);
    store->_LoadFromOldHandle(data);
    return store;
}

bool VEnumManager_resource::_LoadFromResource() {
    CPseudoResContainer* container = fDatabase != nullptr ? fDatabase->GetMainResContainer() : nullptr;
    if (container == nullptr) return true;
    nuxo::VBlobWithPtr blob;
    if (container->GetResBlob(kNameTableType, 0, false, blob, nullptr) != kResOK || blob.GetSize() == 0) return true;
    nuxo::VRefPtr<nuxo::VValueBag> bag = nuxo::VRefPtr<nuxo::VValueBag>::Adopt(new nuxo::VValueBag);
    nuxo::VConstPtrStream stream(blob.GetDataPtr(), blob.GetSize());
    if (stream.OpenReading() != nuxo::VE_OK) return false;
    const nuxo::VError read = bag->ReadFromStream(&stream);
    stream.CloseReading();
    if (read != nuxo::VE_OK) return false;
    const nuxo::VBagArray* elements = bag->GetElements(kEnumElement);
    for (nuxo::VIndex i = 1; elements != nullptr && i <= elements->GetCount(); ++i) {
        nuxo::VRefPtr<VEnumInfo> entry = nuxo::VRefPtr<VEnumInfo>::Adopt(VEnumInfo::_CreateFromBag(elements->GetNth(i)));
        _AddToMap(entry.Get());
    }
    return true;
}

bool VEnumManager_resource::_LoadFromOldHandle(Handle data) {
    if (data == nullptr) return false;
    const int32_t size = GetHandleSize(data);
    if (size < 2) return true;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*data);
    int16_t count;
    std::memcpy(&count, bytes, 2);
    for (int32_t k = 0; k < count; ++k) {
        // The records are checked against the handle: a count larger than its records reads none
        // past them.
        const int32_t at = kLegacyRecordOffset + kLegacyRecordSize * k;
        if (at + kLegacyRecordSize > size) break;
        const uint8_t length = std::min<uint8_t>(bytes[at], 31);
        VString name;
        MacStringToVString(bytes + at + 1, length, name);
        int16_t number;
        std::memcpy(&number, bytes + at + 32, 2);
        nuxo::VRefPtr<VEnumInfo> entry = nuxo::VRefPtr<VEnumInfo>::Adopt(new VEnumInfo(number, name));
        _AddToMap(entry.Get());
    }
    return true;
}

void VEnumManager_resource::SaveToBag(nuxo::VValueBag& ioBag) const {
    for (const auto& [number, entry] : fIndex) {
        nuxo::VRefPtr<nuxo::VValueBag> element = nuxo::VRefPtr<nuxo::VValueBag>::Adopt(new nuxo::VValueBag);
        element->SetAttribute(kIDKey, Long(number));
        element->SetAttribute(kNameKey, entry->GetName());
        ioBag.AddElement(kEnumElement, element.Get());
    }
}

bool VEnumManager_resource::Reload() {
    _Clear();
    return _LoadFromResource();
}

bool VEnumManager_resource::Save() {
    CPseudoResContainer* container = fDatabase != nullptr ? fDatabase->GetMainResContainer() : nullptr;
    if (container == nullptr) return false;
    nuxo::VRefPtr<nuxo::VValueBag> bag = nuxo::VRefPtr<nuxo::VValueBag>::Adopt(new nuxo::VValueBag);
    SaveToBag(*bag);
    nuxo::VPtrStream stream;
    if (stream.OpenWriting() != nuxo::VE_OK) return false;
    const nuxo::VError written = bag->WriteToStream(&stream);
    stream.CloseWriting();
    if (written != nuxo::VE_OK) return false;
    return container->AddResData(stream.GetDataPtr(), int32_t(stream.GetDataSize()), kNameTableType, 0, nullptr,
                                 nullptr, true) == kResOK;
}

int16_t VEnumManager_resource::SaveByName(VTree* tree, const VString& name, VZqUserLock* lock, int32_t* outNumber) {
    if (outNumber != nullptr) *outNumber = -1;
    Handle data = nullptr;
    int16_t result = VTreeCommands::CommandZq_StreamListInNewHandle(tree, &data);
    if (result != 0) return result;
    CPseudoResContainer* container = fDatabase != nullptr ? fDatabase->GetMainResContainer() : nullptr;
    nuxo::VRefPtr<VZqUserLock> held = nuxo::VRefPtr<VZqUserLock>::Adopt(_AcquireForChange(lock));
    if (container == nullptr || held == nullptr) {
        DisposeHandle(data);
        return kEnumChangeRefused;
    }
    int32_t number = 0;
    const bool known = FindByName(name, &number);
    if (!known) {
        int16_t error = 0;
        number = container->UniqueID32(kListType, &error);
    }
    result = container->AddResData(*data, GetHandleSize(data), kListType, number, nullptr, nullptr, true);
    DisposeHandle(data);
    if (result == kResOK && !known) {
        nuxo::VRefPtr<VEnumInfo> entry = nuxo::VRefPtr<VEnumInfo>::Adopt(new VEnumInfo(number, name));
        _AddToMap(entry.Get());
    }
    if (result == kResOK && outNumber != nullptr) *outNumber = number;
    ++fStamp;
    if (result == kResOK && !known && !Save()) result = kEnumWriteFailed;
    return result;
}

int16_t VEnumManager_resource::SaveByID(VTree* tree, int32_t number, VZqUserLock* lock) {
    Handle data = nullptr;
    int16_t result = VTreeCommands::CommandZq_StreamListInNewHandle(tree, &data);
    if (result != 0) return result;
    CPseudoResContainer* container = fDatabase != nullptr ? fDatabase->GetMainResContainer() : nullptr;
    nuxo::VRefPtr<VZqUserLock> held = nuxo::VRefPtr<VZqUserLock>::Adopt(_AcquireForChange(lock));
    if (container == nullptr || held == nullptr) {
        DisposeHandle(data);
        return kEnumChangeRefused;
    }
    result = kEnumNotFound;
    if (fIndex.count(number) != 0) {
        result = container->AddResData(*data, GetHandleSize(data), kListType, number, nullptr, nullptr, true);
        ++fStamp;
    }
    DisposeHandle(data);
    return result;
}

int16_t VEnumManager_resource::Rename(int32_t number, const VString& name, VZqUserLock* lock) {
    nuxo::VRefPtr<VZqUserLock> held = nuxo::VRefPtr<VZqUserLock>::Adopt(_AcquireForChange(lock));
    if (held == nullptr) return kEnumChangeRefused;
    if (fIndex.count(number) == 0) return kEnumNotFound;
    nuxo::VRefPtr<VEnumInfo> entry = nuxo::VRefPtr<VEnumInfo>::Adopt(new VEnumInfo(number, name));
    _AddToMap(entry.Get());
    ++fStamp;
    return Save() ? 0 : kEnumWriteFailed;
}

int16_t VEnumManager_resource::Delete(int32_t number, VZqUserLock* lock) {
    CPseudoResContainer* container = fDatabase != nullptr ? fDatabase->GetMainResContainer() : nullptr;
    if (container == nullptr) return kEnumChangeRefused;
    nuxo::VRefPtr<VZqUserLock> held = nuxo::VRefPtr<VZqUserLock>::Adopt(_AcquireForChange(lock));
    if (held == nullptr) return kEnumChangeRefused;
    if (fIndex.count(number) == 0) return kEnumNotFound;
    container->RemoveResource(kListType, number);
    _Remove(number);
    ++fStamp;
    return Save() ? 0 : kEnumWriteFailed;
}

VTree* VEnumManager_resource::CreateVTreeFromEnum(int32_t number) {
    CPseudoResContainer* container = fDatabase != nullptr ? fDatabase->GetMainResContainer() : nullptr;
    if (container == nullptr) return nullptr;
    int16_t error = 0;
    Handle data = container->GetRes(kListType, number, &error);
    if (data == nullptr) return nullptr;
    container->SetPurgeable(kListType, number, false);
    VTreeArchiveReader reader{reinterpret_cast<const uint8_t*>(*data), size_t(GetHandleSize(data))};
    VTree* tree = nullptr;
    const int32_t version = VTreeCommands::LoadArchivingVersion(reader);
    if (version == 0) {
        VTreeArchiveReader legacy{reader.fBytes, reader.fSize};
        tree = VTreeCommands::LoadItemListRecsFromBuffer(legacy, fDatabase);
    } else if (version == 1) {
        tree = VTreeCommands::LoadVTreeFromBuffer_v11(reader, fDatabase);
    }
    container->SetPurgeable(kListType, number, true);
    return tree;
}

void VEnumManager_resource::Repair_AddEntry(int32_t number) {
    VString name("__recovered_");
    name.AppendLong(number);
    nuxo::VRefPtr<VEnumInfo> entry = nuxo::VRefPtr<VEnumInfo>::Adopt(new VEnumInfo(number, name));
    _AddToMap(entry.Get());
}
