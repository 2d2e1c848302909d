// Relocatable blocks over the base memory manager. The master record is allocated once and never
// moves; its data block is reallocated as the size changes. Sizes are signed 32-bit: a negative
// size or one above INT32_MAX is refused with -108.
#include "LegacyHandles.h"

#include <cstring>

#include "nuxo/VMemory.h"

namespace {

constexpr int32_t kTagHandle = int32_t(nuxo::MakeOsType("hndl"));

struct HandleMaster {
    char* fData;  // first field: a Handle is the address of this pointer
    int32_t fSize;
};

thread_local int32_t sFailureCountdown = 0;

bool ShouldFail() {
    if (sFailureCountdown <= 0) return false;
    return --sFailureCountdown == 0;
}

HandleMaster* Master(Handle h) { return reinterpret_cast<HandleMaster*>(h); }

Handle NewBlock(int32_t size) {
    if (size < 0 || ShouldFail()) {
        erreure = kMemFullErr;
        return nullptr;
    }
    auto* master = static_cast<HandleMaster*>(nuxo::VMemory::NewPtr(sizeof(HandleMaster), kTagHandle));
    if (master == nullptr) {
        erreure = kMemFullErr;
        return nullptr;
    }
    master->fData = nullptr;
    master->fSize = 0;
    if (size > 0) {
        master->fData = static_cast<char*>(nuxo::VMemory::NewPtr(size_t(size), kTagHandle));
        if (master->fData == nullptr) {
            nuxo::VMemory::DisposePtr(master);
            erreure = kMemFullErr;
            return nullptr;
        }
    }
    master->fSize = size;
    erreure = 0;
    return &master->fData;
}

int16_t Resize(Handle h, int32_t size, const uint8_t* fill) {
    if (h == nullptr || size < 0) return erreure = kMemFullErr;
    HandleMaster* master = Master(h);
    int32_t old = master->fSize;
    if (size == old) return erreure = 0;
    if (size > old && ShouldFail()) return erreure = kMemFullErr;
    if (size == 0) {
        nuxo::VMemory::DisposePtr(master->fData);
        master->fData = nullptr;
    } else {
        void* data = master->fData == nullptr ? nuxo::VMemory::NewPtr(size_t(size), kTagHandle)
                                                : nuxo::VMemory::SetPtrSize(master->fData, size_t(size));
        if (data == nullptr) return erreure = kMemFullErr;
        master->fData = static_cast<char*>(data);
        if (fill != nullptr && size > old) std::memset(master->fData + old, *fill, size_t(size - old));
    }
    master->fSize = size;
    return erreure = 0;
}

}  // namespace

thread_local int16_t erreure = 0;

void SetHandleFailureCountdown(int32_t n) { sFailureCountdown = n; }

Handle nouvhandle(int32_t size) { return NewBlock(size); }

Handle nouv2handle(int32_t size) { return NewBlock(size); }

Handle nouvhandle(int32_t size, uint8_t fill) {
    Handle h = NewBlock(size);
    if (h != nullptr && size > 0) std::memset(*h, fill, size_t(size));
    return h;
}

int16_t sethsize(Handle h, int32_t size) { return Resize(h, size, nullptr); }

int16_t sethsize(Handle h, int32_t size, uint8_t fill) { return Resize(h, size, &fill); }

void set2hsize(Handle h, int32_t size) {
    if (h != nullptr && GetHandleSize(h) == size) {
        erreure = 0;
        return;
    }
    Resize(h, size, nullptr);
}

void set2hsize(Handle h, int32_t size, uint8_t fill) {
    if (h != nullptr && GetHandleSize(h) == size) {
        erreure = 0;
        return;
    }
    Resize(h, size, &fill);
}

int16_t effhandle(Handle h) {
    if (h != nullptr) {
        HandleMaster* master = Master(h);
        nuxo::VMemory::DisposePtr(master->fData);
        nuxo::VMemory::DisposePtr(master);
    }
    return erreure = 0;
}

int16_t effhandle(Handle* ref) {
    Handle h = *ref;
    *ref = nullptr;
    return effhandle(h);
}

int16_t handletohandle(Handle h, Handle* outCopy) {
    *outCopy = nullptr;
    if (h == nullptr) return erreure = 0;
    int32_t size = GetHandleSize(h);
    Handle copy = NewBlock(size);
    if (copy == nullptr) return erreure;
    if (size > 0) std::memcpy(*copy, *h, size_t(size));
    *outCopy = copy;
    return erreure = 0;
}

bool handle3handle(Handle h, Handle* outCopy) { return handletohandle(h, outCopy) == 0; }

int32_t GetHandleSize(Handle h) { return h == nullptr ? 0 : Master(h)->fSize; }
