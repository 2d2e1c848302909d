// Transfers of an open file through pread and pwrite at explicit offsets.
// Interrupted calls are retried after letting the thread's other tasks run; a write loops until every byte is out, so a short write is never
// mistaken for success and the system's own errno is what the caller sees.
#include "nuxo/XMacFileDesc.h"

#include "nuxo/VTaskMgr.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace nuxo {

XMacFileDesc::~XMacFileDesc() {
    // A replacement never committed leaves the target as it was.
    if (IsReplacement()) ::unlink(fTemporaryPath.c_str());
    _EndReplacement();
    if (fDescriptor >= 0) ::close(fDescriptor);
}

VError XMacFileDesc::GetSize(int64_t* outSize) const {
    struct stat st;
    if (::fstat(fDescriptor, &st) != 0) {
        *outSize = 0;
        return MakePosixError(errno);
    }
    *outSize = st.st_size;
    return VE_OK;
}

VError XMacFileDesc::SetSize(int64_t size) const {
    while (::ftruncate(fDescriptor, size) != 0) {
        if (errno != EINTR) return MakePosixError(errno);
    }
    return VE_OK;
}

VError XMacFileDesc::GetData(void* buffer, VSize& ioCount, int64_t inOffset, bool fromStart) const {
    int64_t offset = fromStart ? inOffset : fPosition + inOffset;
    VSize wanted = ioCount;
    VSize done = 0;
    // A pipe or a device may hand out fewer bytes than asked before its end: read on until 0.
    while (done < wanted) {
        ssize_t n = ::pread(fDescriptor, static_cast<char*>(buffer) + done, wanted - done, offset + int64_t(done));
        if (n < 0) {
            if (errno == EINTR) {
                VTaskMgr::YieldNow();
                continue;
            }
            ioCount = 0;
            return MakePosixError(errno);
        }
        if (n == 0) break;
        done += VSize(n);
    }
    ioCount = done;
    if (!fromStart) fPosition += int64_t(done);
    return done == wanted ? VE_OK : VE_STREAM_EOF;
}

VError XMacFileDesc::PutData(const void* buffer, VSize& ioCount, int64_t inOffset, bool fromStart) const {
    int64_t offset = fromStart ? inOffset : fPosition + inOffset;
    VSize wanted = ioCount;
    VSize done = 0;
    VError err = VE_OK;
    while (done < wanted) {
        ssize_t n = ::pwrite(fDescriptor, static_cast<const char*>(buffer) + done, wanted - done,
                             offset + int64_t(done));
        if (n < 0) {
            if (errno == EINTR) {
                VTaskMgr::YieldNow();
                continue;
            }
            err = MakePosixError(errno);
            break;
        }
        if (n == 0) {  // no progress and no errno: the device takes no more
            err = MakePosixError(EIO);
            break;
        }
        done += VSize(n);
    }
    ioCount = done;
    if (!fromStart) fPosition += int64_t(done);
    return err;
}

void XMacFileDesc::SetPos(int64_t position, bool fromStart) const {
    fPosition = fromStart ? position : fPosition + position;
}

VError XMacFileDesc::Flush() const {
    if (::fsync(fDescriptor) != 0) return MakePosixError(errno);
    return VE_OK;
}

}  // namespace nuxo
