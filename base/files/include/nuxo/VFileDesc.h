// An open file: what VFile::Open hands out, through which every byte of a file is read or written.
// Failures of the platform half become file errors naming the file with the transfer's figures
// ("count", "offset", "size"). The position is the object's own; the absolute transfers may run
// from several threads at once, the relative ones from one at a time. Deleting it closes the file
// and ends any lock taken at open.
#pragma once

#include "nuxo/FileTypes.h"
#include "nuxo/VObject.h"
#include "nuxo/XMacFileDesc.h"

namespace nuxo {

class VFile;

class VFileDesc : public VObject {
public:
    // Retains the file and takes ownership of the descriptor.
    VFileDesc(const VFile* file, int descriptor, FileAccess access);
    ~VFileDesc() override;
    VFileDesc(const VFileDesc&) = delete;
    VFileDesc& operator=(const VFileDesc&) = delete;

    // The access asked for at open (also when FA_READ_WRITE_OR_READ fell back to reading).
    FileAccess GetMode() const { return fAccess; }
    const VFile* GetParentVFile() const { return fFile; }
    int GetDescriptor() const { return fImpl.GetDescriptor(); }

    // 0 on failure, with a file error pushed.
    int64_t GetSize() const;
    VError SetSize(int64_t size) const;
    // outCount (may be null) receives the bytes transferred. Short of the count at the end of the
    // file: VE_STREAM_EOF (a file error when absolute, nothing pushed when relative).
    VError GetData(void* buffer, VSize count, int64_t offset, VSize* outCount = nullptr) const;
    VError GetDataAtPos(void* buffer, VSize count, int64_t offset = 0, VSize* outCount = nullptr) const;
    VError PutData(const void* buffer, VSize count, int64_t offset, VSize* outCount = nullptr) const;
    VError PutDataAtPos(const void* buffer, VSize count, int64_t offset = 0, VSize* outCount = nullptr) const;
    int64_t GetPos() const { return fImpl.GetPos(); }
    // No bound applies: a negative position makes the next relative transfer fail.
    VError SetPos(int64_t position, bool fromStart = true) const;
    VError Flush() const;

    // For a replacement (VFile::OpenReplacement): puts the bytes written in the file's place, in
    // one step a crash cannot split. Without it, deleting the object leaves the file as it was.
    // Nothing to do for an ordinary open file.
    VError CommitReplacement();

    XMacFileDesc& _GetImpl() { return fImpl; }

private:
    FileAccess fAccess;
    const VFile* fFile;
    XMacFileDesc fImpl;
};

}  // namespace nuxo
