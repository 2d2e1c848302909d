// Legacy resource files, opened read-only and known by a 16-bit number: files in the classic
// resource-fork format (a 16-byte header, the resources' data, and a map of types, numbers and
// names) or in the program's own value-bag form; and the ordered chain in which the program looks
// its resources up.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {
class VFile;
}

#include "LegacyHandles.h"

// One resource of a file: type, number, name, attribute byte and data.
struct VLegacyResource {
    uint32_t fType = 0;
    int16_t fNumber = 0;
    nuxo::VString fName;
    uint8_t fAttributes = 0;
    std::vector<uint8_t> fData;
};

// The resources of one file, read whole when it opens, in the file's order (types in the order
// they first appear, then the resources of each type).
class VLegacyResourceFile {
public:
    // Null when the bytes are not a well-formed resource file: every offset and length of the
    // header, the map and the reference lists must lie inside the bytes.
    static std::unique_ptr<VLegacyResourceFile> Parse(const uint8_t* bytes, size_t size);
    // The program's own form: a value bag stream holding one "resource" element per resource
    // (attributes "type", "id", "name", "attributes", "data"). Null when the stream is damaged or
    // an element lacks a type, a number that fits in 16 bits or its data.
    static std::unique_ptr<VLegacyResourceFile> ParseBag(const uint8_t* bytes, size_t size);
    // The bag stream of these resources, which ParseBag reads back.
    static bool WriteBag(const std::vector<VLegacyResource>& resources, std::vector<uint8_t>& outBytes);

    // The data of a resource, or null.
    const std::vector<uint8_t>* Get(uint32_t type, int16_t number) const;
    const VLegacyResource* Find(uint32_t type, int16_t number) const;
    // The first resource of the type with that name (exact characters), or null.
    const VLegacyResource* FindNamed(uint32_t type, const nuxo::VString& name) const;
    size_t Count() const { return fResources.size(); }
    int32_t CountTypes() const { return int32_t(fTypes.size()); }
    // 1-based; 0 outside the range.
    uint32_t GetIndType(int32_t index) const;
    int32_t CountResources(uint32_t type) const;
    // The index-th (1-based) resource of the type, or null.
    const VLegacyResource* GetIndResource(uint32_t type, int32_t index) const;
    bool Remove(uint32_t type, int16_t number);

private:
    void _Add(VLegacyResource resource);

    std::vector<uint32_t> fTypes;
    std::vector<VLegacyResource> fResources;
    std::map<std::pair<uint32_t, int16_t>, size_t> fIndex;
};

int16_t OpenVFileResourceFork(const nuxo::VFile& file, int8_t permission, int16_t& outNumber);

// The legacy resource manager: the open resource files by number, and the current one. The
// handles it gives out stay its own (one per resource, the same on every call) until
// ReleaseResource or until their file closes.
class VMacResourceMgr {
public:
    static VMacResourceMgr* Get();
    // Nothing to prepare: files are opened by path.
    void Init(const nuxo::VString&) {}

    // -1 when no file is current.
    int16_t CurResFile() const;
    // Makes an open file current (-1: none); an unknown number changes nothing.
    void UseResFile(int16_t number);
    // Opens a file read-only: its number, or -1 when it cannot be read or is not a resource file.
    int16_t OpenResFile(const nuxo::VFile& file);
    void CloseResFile(int16_t number);
    // Files are read whole and never written: nothing is pending.
    void UpdateResFile(int16_t) {}
    bool IsOpen(int16_t number) const;
    // A copy of a resource's data; false when the file or the resource is missing.
    bool GetResourceData(int16_t number, uint32_t type, int16_t resourceNumber, std::vector<uint8_t>& outData) const;

    // ---- the calls on one file (the current one for the 1-forms); -1 as file is the current one
    Handle Get1Resource(uint32_t type, int16_t number) { return GetFileResource(CurResFile(), type, number); }
    Handle GetFileResource(int16_t file, uint32_t type, int16_t number);
    Handle GetFileNamedResource(int16_t file, uint32_t type, const nuxo::VString& name);
    Handle GetFileIndResource(int16_t file, uint32_t type, int32_t index);
    int32_t CountFileTypes(int16_t file) const;
    uint32_t GetFileIndType(int16_t file, int32_t index) const;
    int32_t CountFileResources(int16_t file, uint32_t type) const;
    // Removes the resource of a handle from its file (only in memory); the handle is freed.
    int16_t RemoveResource(int16_t file, Handle data);
    // The number, type and name of a handle this manager gave out; false (and -192) otherwise.
    bool GetResInfo(Handle data, int16_t* outNumber, uint32_t* outType, nuxo::VString* outName);
    int16_t GetResAttrs(Handle data);
    void ReleaseResource(Handle data);
    // 0, -192 (resource not found) or -193 (file not open) after the last call.
    int16_t ResError() const { return fLastError; }
    void SetResLoad(bool load) { fResLoad = load; }

private:
    friend int16_t OpenVFileResourceFork(const nuxo::VFile&, int8_t, int16_t&);
    struct Given {
        int16_t fFile;
        uint32_t fType;
        int16_t fNumber;
    };
    Handle _Give(int16_t file, const VLegacyResource* resource);
    // Copies out the resource a look-up finds in an open file; -193 when the file is not open.
    template <typename Lookup>
    Handle _GiveFromFile(int16_t file, Lookup&& lookup) {
        std::lock_guard<std::recursive_mutex> lock(fLock);
        file = _Resolve(file);
        auto found = fFiles.find(file);
        if (found == fFiles.end()) {
            fLastError = -193;
            return nullptr;
        }
        return _Give(file, lookup(*found->second));
    }
    int16_t _Resolve(int16_t file) const { return file == -1 ? fCurrent : file; }

    mutable std::recursive_mutex fLock;
    std::map<int16_t, std::unique_ptr<VLegacyResourceFile>> fFiles;
    std::map<Handle, Given> fGiven;
    int16_t fCurrent = -1;
    int16_t fNextNumber = 1;
    mutable int16_t fLastError = 0;
    bool fResLoad = true;
};

// Opens the resources of a file (only read-only access exists here): outNumber is the file's
// number, -1 when it does not open. Returns 0, or -39 (end of file) for a malformed file and
// -43 (file not found) when it cannot be read.
int16_t OpenVFileResourceFork(const nuxo::VFile& file, int8_t permission, int16_t& outNumber);

// The chain of open resource files. The last file added is the top: look-ups by number and name
// search from the top down; type indexes count from the bottom up.
class VResourceChain : public nuxo::VObject, public nuxo::IRefCountable {
public:
    VResourceChain() = default;
    // Closes the files it owns, from the top down.
    ~VResourceChain() override;

    // Appends a file number, unless it is -1 or already in the chain.
    void AddRef(int16_t number, bool closeOnRemoval);
    // Whether the file is in the chain, and then its close flag.
    bool GoodRef(int16_t number, bool* outClose = nullptr) const;
    // Removes a file of the chain, closing it when the chain owns it; nothing for another file.
    void CloseResFile(int16_t number);
    int32_t Count() const { return int32_t(fFiles.size()); }
    // The n-th file (from 0, the bottom), or -1.
    int16_t GetNth(int32_t index) const;
    // -1 when the chain is empty.
    int16_t GetLast() const { return fFiles.empty() ? int16_t(-1) : fFiles.back().first; }

    int32_t CountTypes() const;
    int32_t CountResources(uint32_t type) const;
    // 1-based over the files from the bottom up; outType is left alone past the total.
    void GetIndType(uint32_t& outType, int32_t index) const;
    // Handles owned by the resource manager (ReleaseResource gives them back), or null.
    Handle GetResource(uint32_t type, int16_t number) const;
    Handle GetNamedResource(uint32_t type, const uint8_t* pascalName) const;
    Handle GetIndResource(uint32_t type, int32_t index) const;
    // The index-th (1-based) string of the top-most "STR#" list of that number, as a length byte
    // and its characters; the empty string when there is no such list or string.
    void GetIndString(uint8_t* outString, int16_t list, int16_t index) const;
    // The index-th string of the list as its bytes, false when missing.
    bool GetIndString(int16_t list, int16_t index, std::string& outBytes) const;
    // The whole "STR#" list as byte strings; false when no file has it.
    bool GetStringList(int16_t list, std::vector<std::string>& outStrings) const;
    // A "STR#" resource's strings: a big-endian signed count, then that many Pascal strings; a
    // list cut short keeps the strings that lie wholly inside it.
    static void ParseStringList(const uint8_t* data, size_t size, std::vector<std::string>& outStrings);

    // The per-file forms look in that file alone when it is in the chain, else in the chain.
    int32_t CountTypes(int16_t file) const;
    int32_t CountResources(int16_t file, uint32_t type) const;
    void GetIndType(int16_t file, uint32_t& outType, int32_t index) const;
    Handle GetResource(int16_t file, uint32_t type, int16_t number) const;
    Handle GetIndResource(int16_t file, uint32_t type, int32_t index) const;

    // -1 is the top of the chain. The manager's last error.
    int16_t RemoveResource(int16_t file, Handle data);
    int16_t GetResInfo(Handle data, int16_t* outNumber, uint32_t* outType, nuxo::VString* outName) const;
    void ReleaseResource(Handle data) const;

    // A copy of a resource's data, from the top down; false when no file has it.
    bool GetResource(uint32_t type, int16_t number, std::vector<uint8_t>& outData) const;

private:
    std::vector<std::pair<int16_t, bool>> fFiles;  // number, close on removal
};
