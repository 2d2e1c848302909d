// A growable byte buffer over the process memory manager: data, used size and capacity.
// Amortised growth asks for the needed size plus a share of it (capped), rounded up to the
// granularity, and falls back to exactly the needed size when memory is short.
#pragma once

#include <cstring>
#include <utility>

#include "nuxo/Kernel.h"
#include "nuxo/VCppMemMgr.h"
#include "nuxo/VMemory.h"
#include "nuxo/VObject.h"

namespace nuxo {

template <VSize kGranularity = 1024, VSize kDivisor = 2, VSize kMaxGrowth = 1048576>
class VMemoryBuffer {
public:
    VMemoryBuffer() : fMemMgr(VObject::sCppMemMgr) {}
    explicit VMemoryBuffer(VCppMemMgr* memMgr) : fMemMgr(memMgr) {}
    VMemoryBuffer(const VMemoryBuffer&) = delete;
    VMemoryBuffer& operator=(const VMemoryBuffer&) = delete;
    VMemoryBuffer(VMemoryBuffer&& other) noexcept
        : fMemMgr(other.fMemMgr), fData(std::exchange(other.fData, nullptr)),
          fDataSize(std::exchange(other.fDataSize, 0)), fAllocatedSize(std::exchange(other.fAllocatedSize, 0)) {}
    ~VMemoryBuffer() {
        if (fData != nullptr) fMemMgr->Free(fData);
    }

    void* GetDataPtr() const { return fData; }
    VSize GetDataSize() const { return fDataSize; }
    VSize GetAllocatedSize() const { return fAllocatedSize; }

    // Makes the used size exactly size: 0 frees the block; any size other than the capacity
    // reallocates to exactly that size. False when memory is short (a buffer that had no block
    // is then left empty).
    bool SetSize(VSize size) {
        if (size == fAllocatedSize) {
            fDataSize = size;
            return true;
        }
        if (size == 0) {
            _Free();
            return true;
        }
        if (fData != nullptr) {
            void* moved = fMemMgr->Realloc(fData, size);
            if (moved == nullptr) return false;
            fData = moved;
        } else {
            fData = fMemMgr->Malloc(size, false, kMemTagMemoryBuffer, -1);
            if (fData == nullptr) {
                fDataSize = fAllocatedSize = 0;
                return false;
            }
        }
        fAllocatedSize = size;
        fDataSize = size;
        return true;
    }

    // Makes the buffer an exact copy of the bytes. On failure an existing block is left unchanged.
    bool SetData(const void* data, VSize size) {
        if (size != fAllocatedSize) {
            if (size == 0) {
                _Free();
            } else if (fData != nullptr) {
                void* moved = fMemMgr->Realloc(fData, size);
                if (moved == nullptr) return false;
                fData = moved;
                fAllocatedSize = size;
            } else {
                fData = fMemMgr->Malloc(size, false, kMemTagMemoryBuffer, -1);
                if (fData == nullptr) {
                    fDataSize = fAllocatedSize = 0;
                    return false;
                }
                fAllocatedSize = size;
            }
        }
        if (size > 0) memmove(fData, data, size);
        fDataSize = size;
        return true;
    }

    // Sets the used size within the capacity, after bytes were written into the block.
    bool SetDataSize(VSize size) {
        if (size > fAllocatedSize) return false;
        fDataSize = size;
        return true;
    }

    // Gives room for at least needed bytes with amortised growth; the used size is not changed.
    // False, the buffer unchanged, when even exactly needed bytes cannot be had.
    bool _EnlargeAmortized(VSize needed) {
        VSize extra = needed / kDivisor;
        if (extra > kMaxGrowth) extra = kMaxGrowth;
        VSize wanted = needed + extra;
        if (wanted >= needed && wanted <= VSize(-1) - kGranularity)
            wanted = (wanted + kGranularity - 1) / kGranularity * kGranularity;
        else
            wanted = needed;
        return _Resize(wanted) || (wanted != needed && _Resize(needed));
    }

private:
    bool _Resize(VSize capacity) {
        void* block = fData != nullptr ? fMemMgr->Realloc(fData, capacity)
                                       : fMemMgr->Malloc(capacity, false, kMemTagMemoryBuffer, -1);
        if (block == nullptr) return false;
        fData = block;
        fAllocatedSize = capacity;
        if (fDataSize > capacity) fDataSize = capacity;
        return true;
    }

    void _Free() {
        if (fData != nullptr) fMemMgr->Free(fData);
        fData = nullptr;
        fDataSize = fAllocatedSize = 0;
    }

    VCppMemMgr* fMemMgr;
    void* fData = nullptr;
    VSize fDataSize = 0;
    VSize fAllocatedSize = 0;
};

}  // namespace nuxo
