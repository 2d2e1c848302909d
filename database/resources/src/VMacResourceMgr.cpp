// The classic resource format, big-endian: header (data offset, map offset, data length, map
// length); at the map, 22 bytes reserved, 2 of attributes, then the type list's and the name list's
// offsets from the map; the type list is a count minus one and 8-byte entries (type, count minus
// one, offset of the reference list from the type list); a reference is 12 bytes (number, name
// offset, attributes, 24-bit offset of the data from the data start, reserved); a resource's data
// is a 32-bit length followed by its bytes.
#include "VMacResourceMgr.h"

#include <fstream>
#include <iterator>

#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "nuxo/XMacFile.h"

namespace {

uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Whether [offset, offset + length) lies inside a block of `size` bytes, without overflow.
bool Inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

}  // namespace

std::unique_ptr<VLegacyResourceFile> VLegacyResourceFile::Parse(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size < 16) return nullptr;
    const uint32_t dataOffset = Read32(bytes), mapOffset = Read32(bytes + 4);
    const uint32_t dataLength = Read32(bytes + 8), mapLength = Read32(bytes + 12);
    if (!Inside(dataOffset, dataLength, size) || !Inside(mapOffset, mapLength, size) || mapLength < 30) return nullptr;
    const uint8_t* map = bytes + mapOffset;
    const uint32_t typeListOffset = Read16(map + 24);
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
            const int16_t number = int16_t(Read16(ref));
            const uint32_t at = Read32(ref + 4) & 0x00FFFFFF;
            if (!Inside(at, 4, dataLength)) return nullptr;
            const uint32_t length = Read32(bytes + dataOffset + at);
            if (!Inside(uint64_t(at) + 4, length, dataLength)) return nullptr;
            copied += uint64_t(length) + 4;
            if (copied > dataLength) return nullptr;
            const uint8_t* data = bytes + dataOffset + at + 4;
            file->fResources[{type, number}] = std::vector<uint8_t>(data, data + length);
        }
    }
    return file;
}

const std::vector<uint8_t>* VLegacyResourceFile::Get(uint32_t type, int16_t number) const {
    auto found = fResources.find({type, number});
    return found == fResources.end() ? nullptr : &found->second;
}

// ---- the manager

VMacResourceMgr* VMacResourceMgr::Get() {
    static VMacResourceMgr sManager;
    return &sManager;
}

int16_t VMacResourceMgr::CurResFile() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fCurrent;
}

void VMacResourceMgr::UseResFile(int16_t number) {
    std::lock_guard<std::mutex> lock(fLock);
    if (number == -1 || fFiles.count(number) != 0) fCurrent = number;
}

int16_t VMacResourceMgr::OpenResFile(const nuxo::VFile& file) {
    int16_t number = -1;
    OpenVFileResourceFork(file, 1, number);
    return number;
}

void VMacResourceMgr::CloseResFile(int16_t number) {
    std::lock_guard<std::mutex> lock(fLock);
    fFiles.erase(number);
    if (fCurrent == number) fCurrent = -1;
}

bool VMacResourceMgr::IsOpen(int16_t number) const {
    std::lock_guard<std::mutex> lock(fLock);
    return fFiles.count(number) != 0;
}

bool VMacResourceMgr::GetResourceData(int16_t number, uint32_t type, int16_t resourceNumber,
                                      std::vector<uint8_t>& outData) const {
    std::lock_guard<std::mutex> lock(fLock);
    auto file = fFiles.find(number);
    const std::vector<uint8_t>* data = file == fFiles.end() ? nullptr : file->second->Get(type, resourceNumber);
    if (data == nullptr) return false;
    outData = *data;
    return true;
}

int16_t OpenVFileResourceFork(const nuxo::VFile& file, int8_t /*permission*/, int16_t& outNumber) {
    outNumber = -1;
    nuxo::VString posix;
    file.GetPath().GetPosixPath(posix);
    std::ifstream in(nuxo::XMacFile::AllocatePosixPathFromString(posix), std::ios::binary);
    if (!in) return -43;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return -43;
    std::unique_ptr<VLegacyResourceFile> parsed = VLegacyResourceFile::Parse(bytes.data(), bytes.size());
    if (parsed == nullptr) return -39;
    VMacResourceMgr* manager = VMacResourceMgr::Get();
    std::lock_guard<std::mutex> lock(manager->fLock);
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
    for (const auto& [number, owned] : fFiles)
        if (owned) VMacResourceMgr::Get()->CloseResFile(number);
}

void VResourceChain::AddRef(int16_t number, bool owned) {
    if (number == -1) return;
    for (const auto& entry : fFiles)
        if (entry.first == number) return;
    fFiles.emplace_back(number, owned);
}

int16_t VResourceChain::GetNth(int32_t index) const {
    return index >= 0 && index < Count() ? fFiles[size_t(index)].first : int16_t(-1);
}

bool VResourceChain::GetResource(uint32_t type, int16_t number, std::vector<uint8_t>& outData) const {
    for (auto it = fFiles.rbegin(); it != fFiles.rend(); ++it)
        if (VMacResourceMgr::Get()->GetResourceData(it->first, type, number, outData)) return true;
    return false;
}
