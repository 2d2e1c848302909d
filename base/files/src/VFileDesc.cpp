// Open files: error wrapping around the platform transfers.
// A native failure pushes a plain error with the system's code, then a file error with the
// operation's code and figures; the relative read's end of file is an answer, not an error.
#include "nuxo/VFileDesc.h"

#include "nuxo/VFile.h"
#include "nuxo/VFileError.h"

namespace nuxo {

namespace {

using Param = VFileError::Param;

}  // namespace

VFileDesc::VFileDesc(const VFile* file, int descriptor, FileAccess access)
    : fAccess(access), fFile(file), fImpl(descriptor) {
    if (fFile != nullptr) fFile->Retain();
}

VFileDesc::~VFileDesc() {
    if (fFile != nullptr) fFile->Release();
}

VError VFileDesc::CommitReplacement() {
    return VFileError::Wrap(fImpl.CommitReplacement(), fFile->GetPathRef(), VE_FILE_CANNOT_WRITE);
}

int64_t VFileDesc::GetSize() const {
    int64_t size = 0;
    VError err = fImpl.GetSize(&size);
    if (err != VE_OK) VFileError::Wrap(err, fFile->GetPathRef(), VE_FILE_CANNOT_GET_EOF);
    return err == VE_OK ? size : 0;
}

VError VFileDesc::SetSize(int64_t size) const {
    return VFileError::Wrap(fImpl.SetSize(size), fFile->GetPathRef(), VE_FILE_CANNOT_SET_EOF, {Param("size", size)});
}

VError VFileDesc::GetData(void* buffer, VSize count, int64_t offset, VSize* outCount) const {
    VSize done = count;
    VError err = fImpl.GetData(buffer, done, offset, true);
    if (outCount != nullptr) *outCount = done;
    if (err == VE_OK) return VE_OK;
    int64_t size = 0;
    fImpl.GetSize(&size);
    std::initializer_list<Param> params = {Param("count", int32_t(count)), Param("offset", offset), Param("size", size)};
    if (err == VE_STREAM_EOF) return VFileError::Throw(fFile->GetPathRef(), VE_STREAM_EOF, VE_OK, params);
    return VFileError::Wrap(err, fFile->GetPathRef(), VE_FILE_CANNOT_READ, params);
}

VError VFileDesc::GetDataAtPos(void* buffer, VSize count, int64_t offset, VSize* outCount) const {
    int64_t position = fImpl.GetPos() + offset;
    VSize done = count;
    VError err = fImpl.GetData(buffer, done, offset, false);
    if (outCount != nullptr) *outCount = done;
    if (err == VE_OK || err == VE_STREAM_EOF) return err;
    int64_t size = 0;
    fImpl.GetSize(&size);
    return VFileError::Wrap(err, fFile->GetPathRef(), VE_FILE_CANNOT_READ,
                            {Param("count", int32_t(count)), Param("offset", position), Param("size", size)});
}

VError VFileDesc::PutData(const void* buffer, VSize count, int64_t offset, VSize* outCount) const {
    VSize done = count;
    VError err = fImpl.PutData(buffer, done, offset, true);
    if (outCount != nullptr) *outCount = done;
    if (err == VE_OK) return VE_OK;
    int64_t size = 0;
    fImpl.GetSize(&size);
    return VFileError::Wrap(err, fFile->GetPathRef(), VE_FILE_CANNOT_WRITE,
                            {Param("count", int32_t(count)), Param("offset", offset), Param("size", size)});
}

VError VFileDesc::PutDataAtPos(const void* buffer, VSize count, int64_t offset, VSize* outCount) const {
    int64_t position = fImpl.GetPos() + offset;
    VSize done = count;
    VError err = fImpl.PutData(buffer, done, offset, false);
    if (outCount != nullptr) *outCount = done;
    if (err == VE_OK) return VE_OK;
    int64_t size = 0;
    fImpl.GetSize(&size);
    return VFileError::Wrap(err, fFile->GetPathRef(), VE_FILE_CANNOT_WRITE,
                            {Param("count", int32_t(count)), Param("offset", position), Param("size", size)});
}

VError VFileDesc::SetPos(int64_t position, bool fromStart) const {
    fImpl.SetPos(position, fromStart);
    return VE_OK;
}

VError VFileDesc::Flush() const {
    return VFileError::Wrap(fImpl.Flush(), fFile->GetPathRef(), VE_FILE_CANNOT_FLUSH);
}

}  // namespace nuxo
