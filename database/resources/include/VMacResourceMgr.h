// Legacy resource files: files in the classic resource-fork format (a 16-byte header, the
// resources' data, and a map of types, numbers and names), opened read-only and known by a
// 16-bit number, and the ordered chain in which the program looks its resources up.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {
class VFile;
}

// The resources of one file, read whole when it opens.
class VLegacyResourceFile {
public:
    // Null when the bytes are not a well-formed resource file: every offset and length of the
    // header, the map and the reference lists must lie inside the bytes.
    static std::unique_ptr<VLegacyResourceFile> Parse(const uint8_t* bytes, size_t size);

    // The data of a resource, or null.
    const std::vector<uint8_t>* Get(uint32_t type, int16_t number) const;
    size_t Count() const { return fResources.size(); }

private:
    std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>> fResources;
};

int16_t OpenVFileResourceFork(const nuxo::VFile& file, int8_t permission, int16_t& outNumber);

// The legacy resource manager: the open resource files by number, and the current one.
class VMacResourceMgr {
public:
    static VMacResourceMgr* Get();

    // -1 when no file is current.
    int16_t CurResFile() const;
    // Makes an open file current (-1: none); an unknown number changes nothing.
    void UseResFile(int16_t number);
    // Opens a file read-only: its number, or -1 when it cannot be read or is not a resource file.
    int16_t OpenResFile(const nuxo::VFile& file);
    void CloseResFile(int16_t number);
    bool IsOpen(int16_t number) const;
    // A copy of a resource's data; false when the file or the resource is missing.
    bool GetResourceData(int16_t number, uint32_t type, int16_t resourceNumber, std::vector<uint8_t>& outData) const;

private:
    friend int16_t OpenVFileResourceFork(const nuxo::VFile&, int8_t, int16_t&);

    mutable std::mutex fLock;
    std::map<int16_t, std::unique_ptr<VLegacyResourceFile>> fFiles;
    int16_t fCurrent = -1;
    int16_t fNextNumber = 1;
};

// Opens the resources of a file (only read-only access exists here): outNumber is the file's
// number, -1 when it does not open. Returns 0, or -39 (end of file) for a malformed file and
// -43 (file not found) when it cannot be read.
int16_t OpenVFileResourceFork(const nuxo::VFile& file, int8_t permission, int16_t& outNumber);

// The chain of open resource files, searched from the last file added back to the first.
class VResourceChain : public nuxo::VObject, public nuxo::IRefCountable {
public:
    VResourceChain() = default;
    // Closes the files it owns.
    ~VResourceChain() override;

    // Appends a file number, unless it is -1 or already in the chain.
    void AddRef(int16_t number, bool owned);
    int32_t Count() const { return int32_t(fFiles.size()); }
    // The n-th file (from 0), or -1.
    int16_t GetNth(int32_t index) const;
    // -1 when the chain is empty.
    int16_t GetLast() const { return fFiles.empty() ? int16_t(-1) : fFiles.back().first; }
    bool GetResource(uint32_t type, int16_t number, std::vector<uint8_t>& outData) const;

private:
    std::vector<std::pair<int16_t, bool>> fFiles;  // number, owned
};
