// The library's own allocator: arenas that carve regions of virtual memory into big blocks with
// boundary headers, and serve requests below 8 KiB from pages of equal-sized small blocks.
// The header layouts below are the allocator's memory format: a data pointer is told apart by the
// 32-bit word 8 bytes before it (negative only for a small block), and every header leads back to
// its arena. Each arena has a lock of its own, which the memory manager takes around every call
// into it: threads that work in different arenas never wait for one another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "nuxo/VCppMemMgr.h"

namespace nuxo {

class VMemCppImpl;
class VMemThreadImpl;
struct VMemImplBlock;

// At the start of each region. Blocks are carved from the first byte after it, up to capacity.
struct VMemImplAllocation {
    VMemCppImpl* fOwner;
    VMemImplAllocation* fNext;
    VMemImplAllocation* fPrevious;
    uint64_t fCapacity;       // the region's size less 64
    uint64_t fCarved;         // bytes from the first block to the end of the last carved block
    uint64_t fLastBlockSize;  // size of the last carved block, 0 when nothing is carved
    uint8_t fPhysical;        // what the system reported when the region was taken
    uint8_t fPadding[7];

    VMemImplBlock* FirstBlock() { return reinterpret_cast<VMemImplBlock*>(this + 1); }
    char* CarvedEnd() { return reinterpret_cast<char*>(this + 1) + fCarved; }
    // Carves a block of inSize bytes at the carved end; the caller checked that it fits.
    VMemImplBlock* AllocateAtTheEnd(uint32_t inSize, int32_t inFlags, int32_t inTag);
    bool IsLastBlock(const VMemImplBlock* inBlock, uint64_t inSize) const;
    bool Contains(const VMemImplBlock* inBlock) const;
    // Moves the carved end back to the start of inBlock.
    void ReduceFrom(VMemImplBlock* inBlock);
};

// In front of every big block's data. fSize >= 0: in use, the total size (a multiple of 8) with the
// object mark in bit 0 and the page mark in bit 1; fSize < 0: free, the size negated.
struct VMemImplBlock {
    VMemImplAllocation* fRegion;
    int32_t fSize;
    int32_t fUnused;
    int32_t fPreviousSize;  // 0 for the first block of a region
    int32_t fTag;

    static constexpr int32_t kObjectMark = 1;
    static constexpr int32_t kPageMark = 2;

    bool IsFree() const { return fSize < 0; }
    uint32_t GetSize() const { return fSize < 0 ? uint32_t(-int64_t(fSize)) : uint32_t(fSize) & ~7u; }
    void* GetData() { return this + 1; }
    VMemImplBlock* Next(uint64_t inSize) {
        return reinterpret_cast<VMemImplBlock*>(reinterpret_cast<char*>(this) + inSize);
    }
    VMemImplBlock* Previous() {
        return reinterpret_cast<VMemImplBlock*>(reinterpret_cast<char*>(this) - fPreviousSize);
    }
};

// A free big block keeps the links of its free list in its first 16 data bytes.
struct VMemImplFreeBlock : VMemImplBlock {
    VMemImplFreeBlock* fNextFree;
    VMemImplFreeBlock* fPreviousFree;
};

// In front of every small block's data. fPosition = -(offset of this header from the page start) -
// object mark: always negative, which is what tells a small block from a big one.
struct VMemImplSmallBlock {
    int32_t fPosition;
    int32_t fTag;
};

// A freed small block keeps its header; its first 8 data bytes link the page's free list.
struct VMemImplFreeSmallBlock : VMemImplSmallBlock {
    VMemImplFreeSmallBlock* fNextFree;
};

// A page of small blocks of one size: the data of a big block taken with the page mark.
class VPageAllocationImpl {
public:
    static constexpr uint64_t kHeaderSize = 56;

    // Sets up an empty page of inPageSize bytes for blocks of inBlockSize bytes.
    void Init(VMemThreadImpl* inOwner, uint64_t inPageSize, int16_t inBlockSize);

    // Hands out one block, or null when the page is full.
    void* Malloc(uint8_t inObjectMark, int32_t inTag);

    bool Check() const;
    // True for an address outside the page or on its free list.
    bool IsBlockFree(const void* inData) const;

    static VPageAllocationImpl* FromSmallBlock(VMemImplSmallBlock* inBlock) {
        uint32_t offset = uint32_t(-int64_t(inBlock->fPosition)) & ~1u;
        return reinterpret_cast<VPageAllocationImpl*>(reinterpret_cast<char*>(inBlock) - offset);
    }

    VMemThreadImpl* fOwner;
    VMemImplFreeSmallBlock* fFreeList;
    VPageAllocationImpl* fNext;
    VPageAllocationImpl* fPrevious;
    uint64_t fPageSize;
    uint64_t fCarvedEnd;  // offset of the first never-used byte
    int16_t fFreeCount;
    int16_t fUsedCount;
    int16_t fCapacity;
    int16_t fBlockSize;  // header included
};

// The small-block side of an arena: for each size class, the pages that still have room.
class VMemThreadImpl {
public:
    static constexpr int kClassCount = 132;

    explicit VMemThreadImpl(VMemCppImpl* inOwner);

    // inSize is the request plus the 8-byte header, below 8,200.
    void* Malloc(size_t inSize, uint8_t inObjectMark, int32_t inTag);

    // The size class of a block size, and its granularity (16, 64 or 256).
    static int GetStepFromSize(size_t inSize, int* outGranularity);
    // The size of the page taken for blocks of inBlockSize bytes: a round big block less its header.
    static uint64_t GetPageSize(size_t inBlockSize);

    void MarkPageAsFull(VPageAllocationImpl* inPage);
    void MarkPageAsNotFull(VPageAllocationImpl* inPage);
    // Unlinks the page and frees it as a big block.
    void RemovePage(VPageAllocationImpl* inPage);
    bool IsInList(const VPageAllocationImpl* inPage) const;
    bool Check() const;

    VMemCppImpl* GetOwner() const { return fOwner; }

private:
    VMemCppImpl* fOwner;
    VPageAllocationImpl* fPages[kClassCount] = {};
};

// One arena.
class VMemCppImpl : public XMemCppImpl {
public:
    static constexpr int kFreeListCount = 1026;
    static constexpr uint64_t kRegionOverhead = 64;
    static constexpr size_t kSmallLimit = 8192;
    static constexpr size_t kBiggestRequest = 2147481598;

    explicit VMemCppImpl(int32_t inIndex);
    // Gives nothing back: the regions stay mapped until the process ends.
    ~VMemCppImpl() override = default;
    VMemCppImpl(const VMemCppImpl&) = delete;
    VMemCppImpl& operator=(const VMemCppImpl&) = delete;

    void Init(VCppMemMgr* manager) override { fManager = manager; }
    void* Malloc(size_t size, uint8_t pageMark, uint8_t objectMark, int32_t tag) override;
    void Free(void* block) override;
    void* Realloc(void* block, size_t size) override;
    size_t GetPtrSize(const void* block) override;
    bool CheckPtr(const void* block) override;
    bool Check(void* block) override;
    bool AddAllocation(size_t size, const void* hint, uint8_t physical) override;
    int32_t CountAllocations() override;
    void SetAutoAllocationState(bool enabled) override { fAutoAllocation = enabled; }
    void GetStats(VMemStats& stats, int16_t arenaIndex) override;
    size_t GetTotalAllocation() const override { return size_t(fReserved); }
    void GetMemUsageInfo(size_t& reserved, size_t& used) override {
        reserved = size_t(fReserved);
        used = size_t(fUsed);
    }

    // Sets up a region that the caller took from the system.
    void AddAlreadyAllocatedMem(void* inRegion, size_t inSize, bool inPhysical);
    // The index of the arena that owns the block.
    int32_t GetAllocationBlockNumber(void* inBlock);
    int32_t GetIndex() const { return fIndex; }

    // Size classes of big blocks: (size + 1,023) / 1,024 up to 1 MiB, else 1,025.
    static int GetStepFromSize(size_t inSize, int* outGranularity);
    // The free list of a free block of inSize bytes.
    static int GetExactStepFromSize(size_t inSize);

    // The arena that owns a data pointer of this allocator; read from the block's own headers,
    // which do not change while the block is in use, so no lock is needed.
    static VMemCppImpl* OwnerOf(const void* inData);

    // Taken by the manager around every call that reads or changes the arena.
    std::mutex& GetLock() { return fLock; }

    void RemoveBlockFromChainList(VMemImplFreeBlock* inBlock);
    // Joins inFirst and the free block right after it when the result stays below 2 GiB.
    bool MergeContiguousFreeBlock(VMemImplBlock* inFirst, uint64_t& ioSize, VMemImplAllocation* inRegion);

private:
    friend class VMemThreadImpl;
    friend class VPageAllocationImpl;

    void* _MallocBig(size_t inSize, int32_t inFlags, int32_t inTag);
    void* _TakeFreeBlock(VMemImplFreeBlock* inBlock, uint32_t inSize, int32_t inFlags, int32_t inTag, bool inSplit);
    void _PushFreeBlock(VMemImplBlock* inBlock, uint64_t inSize);
    void _FreeBig(VMemImplBlock* inBlock);
    void _FreeSmall(VMemImplSmallBlock* inBlock);
    void _SetUpRegion(void* inRegion, size_t inSize, uint8_t inPhysical);

    std::mutex fLock;
    VMemThreadImpl fSmallBlocks;
    VCppMemMgr* fManager = nullptr;
    VMemImplAllocation* fRegions = nullptr;
    VMemImplFreeBlock* fFreeLists[kFreeListCount] = {};
    uint64_t fReserved = 0;
    uint64_t fUsed = 0;
    int32_t fIndex;
    bool fAutoAllocation = false;
};

static_assert(sizeof(VMemImplAllocation) == 56, "region header layout");
static_assert(sizeof(VMemImplBlock) == 24, "big block header layout");
static_assert(sizeof(VMemImplSmallBlock) == 8, "small block header layout");
static_assert(sizeof(VPageAllocationImpl) == VPageAllocationImpl::kHeaderSize, "page header layout");

}  // namespace nuxo
