// The classic resource format, big-endian: header (data offset, map offset, data length, map
// length); at the map, 22 bytes reserved, 2 of attributes, then the type list's and the name list's
// offsets from the map; the type list is a count minus one and 8-byte entries (type, count minus
// one, offset of the reference list from the type list); a reference is 12 bytes (number, name
// offset, attributes, 24-bit offset of the data from the data start, reserved); a resource's data
// is a 32-bit length followed by its bytes.
#include "VMacResourceMgr.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>

#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "ResourceHandles.h"
#include "VUniToMacConverter.h"
#include "nuxo/VBlob.h"
#include "nuxo/VScalars.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VValueBag.h"
#include "nuxo/XMacFile.h"

namespace {

uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Whether [offset, offset + length) lies inside a block of `size` bytes, without overflow.
bool Inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

nuxo::VString MacRomanName(const uint8_t* characters, uint8_t length) {
    nuxo::VString name;
    MacStringToVString(characters, length, name);
    return name;
}

constexpr uint32_t kStringListType = nuxo::MakeOsType("STR#");

nuxo::VLong Long(int32_t value) {
    nuxo::VLong number;
    number.FromLong(value);
    return number;
}

const nuxo::StPackedDictionaryKey kResourceElement("resource");
const nuxo::StPackedDictionaryKey kTypeKey("type");
const nuxo::StPackedDictionaryKey kIDKey("id");
const nuxo::StPackedDictionaryKey kNameKey("name");
const nuxo::StPackedDictionaryKey kAttributesKey("attributes");
const nuxo::StPackedDictionaryKey kDataKey("data");

}  // namespace

std::unique_ptr<VLegacyResourceFile> VLegacyResourceFile::Parse(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size < 16) return nullptr;
    const uint32_t dataOffset = Read32(bytes), mapOffset = Read32(bytes + 4);
    const uint32_t dataLength = Read32(bytes + 8), mapLength = Read32(bytes + 12);
    if (!Inside(dataOffset, dataLength, size) || !Inside(mapOffset, mapLength, size) || mapLength < 30) return nullptr;
    const uint8_t* map = bytes + mapOffset;
    const uint32_t typeListOffset = Read16(map + 24), nameListOffset = Read16(map + 26);
    if (!Inside(typeListOffset, 2, mapLength)) return nullptr;
    const uint8_t* typeList = map + typeListOffset;
    const uint32_t typeCount = uint32_t(Read16(typeList) + 1) & 0xFFFF;  // 0xFFFF: no type
    if (!Inside(typeListOffset + 2, uint64_t(typeCount) * 8, mapLength)) return nullptr;
    auto file = std::unique_ptr<VLegacyResourceFile>(new VLegacyResourceFile);
    // Reference lists and data blocks may not be shared: overlapping lists would let a small
    // file expand into many copies of the same bytes.
    uint64_t references = 0, copied = 0;
    for (uint32_t t = 0; t < typeCount; ++t) {
        const uint8_t* entry = typeList + 2 + t * 8;
        const uint32_t type = Read32(entry);
        const uint32_t count = uint32_t(Read16(entry + 4)) + 1;
        const uint64_t refOffset = uint64_t(typeListOffset) + Read16(entry + 6);
        if (!Inside(refOffset, uint64_t(count) * 12, mapLength)) return nullptr;
        references += count;
        if (references * 12 > mapLength) return nullptr;
        for (uint32_t r = 0; r < count; ++r) {
            const uint8_t* ref = map + refOffset + r * 12;
            VLegacyResource resource;
            resource.fType = type;
            resource.fNumber = int16_t(Read16(ref));
            const uint16_t nameOffset = Read16(ref + 2);
            resource.fAttributes = ref[4];
            const uint32_t at = Read32(ref + 4) & 0x00FFFFFF;
            if (!Inside(at, 4, dataLength)) return nullptr;
            const uint32_t length = Read32(bytes + dataOffset + at);
            if (!Inside(uint64_t(at) + 4, length, dataLength)) return nullptr;
            copied += uint64_t(length) + 4;
            if (copied > dataLength) return nullptr;
            const uint8_t* data = bytes + dataOffset + at + 4;
            resource.fData.assign(data, data + length);
            // A name is a length byte and its Mac Roman characters in the name list.
            if (nameOffset != 0xFFFF) {
                const uint64_t nameAt = uint64_t(nameListOffset) + nameOffset;
                if (!Inside(nameAt, 1, mapLength) || !Inside(nameAt + 1, map[nameAt], mapLength)) return nullptr;
                resource.fName = MacRomanName(map + nameAt + 1, map[nameAt]);
            }
            file->_Add(std::move(resource));
        }
    }
    return file;
}

std::unique_ptr<VLegacyResourceFile> VLegacyResourceFile::ParseBag(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size == 0) return nullptr;
    nuxo::VRefPtr<nuxo::VValueBag> bag = nuxo::VRefPtr<nuxo::VValueBag>::Adopt(new nuxo::VValueBag);
    nuxo::VConstPtrStream stream(bytes, size);
    if (stream.OpenReading() != nuxo::VE_OK) return nullptr;
    const nuxo::VError read = bag->ReadFromStream(&stream);
    stream.CloseReading();
    if (read != nuxo::VE_OK) return nullptr;
    auto file = std::unique_ptr<VLegacyResourceFile>(new VLegacyResourceFile);
    const nuxo::VBagArray* elements = bag->GetElements(kResourceElement);
    for (nuxo::VIndex i = 1; elements != nullptr && i <= elements->GetCount(); ++i) {
        const nuxo::VValueBag* element = elements->GetNth(i);
        nuxo::VLong type, number, attributes;
        nuxo::VBlobWithPtr data;
        if (element == nullptr || !element->GetAttribute(kTypeKey, type) || !element->GetAttribute(kIDKey, number) ||
            !element->GetAttribute(kDataKey, data))
            return nullptr;
        if (number.GetLong() < INT16_MIN || number.GetLong() > INT16_MAX) return nullptr;
        VLegacyResource resource;
        resource.fType = uint32_t(type.GetLong());
        resource.fNumber = int16_t(number.GetLong());
        element->GetAttribute(kNameKey, resource.fName);
        if (element->GetAttribute(kAttributesKey, attributes)) resource.fAttributes = uint8_t(attributes.GetLong());
        const auto* first = static_cast<const uint8_t*>(data.GetDataPtr());
        if (data.GetSize() > 0) resource.fData.assign(first, first + data.GetSize());
        file->_Add(std::move(resource));
    }
    return file;
}

bool VLegacyResourceFile::WriteBag(const std::vector<VLegacyResource>& resources, std::vector<uint8_t>& outBytes) {
    nuxo::VRefPtr<nuxo::VValueBag> bag = nuxo::VRefPtr<nuxo::VValueBag>::Adopt(new nuxo::VValueBag);
    for (const VLegacyResource& resource : resources) {
        nuxo::VRefPtr<nuxo::VValueBag> element = nuxo::VRefPtr<nuxo::VValueBag>::Adopt(new nuxo::VValueBag);
        element->SetAttribute(kTypeKey, Long(int32_t(resource.fType)));
        element->SetAttribute(kIDKey, Long(resource.fNumber));
        element->SetAttribute(kNameKey, resource.fName);
        element->SetAttribute(kAttributesKey, Long(resource.fAttributes));
        element->SetAttribute(kDataKey, nuxo::VBlobWithPtr(resource.fData.data(), resource.fData.size()));
        bag->AddElement(kResourceElement, element.Get());
    }
    nuxo::VPtrStream stream;
    if (stream.OpenWriting() != nuxo::VE_OK) return false;
    nuxo::VError written = bag->WriteToStream(&stream);
    stream.CloseWriting();
    if (written != nuxo::VE_OK) return false;
    const auto* first = static_cast<const uint8_t*>(stream.GetDataPtr());
    outBytes.assign(first, first + stream.GetDataSize());
    return true;
}

void VLegacyResourceFile::_Add(VLegacyResource resource) {
    const std::pair<uint32_t, int16_t> key{resource.fType, resource.fNumber};
    auto known = fIndex.find(key);
    if (known != fIndex.end()) {
        fResources[known->second] = std::move(resource);
        return;
    }
    if (std::find(fTypes.begin(), fTypes.end(), resource.fType) == fTypes.end()) fTypes.push_back(resource.fType);
    fIndex[key] = fResources.size();
    fResources.push_back(std::move(resource));
}

const VLegacyResource* VLegacyResourceFile::Find(uint32_t type, int16_t number) const {
    auto found = fIndex.find({type, number});
    return found == fIndex.end() ? nullptr : &fResources[found->second];
}

const std::vector<uint8_t>* VLegacyResourceFile::Get(uint32_t type, int16_t number) const {
    const VLegacyResource* resource = Find(type, number);
    return resource == nullptr ? nullptr : &resource->fData;
}

const VLegacyResource* VLegacyResourceFile::FindNamed(uint32_t type, const nuxo::VString& name) const {
    for (const VLegacyResource& resource : fResources)
        if (resource.fType == type && resource.fName.EqualToStringRaw(name)) return &resource;
    return nullptr;
}

uint32_t VLegacyResourceFile::GetIndType(int32_t index) const {
    return index >= 1 && index <= CountTypes() ? fTypes[size_t(index - 1)] : 0;
}

int32_t VLegacyResourceFile::CountResources(uint32_t type) const {
    int32_t count = 0;
    for (const VLegacyResource& resource : fResources) count += resource.fType == type ? 1 : 0;
    return count;
}

const VLegacyResource* VLegacyResourceFile::GetIndResource(uint32_t type, int32_t index) const {
    if (index < 1) return nullptr;
    for (const VLegacyResource& resource : fResources)
        if (resource.fType == type && --index == 0) return &resource;
    return nullptr;
}

bool VLegacyResourceFile::Remove(uint32_t type, int16_t number) {
    auto found = fIndex.find({type, number});
    if (found == fIndex.end()) return false;
    fResources.erase(fResources.begin() + std::ptrdiff_t(found->second));
    fIndex.clear();
    fTypes.clear();
    for (size_t i = 0; i < fResources.size(); ++i) {
        fIndex[{fResources[i].fType, fResources[i].fNumber}] = i;
        if (std::find(fTypes.begin(), fTypes.end(), fResources[i].fType) == fTypes.end())
            fTypes.push_back(fResources[i].fType);
    }
    return true;
}

// ---- the manager

VMacResourceMgr* VMacResourceMgr::Get() {
    static VMacResourceMgr sManager;
    return &sManager;
}

int16_t VMacResourceMgr::CurResFile() const {
    std::lock_guard<std::recursive_mutex> lock(fLock);
    return fCurrent;
}

void VMacResourceMgr::UseResFile(int16_t number) {
    std::lock_guard<std::recursive_mutex> lock(fLock);
    if (number == -1 || fFiles.count(number) != 0) fCurrent = number;
}

int16_t VMacResourceMgr::OpenResFile(const nuxo::VFile& file) {
    int16_t number = -1;
    OpenVFileResourceFork(file, 1, number);
    return number;
}

void VMacResourceMgr::CloseResFile(int16_t number) {
    std::lock_guard<std::recursive_mutex> lock(fLock);
    for (auto it = fGiven.begin(); it != fGiven.end();) {
        if (it->second.fFile == number) {
            DisposeHandle(it->first);
            it = fGiven.erase(it);
        } else {
            ++it;
        }
    }
    fFiles.erase(number);
    if (fCurrent == number) fCurrent = -1;
}

bool VMacResourceMgr::IsOpen(int16_t number) const {
    std::lock_guard<std::recursive_mutex> lock(fLock);
    return fFiles.count(number) != 0;
}

bool VMacResourceMgr::GetResourceData(int16_t number, uint32_t type, int16_t resourceNumber,
                                      std::vector<uint8_t>& outData) const {
    std::lock_guard<std::recursive_mutex> lock(fLock);
    auto file = fFiles.find(number);
    const std::vector<uint8_t>* data = file == fFiles.end() ? nullptr : file->second->Get(type, resourceNumber);
    if (data == nullptr) return false;
    outData = *data;
    return true;
}

Handle VMacResourceMgr::_Give(int16_t file, const VLegacyResource* resource) {
    if (resource == nullptr) {
        fLastError = -192;
        return nullptr;
    }
    for (const auto& [handle, given] : fGiven)
        if (given.fFile == file && given.fType == resource->fType && given.fNumber == resource->fNumber) {
            fLastError = 0;
            return handle;
        }
    Handle handle = NewHandle(int32_t(resource->fData.size()));
    if (handle == nullptr) {
        fLastError = kMemFullErr;
        return nullptr;
    }
    if (!resource->fData.empty()) std::memcpy(*handle, resource->fData.data(), resource->fData.size());
    fGiven[handle] = Given{file, resource->fType, resource->fNumber};
    fLastError = 0;
    return handle;
}

Handle VMacResourceMgr::GetFileResource(int16_t file, uint32_t type, int16_t number) {
    return _GiveFromFile(file, [&](const VLegacyResourceFile& inFile) { return inFile.Find(type, number); });
}

Handle VMacResourceMgr::GetFileNamedResource(int16_t file, uint32_t type, const nuxo::VString& name) {
    return _GiveFromFile(file, [&](const VLegacyResourceFile& inFile) { return inFile.FindNamed(type, name); });
}

Handle VMacResourceMgr::GetFileIndResource(int16_t file, uint32_t type, int32_t index) {
    return _GiveFromFile(file, [&](const VLegacyResourceFile& inFile) { return inFile.GetIndResource(type, index); });
}

int32_t VMacResourceMgr::CountFileTypes(int16_t file) const {
    std::lock_guard<std::recursive_mutex> lock(fLock);
    auto found = fFiles.find(_Resolve(file));
    return found == fFiles.end() ? 0 : found->second->CountTypes();
}

uint32_t VMacResourceMgr::GetFileIndType(int16_t file, int32_t index) const {
    std::lock_guard<std::recursive_mutex> lock(fLock);
    auto found = fFiles.find(_Resolve(file));
    return found == fFiles.end() ? 0 : found->second->GetIndType(index);
}

int32_t VMacResourceMgr::CountFileResources(int16_t file, uint32_t type) const {
    std::lock_guard<std::recursive_mutex> lock(fLock);
    auto found = fFiles.find(_Resolve(file));
    return found == fFiles.end() ? 0 : found->second->CountResources(type);
}

int16_t VMacResourceMgr::RemoveResource(int16_t file, Handle data) {
    std::lock_guard<std::recursive_mutex> lock(fLock);
    auto given = fGiven.find(data);
    auto found = fFiles.find(_Resolve(file));
    if (given == fGiven.end() || found == fFiles.end() || given->second.fFile != found->first) {
        fLastError = -192;
        return fLastError;
    }
    found->second->Remove(given->second.fType, given->second.fNumber);
    DisposeHandle(data);
    fGiven.erase(given);
    fLastError = 0;
    return 0;
}

bool VMacResourceMgr::GetResInfo(Handle data, int16_t* outNumber, uint32_t* outType, nuxo::VString* outName) {
    std::lock_guard<std::recursive_mutex> lock(fLock);
    auto given = fGiven.find(data);
    auto file = given == fGiven.end() ? fFiles.end() : fFiles.find(given->second.fFile);
    const VLegacyResource* resource =
        file == fFiles.end() ? nullptr : file->second->Find(given->second.fType, given->second.fNumber);
    if (resource == nullptr) {
        fLastError = -192;
        return false;
    }
    if (outNumber != nullptr) *outNumber = resource->fNumber;
    if (outType != nullptr) *outType = resource->fType;
    if (outName != nullptr) *outName = resource->fName;
    fLastError = 0;
    return true;
}

int16_t VMacResourceMgr::GetResAttrs(Handle data) {
    std::lock_guard<std::recursive_mutex> lock(fLock);
    auto given = fGiven.find(data);
    auto file = given == fGiven.end() ? fFiles.end() : fFiles.find(given->second.fFile);
    const VLegacyResource* resource =
        file == fFiles.end() ? nullptr : file->second->Find(given->second.fType, given->second.fNumber);
    fLastError = resource == nullptr ? -192 : 0;
    return resource == nullptr ? 0 : resource->fAttributes;
}

void VMacResourceMgr::ReleaseResource(Handle data) {
    std::lock_guard<std::recursive_mutex> lock(fLock);
    auto given = fGiven.find(data);
    if (given == fGiven.end()) {
        fLastError = -192;
        return;
    }
    DisposeHandle(data);
    fGiven.erase(given);
    fLastError = 0;
}

int16_t OpenVFileResourceFork(const nuxo::VFile& file, int8_t /*permission*/, int16_t& outNumber) {
    outNumber = -1;
    nuxo::VString posix;
    file.GetPath().GetPosixPath(posix);
    std::ifstream in(nuxo::XMacFile::AllocatePosixPathFromString(posix), std::ios::binary);
    if (!in) return -43;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return -43;
    // The classic form's header checks are strict enough to tell it from a bag stream.
    std::unique_ptr<VLegacyResourceFile> parsed = VLegacyResourceFile::Parse(bytes.data(), bytes.size());
    if (parsed == nullptr) parsed = VLegacyResourceFile::ParseBag(bytes.data(), bytes.size());
    if (parsed == nullptr) return -39;
    VMacResourceMgr* manager = VMacResourceMgr::Get();
    std::lock_guard<std::recursive_mutex> lock(manager->fLock);
    // Numbers are handed out from 1 up and reused only after the counter wraps past the open ones.
    for (int32_t tries = 0; tries < 0x7FFF; ++tries) {
        int16_t number = manager->fNextNumber;
        manager->fNextNumber = number == 0x7FFF ? int16_t(1) : int16_t(number + 1);
        if (manager->fFiles.count(number) == 0) {
            manager->fFiles[number] = std::move(parsed);
            outNumber = number;
            return 0;
        }
    }
    return -42;  // too many files open
}

// ---- the chain

VResourceChain::~VResourceChain() {
    for (auto it = fFiles.rbegin(); it != fFiles.rend(); ++it) {
        VMacResourceMgr::Get()->UpdateResFile(it->first);
        if (it->second) VMacResourceMgr::Get()->CloseResFile(it->first);
    }
}

void VResourceChain::AddRef(int16_t number, bool closeOnRemoval) {
    if (number == -1 || GoodRef(number)) return;
    fFiles.emplace_back(number, closeOnRemoval);
}

bool VResourceChain::GoodRef(int16_t number, bool* outClose) const {
    for (const auto& [file, close] : fFiles)
        if (file == number) {
            if (outClose != nullptr) *outClose = close;
            return true;
        }
    return false;
}

void VResourceChain::CloseResFile(int16_t number) {
    for (auto it = fFiles.begin(); it != fFiles.end(); ++it)
        if (it->first == number) {
            VMacResourceMgr::Get()->UpdateResFile(number);
            if (it->second) VMacResourceMgr::Get()->CloseResFile(number);
            fFiles.erase(it);
            return;
        }
}

int16_t VResourceChain::GetNth(int32_t index) const {
    return index >= 0 && index < Count() ? fFiles[size_t(index)].first : int16_t(-1);
}

int32_t VResourceChain::CountTypes() const {
    int32_t count = 0;
    for (const auto& entry : fFiles) count += VMacResourceMgr::Get()->CountFileTypes(entry.first);
    return count;
}

int32_t VResourceChain::CountResources(uint32_t type) const {
    int32_t count = 0;
    for (const auto& entry : fFiles) count += VMacResourceMgr::Get()->CountFileResources(entry.first, type);
    return count;
}

void VResourceChain::GetIndType(uint32_t& outType, int32_t index) const {
    if (index < 1) return;
    int32_t before = 0;
    for (const auto& entry : fFiles) {
        const int32_t here = VMacResourceMgr::Get()->CountFileTypes(entry.first);
        if (index <= before + here) {
            outType = VMacResourceMgr::Get()->GetFileIndType(entry.first, index - before);
            return;
        }
        before += here;
    }
}

Handle VResourceChain::GetResource(uint32_t type, int16_t number) const {
    for (auto it = fFiles.rbegin(); it != fFiles.rend(); ++it)
        if (Handle found = VMacResourceMgr::Get()->GetFileResource(it->first, type, number)) return found;
    return nullptr;
}

Handle VResourceChain::GetNamedResource(uint32_t type, const uint8_t* pascalName) const {
    if (pascalName == nullptr) return nullptr;
    nuxo::VString name;
    MacStringToVString(pascalName + 1, pascalName[0], name);
    for (auto it = fFiles.rbegin(); it != fFiles.rend(); ++it)
        if (Handle found = VMacResourceMgr::Get()->GetFileNamedResource(it->first, type, name)) return found;
    return nullptr;
}

Handle VResourceChain::GetIndResource(uint32_t type, int32_t index) const {
    if (index < 1) return nullptr;
    int32_t before = 0;
    for (auto it = fFiles.rbegin(); it != fFiles.rend(); ++it) {
        const int32_t here = VMacResourceMgr::Get()->CountFileResources(it->first, type);
        if (index <= before + here) {
            if (Handle found = VMacResourceMgr::Get()->GetFileIndResource(it->first, type, index - before))
                return found;
        }
        before += here;
    }
    return nullptr;
}

void VResourceChain::ParseStringList(const uint8_t* data, size_t size, std::vector<std::string>& outStrings) {
    outStrings.clear();
    if (data == nullptr || size < 2) return;
    const int32_t count = int16_t(Read16(data));
    size_t at = 2;
    for (int32_t i = 0; i < count && at < size; ++i) {
        const size_t length = data[at];
        if (at + 1 + length > size) break;
        outStrings.emplace_back(reinterpret_cast<const char*>(data + at + 1), length);
        at += 1 + length;
    }
}

bool VResourceChain::GetStringList(int16_t list, std::vector<std::string>& outStrings) const {
    outStrings.clear();
    std::vector<uint8_t> data;
    if (!GetResource(kStringListType, list, data)) return false;
    ParseStringList(data.data(), data.size(), outStrings);
    return true;
}

bool VResourceChain::GetIndString(int16_t list, int16_t index, std::string& outBytes) const {
    outBytes.clear();
    std::vector<std::string> strings;
    if (index < 1 || !GetStringList(list, strings) || size_t(index) > strings.size()) return false;
    outBytes = strings[size_t(index - 1)];
    return true;
}

void VResourceChain::GetIndString(uint8_t* outString, int16_t list, int16_t index) const {
    if (outString == nullptr) return;
    std::string bytes;
    GetIndString(list, index, bytes);
    outString[0] = uint8_t(bytes.size());
    if (!bytes.empty()) std::memcpy(outString + 1, bytes.data(), bytes.size());
}

int32_t VResourceChain::CountTypes(int16_t file) const {
    return GoodRef(file) ? VMacResourceMgr::Get()->CountFileTypes(file) : CountTypes();
}

int32_t VResourceChain::CountResources(int16_t file, uint32_t type) const {
    return GoodRef(file) ? VMacResourceMgr::Get()->CountFileResources(file, type) : CountResources(type);
}

void VResourceChain::GetIndType(int16_t file, uint32_t& outType, int32_t index) const {
    if (!GoodRef(file)) {
        GetIndType(outType, index);
        return;
    }
    if (const uint32_t type = VMacResourceMgr::Get()->GetFileIndType(file, index)) outType = type;
}

Handle VResourceChain::GetResource(int16_t file, uint32_t type, int16_t number) const {
    return GoodRef(file) ? VMacResourceMgr::Get()->GetFileResource(file, type, number) : GetResource(type, number);
}

Handle VResourceChain::GetIndResource(int16_t file, uint32_t type, int32_t index) const {
    return GoodRef(file) ? VMacResourceMgr::Get()->GetFileIndResource(file, type, index) : GetIndResource(type, index);
}

int16_t VResourceChain::RemoveResource(int16_t file, Handle data) {
    if (file == -1) {
        if (fFiles.empty()) return VMacResourceMgr::Get()->ResError();
        file = GetLast();
    }
    if (GoodRef(file)) VMacResourceMgr::Get()->RemoveResource(file, data);
    return VMacResourceMgr::Get()->ResError();
}

int16_t VResourceChain::GetResInfo(Handle data, int16_t* outNumber, uint32_t* outType, nuxo::VString* outName) const {
    VMacResourceMgr::Get()->GetResInfo(data, outNumber, outType, outName);
    return VMacResourceMgr::Get()->ResError();
}

void VResourceChain::ReleaseResource(Handle data) const { VMacResourceMgr::Get()->ReleaseResource(data); }

bool VResourceChain::GetResource(uint32_t type, int16_t number, std::vector<uint8_t>& outData) const {
    for (auto it = fFiles.rbegin(); it != fFiles.rend(); ++it)
        if (VMacResourceMgr::Get()->GetResourceData(it->first, type, number, outData)) return true;
    return false;
}
