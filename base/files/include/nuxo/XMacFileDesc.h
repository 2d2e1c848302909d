// The platform half of an open file: a POSIX descriptor and a position kept in memory.
// The system's own file offset is never used: every transfer names its offset to pread or pwrite,
// so two open files on one file have independent positions and absolute transfers may run from
// several threads at once. Results are 0 or a 'POSX' code; the portable half wraps them.
#pragma once

#include <string>

#include "nuxo/Kernel.h"
#include "nuxo/VObject.h"

namespace nuxo {

class XMacFileDesc : public VObject {
public:
    // Takes ownership of the descriptor (closed by the destructor).
    explicit XMacFileDesc(int descriptor) : fDescriptor(descriptor) {}
    ~XMacFileDesc() override;
    XMacFileDesc(const XMacFileDesc&) = delete;
    XMacFileDesc& operator=(const XMacFileDesc&) = delete;

    int GetDescriptor() const { return fDescriptor; }

    VError GetSize(int64_t* outSize) const;
    VError SetSize(int64_t size) const;
    // Reads ioCount bytes at inOffset (from the start, or from the current position, which then
    // advances). Short of the count at the end of the file: VE_STREAM_EOF with the bytes read in
    // ioCount. On failure ioCount is 0.
    VError GetData(void* buffer, VSize& ioCount, int64_t inOffset, bool fromStart) const;
    // Writes until every byte is written; a failure reports the system's errno (ENOSPC stays
    // ENOSPC) with the bytes written so far in ioCount.
    VError PutData(const void* buffer, VSize& ioCount, int64_t inOffset, bool fromStart) const;
    int64_t GetPos() const { return fPosition; }
    void SetPos(int64_t position, bool fromStart) const;
    VError Flush() const;

    // A replacement (XMacFile::OpenReplacement): the descriptor writes a temporary sibling of the
    // target; lockDescriptor holds the target's lock (or -1) until the replacement ends.
    void SetReplacement(std::string temporaryPath, std::string targetPath, int lockDescriptor);
    bool IsReplacement() const { return !fTemporaryPath.empty(); }
    // The written bytes reach the disk, take the target's name in one rename, and the folder's new
    // entry reaches the disk: a crash at any point leaves the old content or the new one whole.
    VError CommitReplacement();

private:
    void _EndReplacement();

    int fDescriptor;
    mutable int64_t fPosition = 0;
    std::string fTemporaryPath;  // empty unless a replacement that is not committed yet
    std::string fTargetPath;
    int fLockDescriptor = -1;
};

}  // namespace nuxo
