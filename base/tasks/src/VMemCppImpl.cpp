// The own allocator's arenas: big blocks carved from regions with boundary headers, free lists by
// size class, and pages of small blocks. Every call comes under the memory manager's mutex.
// Invariant: a free big block never ends at its region's carved end (that space goes back to the
// region's uncarved tail), so a free block always has a block after it.
#include "nuxo/VMemCppImpl.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "nuxo/VSystem.h"

namespace nuxo {

namespace {

constexpr uint64_t kMergeLimit = 2147483648ull;  // merged blocks stay below this: sizes are 32-bit signed
constexpr uint32_t kBigHeader = sizeof(VMemImplBlock);
constexpr uint32_t kSmallHeader = sizeof(VMemImplSmallBlock);
constexpr uint32_t kSplitMinimum = 8192;  // a smaller remainder stays with the block taken
constexpr size_t kExactListLimit = 1048576;
constexpr uint64_t kAutoRegionSize = 20971520;

uint64_t RoundUp(uint64_t inValue, uint64_t inStep) { return (inValue + inStep - 1) / inStep * inStep; }

// The word 8 bytes before the data: a small block's position word, or a big block's previous size.
// Frees read it without the arena's lock to find the owner, while a neighbour's split or merge may
// rewrite a big block's previous size under the lock (its sign stays): both sides are atomic.
int32_t KindWord(const void* inData) {
    return __atomic_load_n(reinterpret_cast<const int32_t*>(static_cast<const char*>(inData) - 8), __ATOMIC_RELAXED);
}

// Rewrites the previous size of a block that may be in use (see KindWord).
void SetPreviousSize(VMemImplBlock* inBlock, uint64_t inSize) {
    __atomic_store_n(&inBlock->fPreviousSize, int32_t(inSize), __ATOMIC_RELAXED);
}

VMemImplBlock* BigHeader(const void* inData) {
    return reinterpret_cast<VMemImplBlock*>(const_cast<char*>(static_cast<const char*>(inData)) - kBigHeader);
}

VMemImplSmallBlock* SmallHeader(const void* inData) {
    return reinterpret_cast<VMemImplSmallBlock*>(const_cast<char*>(static_cast<const char*>(inData)) - kSmallHeader);
}

// The class of an object block: its virtual table's type record.
const std::type_info* ObjectClass(const void* inData) {
    const std::type_info* const* vtable;
    memcpy(&vtable, inData, sizeof(vtable));
    return vtable != nullptr ? vtable[-1] : nullptr;
}

}  // namespace

// ---- regions

VMemImplBlock* VMemImplAllocation::AllocateAtTheEnd(uint32_t inSize, int32_t inFlags, int32_t inTag) {
    auto* block = reinterpret_cast<VMemImplBlock*>(CarvedEnd());
    block->fRegion = this;
    block->fSize = int32_t(inSize) | inFlags;
    block->fUnused = 0;
    block->fPreviousSize = int32_t(fLastBlockSize);
    block->fTag = inTag;
    fCarved += inSize;
    fLastBlockSize = inSize;
    return block;
}

bool VMemImplAllocation::IsLastBlock(const VMemImplBlock* inBlock, uint64_t inSize) const {
    return reinterpret_cast<const char*>(inBlock) + inSize == reinterpret_cast<const char*>(this + 1) + fCarved;
}

bool VMemImplAllocation::Contains(const VMemImplBlock* inBlock) const {
    const char* first = reinterpret_cast<const char*>(this + 1);
    const char* at = reinterpret_cast<const char*>(inBlock);
    return at >= first && at < first + fCapacity;
}

void VMemImplAllocation::ReduceFrom(VMemImplBlock* inBlock) {
    fCarved = uint64_t(reinterpret_cast<char*>(inBlock) - reinterpret_cast<char*>(this + 1));
    fLastBlockSize = uint64_t(inBlock->fPreviousSize);
}

// ---- pages

void VPageAllocationImpl::Init(VMemThreadImpl* inOwner, uint64_t inPageSize, int16_t inBlockSize) {
    fOwner = inOwner;
    fFreeList = nullptr;
    fNext = fPrevious = nullptr;
    fPageSize = inPageSize;
    fCarvedEnd = kHeaderSize;
    fFreeCount = fUsedCount = 0;
    fBlockSize = inBlockSize;
    fCapacity = inPageSize > kHeaderSize ? int16_t((inPageSize - kHeaderSize) / uint64_t(inBlockSize)) : 0;
}

void* VPageAllocationImpl::Malloc(uint8_t inObjectMark, int32_t inTag) {
    VMemImplSmallBlock* block;
    if (fFreeList != nullptr) {
        block = fFreeList;
        fFreeList = fFreeList->fNextFree;
        --fFreeCount;
    } else if (fCarvedEnd + uint64_t(fBlockSize) <= fPageSize) {
        block = reinterpret_cast<VMemImplSmallBlock*>(reinterpret_cast<char*>(this) + fCarvedEnd);
        fCarvedEnd += uint64_t(fBlockSize);
    } else {
        return nullptr;
    }
    ++fUsedCount;
    fOwner->GetOwner()->fUsed += uint64_t(fBlockSize);
    int32_t offset = int32_t(reinterpret_cast<char*>(block) - reinterpret_cast<char*>(this));
    block->fPosition = -offset - (inObjectMark != 0 ? 1 : 0);
    block->fTag = inTag;
    if (fUsedCount >= fCapacity) fOwner->MarkPageAsFull(this);
    return block + 1;
}

bool VPageAllocationImpl::Check() const {
    if (fUsedCount < 0 || fUsedCount > fCapacity || fFreeCount < 0 || fFreeCount > fCapacity) return false;
    const char* start = reinterpret_cast<const char*>(this);
    int32_t length = 0;
    for (const VMemImplFreeSmallBlock* free = fFreeList; free != nullptr; free = free->fNextFree) {
        const char* at = reinterpret_cast<const char*>(free);
        if (at < start + kHeaderSize || at + fBlockSize > start + fPageSize) return false;
        if (++length > fFreeCount) return false;
    }
    if (length != fFreeCount) return false;
    for (uint64_t offset = kHeaderSize; offset + uint64_t(fBlockSize) <= fCarvedEnd; offset += uint64_t(fBlockSize)) {
        const auto* block = reinterpret_cast<const VMemImplSmallBlock*>(start + offset);
        if ((uint32_t(-int64_t(block->fPosition)) & ~1u) != offset) return false;
    }
    return true;
}

bool VPageAllocationImpl::IsBlockFree(const void* inData) const {
    const char* start = reinterpret_cast<const char*>(this);
    const char* at = static_cast<const char*>(inData);
    if (at < start || at >= start + fPageSize) return true;
    for (const VMemImplFreeSmallBlock* free = fFreeList; free != nullptr; free = free->fNextFree)
        if (reinterpret_cast<const char*>(free) + kSmallHeader == at) return true;
    return false;
}

// ---- the small-block side

VMemThreadImpl::VMemThreadImpl(VMemCppImpl* inOwner) : fOwner(inOwner) {}

int VMemThreadImpl::GetStepFromSize(size_t inSize, int* outGranularity) {
    if (inSize <= 1024) {
        *outGranularity = 16;
        return int((inSize + 15) / 16);
    }
    if (inSize <= 4096) {
        *outGranularity = 64;
        return int((inSize - 961) / 64 + 65);
    }
    *outGranularity = 256;
    return int((inSize - 3841) / 256 + 114);
}

uint64_t VMemThreadImpl::GetPageSize(size_t inBlockSize) {
    if (inBlockSize < 256) return 8192 - kBigHeader;
    if (inBlockSize < 1024) return 16384 - kBigHeader;
    if (inBlockSize < 4096) return 65536 - kBigHeader;
    return 131072 - kBigHeader;
}

void* VMemThreadImpl::Malloc(size_t inSize, uint8_t inObjectMark, int32_t inTag) {
    int granularity;
    int step = GetStepFromSize(inSize, &granularity);
    size_t blockSize = size_t(RoundUp(inSize, uint64_t(granularity)));
    VPageAllocationImpl* page = fPages[step];
    if (page == nullptr) {
        uint64_t pageSize = GetPageSize(blockSize);
        page = static_cast<VPageAllocationImpl*>(fOwner->Malloc(size_t(pageSize), 1, inObjectMark, 0));
        if (page == nullptr) return nullptr;
        page->Init(this, pageSize, int16_t(blockSize));
        // An empty page counts only its overhead as used.
        fOwner->fUsed -= uint64_t(page->fCapacity) * blockSize;
        MarkPageAsNotFull(page);
    }
    return page->Malloc(inObjectMark, inTag);
}

bool VMemThreadImpl::IsInList(const VPageAllocationImpl* inPage) const {
    if (inPage->fPrevious != nullptr) return true;
    int granularity;
    return fPages[GetStepFromSize(size_t(inPage->fBlockSize), &granularity)] == inPage;
}

void VMemThreadImpl::MarkPageAsFull(VPageAllocationImpl* inPage) {
    if (!IsInList(inPage)) return;
    int granularity;
    int step = GetStepFromSize(size_t(inPage->fBlockSize), &granularity);
    if (inPage->fPrevious != nullptr)
        inPage->fPrevious->fNext = inPage->fNext;
    else
        fPages[step] = inPage->fNext;
    if (inPage->fNext != nullptr) inPage->fNext->fPrevious = inPage->fPrevious;
    inPage->fNext = inPage->fPrevious = nullptr;
}

void VMemThreadImpl::MarkPageAsNotFull(VPageAllocationImpl* inPage) {
    if (IsInList(inPage)) return;
    int granularity;
    int step = GetStepFromSize(size_t(inPage->fBlockSize), &granularity);
    inPage->fPrevious = nullptr;
    inPage->fNext = fPages[step];
    if (inPage->fNext != nullptr) inPage->fNext->fPrevious = inPage;
    fPages[step] = inPage;
}

void VMemThreadImpl::RemovePage(VPageAllocationImpl* inPage) {
    MarkPageAsFull(inPage);
    fOwner->_FreeBig(BigHeader(inPage));
}

bool VMemThreadImpl::Check() const {
    for (int step = 0; step < kClassCount; ++step) {
        for (const VPageAllocationImpl* page = fPages[step]; page != nullptr; page = page->fNext) {
            if (!page->Check()) return false;
            for (int other = 0; other < kClassCount; ++other)
                if (other != step && fPages[other] == page) return false;
        }
    }
    return true;
}

// ---- the arena

VMemCppImpl::VMemCppImpl(int32_t inIndex) : fSmallBlocks(this), fIndex(inIndex) {}

int VMemCppImpl::GetStepFromSize(size_t inSize, int* outGranularity) {
    if (inSize <= kExactListLimit) {
        *outGranularity = 1024;
        return int((inSize + 1023) / 1024);
    }
    *outGranularity = 0;
    return kFreeListCount - 1;
}

int VMemCppImpl::GetExactStepFromSize(size_t inSize) {
    return inSize <= kExactListLimit ? int(inSize / 1024) : kFreeListCount - 1;
}

VMemCppImpl* VMemCppImpl::OwnerOf(const void* inData) {
    if (KindWord(inData) < 0)
        return VPageAllocationImpl::FromSmallBlock(SmallHeader(inData))->fOwner->GetOwner();
    VMemImplAllocation* region = BigHeader(inData)->fRegion;
    return region != nullptr ? region->fOwner : nullptr;
}

int32_t VMemCppImpl::GetAllocationBlockNumber(void* inBlock) {
    VMemCppImpl* owner = inBlock != nullptr ? OwnerOf(inBlock) : nullptr;
    return owner != nullptr ? owner->fIndex : fIndex;
}

void VMemCppImpl::_SetUpRegion(void* inRegion, size_t inSize, uint8_t inPhysical) {
    auto* region = static_cast<VMemImplAllocation*>(inRegion);
    region->fOwner = this;
    region->fPrevious = nullptr;
    region->fNext = fRegions;
    if (fRegions != nullptr) fRegions->fPrevious = region;
    region->fCapacity = inSize - kRegionOverhead;
    region->fCarved = 0;
    region->fLastBlockSize = 0;
    region->fPhysical = inPhysical;
    memset(region->fPadding, 0, sizeof(region->fPadding));
    fRegions = region;
    fReserved += inSize;
}

bool VMemCppImpl::AddAllocation(size_t size, const void* hint, uint8_t physical) {
    if (size <= 65535) return false;
    void* region;
    uint8_t mark = 0;
    if (physical != 0) {
        bool firstTry = false;
        region = VSystem::VirtualAllocPhysicalMemory(size, hint, &firstTry);
        mark = firstTry ? 1 : 0;
    } else {
        region = VSystem::VirtualAlloc(size, hint);
    }
    if (region == nullptr) return false;
    _SetUpRegion(region, size, mark);
    return true;
}

void VMemCppImpl::AddAlreadyAllocatedMem(void* inRegion, size_t inSize, bool inPhysical) {
    if (inRegion == nullptr || inSize <= kRegionOverhead + kBigHeader) return;
    _SetUpRegion(inRegion, inSize, inPhysical ? 1 : 0);
}

int32_t VMemCppImpl::CountAllocations() {
    int32_t count = 0;
    for (VMemImplAllocation* region = fRegions; region != nullptr; region = region->fNext) ++count;
    return count;
}

void* VMemCppImpl::Malloc(size_t size, uint8_t pageMark, uint8_t objectMark, int32_t tag) {
    if (size < kSmallLimit && pageMark == 0) return fSmallBlocks.Malloc(size + kSmallHeader, objectMark, tag);
    if (size > kBiggestRequest) return nullptr;
    int32_t flags = (objectMark != 0 ? VMemImplBlock::kObjectMark : 0) | (pageMark != 0 ? VMemImplBlock::kPageMark : 0);
    return _MallocBig(size, flags, tag);
}

void* VMemCppImpl::_MallocBig(size_t inSize, int32_t inFlags, int32_t inTag) {
    uint64_t total = uint64_t(inSize) + kBigHeader;
    int granularity;
    int step = GetStepFromSize(size_t(total), &granularity);
    uint32_t size = uint32_t(step < kFreeListCount - 1 ? RoundUp(total, 1024) : RoundUp(total, 8));

    // 1. A free block of exactly this class, or the best fit among the biggest ones.
    if (step < kFreeListCount - 1) {
        if (fFreeLists[step] != nullptr) return _TakeFreeBlock(fFreeLists[step], size, inFlags, inTag, false);
    } else {
        VMemImplFreeBlock* best = nullptr;
        for (VMemImplFreeBlock* free = fFreeLists[step]; free != nullptr; free = free->fNextFree) {
            uint32_t freeSize = free->GetSize();
            if (freeSize == size) {
                best = free;
                break;
            }
            if (freeSize > size && (best == nullptr || freeSize < best->GetSize())) best = free;
        }
        if (best != nullptr) return _TakeFreeBlock(best, size, inFlags, inTag, true);
    }

    // 2. The uncarved tail of the first region with room.
    for (VMemImplAllocation* region = fRegions; region != nullptr; region = region->fNext) {
        if (region->fCapacity - region->fCarved >= size) {
            fUsed += size;
            return region->AllocateAtTheEnd(size, inFlags, inTag)->GetData();
        }
    }

    // 3. A piece of a bigger free block, the biggest sizes first.
    if (step < kFreeListCount - 1) {
        for (int list = kFreeListCount - 1; list > step; --list)
            if (fFreeLists[list] != nullptr) return _TakeFreeBlock(fFreeLists[list], size, inFlags, inTag, true);
    }

    // 4. A new region, only when the arena may grow by itself.
    if (fAutoAllocation && AddAllocation(size_t(std::max<uint64_t>(kAutoRegionSize, uint64_t(size) + 1088)), nullptr, 0)) {
        fUsed += size;
        return fRegions->AllocateAtTheEnd(size, inFlags, inTag)->GetData();
    }
    return nullptr;
}

void* VMemCppImpl::_TakeFreeBlock(VMemImplFreeBlock* inBlock, uint32_t inSize, int32_t inFlags, int32_t inTag,
                                  bool inSplit) {
    RemoveBlockFromChainList(inBlock);
    uint32_t size = inBlock->GetSize();
    if (inSplit && size - inSize >= kSplitMinimum) {
        uint32_t rest = size - inSize;
        VMemImplBlock* tail = inBlock->Next(inSize);
        tail->fRegion = inBlock->fRegion;
        tail->fUnused = 0;
        tail->fPreviousSize = int32_t(inSize);
        tail->fTag = 0;
        // A free block never ends at the carved end, so a block follows the tail.
        if (!inBlock->fRegion->IsLastBlock(inBlock, size)) SetPreviousSize(tail->Next(rest), rest);
        _PushFreeBlock(tail, rest);
        size = inSize;
    }
    inBlock->fSize = int32_t(size) | inFlags;
    inBlock->fTag = inTag;
    fUsed += size;
    return inBlock->GetData();
}

void VMemCppImpl::_PushFreeBlock(VMemImplBlock* inBlock, uint64_t inSize) {
    auto* free = static_cast<VMemImplFreeBlock*>(inBlock);
    free->fSize = -int32_t(inSize);
    int list = GetExactStepFromSize(size_t(inSize));
    free->fPreviousFree = nullptr;
    free->fNextFree = fFreeLists[list];
    if (free->fNextFree != nullptr) free->fNextFree->fPreviousFree = free;
    fFreeLists[list] = free;
}

void VMemCppImpl::RemoveBlockFromChainList(VMemImplFreeBlock* inBlock) {
    if (inBlock->fPreviousFree != nullptr)
        inBlock->fPreviousFree->fNextFree = inBlock->fNextFree;
    else
        fFreeLists[GetExactStepFromSize(inBlock->GetSize())] = inBlock->fNextFree;
    if (inBlock->fNextFree != nullptr) inBlock->fNextFree->fPreviousFree = inBlock->fPreviousFree;
    inBlock->fNextFree = inBlock->fPreviousFree = nullptr;
}

bool VMemCppImpl::MergeContiguousFreeBlock(VMemImplBlock* inFirst, uint64_t& ioSize, VMemImplAllocation* inRegion) {
    if (inRegion->IsLastBlock(inFirst, ioSize)) return false;
    VMemImplBlock* next = inFirst->Next(ioSize);
    if (!next->IsFree()) return false;
    uint64_t merged = ioSize + next->GetSize();
    if (merged >= kMergeLimit) return false;
    RemoveBlockFromChainList(static_cast<VMemImplFreeBlock*>(next));
    ioSize = merged;
    return true;
}

void VMemCppImpl::Free(void* block) {
    if (block == nullptr) return;
    if (KindWord(block) < 0)
        _FreeSmall(SmallHeader(block));
    else
        _FreeBig(BigHeader(block));
}

void VMemCppImpl::_FreeSmall(VMemImplSmallBlock* inBlock) {
    VPageAllocationImpl* page = VPageAllocationImpl::FromSmallBlock(inBlock);
    VMemThreadImpl* pages = page->fOwner;
    if (pages->GetOwner() != this) {
        pages->GetOwner()->_FreeSmall(inBlock);
        return;
    }
    bool hadFree = page->fFreeList != nullptr;
    auto* free = static_cast<VMemImplFreeSmallBlock*>(inBlock);
    free->fNextFree = page->fFreeList;
    page->fFreeList = free;
    ++page->fFreeCount;
    --page->fUsedCount;
    fUsed -= uint64_t(page->fBlockSize);
    if (page->fUsedCount == 0) {
        // An empty page goes back at once, so that a burst of small blocks does not pin memory.
        fUsed += uint64_t(page->fCapacity) * uint64_t(page->fBlockSize);
        pages->RemovePage(page);
    } else if (!hadFree) {
        pages->MarkPageAsNotFull(page);
    }
}

void VMemCppImpl::_FreeBig(VMemImplBlock* inBlock) {
    VMemImplAllocation* region = inBlock->fRegion;
    if (region == nullptr) return;
    if (region->fOwner != this) {
        region->fOwner->_FreeBig(inBlock);
        return;
    }
    uint64_t size = inBlock->GetSize();
    fUsed -= size;
    VMemImplBlock* start = inBlock;

    // Backwards.
    if (start->fPreviousSize != 0) {
        VMemImplBlock* previous = start->Previous();
        if (previous->IsFree() && size + previous->GetSize() < kMergeLimit) {
            RemoveBlockFromChainList(static_cast<VMemImplFreeBlock*>(previous));
            size += previous->GetSize();
            start = previous;
            if (!region->IsLastBlock(start, size)) SetPreviousSize(start->Next(size), size);
        }
    }

    // At the carved end the space goes back to the region's tail, with the free blocks before it.
    if (region->IsLastBlock(start, size)) {
        while (start->fPreviousSize != 0 && start->Previous()->IsFree()) {
            start = start->Previous();
            RemoveBlockFromChainList(static_cast<VMemImplFreeBlock*>(start));
        }
        region->ReduceFrom(start);
        if (region->fCarved == 0 && fAutoAllocation) {
            if (region->fPrevious != nullptr)
                region->fPrevious->fNext = region->fNext;
            else
                fRegions = region->fNext;
            if (region->fNext != nullptr) region->fNext->fPrevious = region->fPrevious;
            uint64_t regionSize = region->fCapacity + kRegionOverhead;
            fReserved -= regionSize;
            VSystem::VirtualFree(region, VSize(regionSize), region->fPhysical != 0);
        }
        return;
    }

    // Forwards.
    if (MergeContiguousFreeBlock(start, size, region) && !region->IsLastBlock(start, size))
        SetPreviousSize(start->Next(size), size);
    _PushFreeBlock(start, size);
}

void* VMemCppImpl::Realloc(void* block, size_t size) {
    int32_t tag = 0;
    if (block != nullptr) memcpy(&tag, static_cast<char*>(block) - 4, sizeof(tag));
    void* moved = Malloc(size, 0, 0, tag);
    if (moved == nullptr) return nullptr;
    if (block != nullptr) {
        size_t old = GetPtrSize(block);
        memcpy(moved, block, std::min(size, old));
        Free(block);
    }
    return moved;
}

size_t VMemCppImpl::GetPtrSize(const void* block) {
    if (block == nullptr) return 0;
    if (KindWord(block) < 0)
        return size_t(VPageAllocationImpl::FromSmallBlock(SmallHeader(block))->fBlockSize) - kSmallHeader;
    return size_t(BigHeader(block)->GetSize()) - kBigHeader;
}

bool VMemCppImpl::CheckPtr(const void* block) {
    if (block == nullptr) return false;
    if (KindWord(block) < 0) {
        const VPageAllocationImpl* page = VPageAllocationImpl::FromSmallBlock(SmallHeader(block));
        const char* start = reinterpret_cast<const char*>(page);
        for (const VMemImplFreeSmallBlock* free = page->fFreeList; free != nullptr; free = free->fNextFree) {
            const char* at = reinterpret_cast<const char*>(free);
            if (at < start || at >= start + page->fPageSize) return false;  // a broken list
            if (at + kSmallHeader == block) return false;
        }
        return true;
    }
    const VMemImplBlock* header = BigHeader(block);
    return header->fRegion != nullptr && !header->IsFree();
}

bool VMemCppImpl::Check(void*) {
    if (!fSmallBlocks.Check()) return false;
    for (VMemImplAllocation* region = fRegions; region != nullptr; region = region->fNext) {
        for (VMemImplBlock* block = region->FirstBlock(); reinterpret_cast<char*>(block) < region->CarvedEnd();
             block = block->Next(block->GetSize())) {
            if (block->GetSize() == 0) return false;  // a broken header would loop for ever
            if (!block->IsFree() && (block->fSize & VMemImplBlock::kPageMark) != 0 &&
                !static_cast<const VPageAllocationImpl*>(block->GetData())->Check())
                return false;
        }
    }
    return true;
}

void VMemCppImpl::GetStats(VMemStats& stats, int16_t arenaIndex) {
    for (VMemImplAllocation* region = fRegions; region != nullptr; region = region->fNext) {
        stats.fLayout.push_back({uint64_t(reinterpret_cast<uintptr_t>(region->FirstBlock())), -2, arenaIndex});
        for (VMemImplBlock* block = region->FirstBlock(); reinterpret_cast<char*>(block) < region->CarvedEnd();
             block = block->Next(block->GetSize())) {
            uint64_t size = block->GetSize();
            if (size == 0) break;
            ++stats.fNbBigBlocks;
            stats.fBiggestBlock = std::max(stats.fBiggestBlock, size);
            if (block->IsFree()) {
                stats.fFreeMem += size;
                ++stats.fNbFreeBigBlocks;
                stats.fBiggestFreeBlock = std::max(stats.fBiggestFreeBlock, size);
                ++stats.fOtherBigBlocks[size].fFree;
                stats.fLayout.push_back({size, 0, arenaIndex});
                continue;
            }
            stats.fUsedMem += size;
            ++stats.fNbUsedBigBlocks;
            if ((block->fSize & VMemImplBlock::kPageMark) == 0) {
                ++stats.fOtherBigBlocks[size].fUsed;
                stats.fLayout.push_back({size, -1, arenaIndex});
                VMemStats::ClassUsage& byTag = stats.fTags[block->fTag];
                ++byTag.fCount;
                byTag.fBytes += size;
                if ((block->fSize & VMemImplBlock::kObjectMark) != 0) {
                    ++stats.fNbObjects;
                    if (const std::type_info* type = ObjectClass(block->GetData())) {
                        VMemStats::ClassUsage& byClass = stats.fObjectClasses[type];
                        ++byClass.fCount;
                        byClass.fBytes += size;
                    }
                }
                continue;
            }

            ++stats.fNbPages;
            auto* page = static_cast<VPageAllocationImpl*>(block->GetData());
            uint64_t blockSize = uint64_t(page->fBlockSize);
            uint64_t capacityBytes = uint64_t(page->fCapacity) * blockSize;
            stats.fUsedMem -= capacityBytes;
            stats.fFreeMem += capacityBytes;
            VMemStats::UsedFree& bySize = stats.fSmallBlockSizes[blockSize];
            bySize.fUsed += page->fUsedCount;
            bySize.fFree += page->fCapacity - page->fUsedCount;
            // Which blocks are free, from one walk of the page's free list (a page holds at most 507).
            bool isFree[512] = {};
            for (VMemImplFreeSmallBlock* free = page->fFreeList; free != nullptr; free = free->fNextFree) {
                uint64_t index = uint64_t(reinterpret_cast<char*>(free) - reinterpret_cast<char*>(page) -
                                          VPageAllocationImpl::kHeaderSize) / blockSize;
                if (index < 512) isFree[index] = true;
            }
            for (uint64_t offset = VPageAllocationImpl::kHeaderSize; offset < page->fCarvedEnd; offset += blockSize) {
                auto* small = reinterpret_cast<VMemImplSmallBlock*>(reinterpret_cast<char*>(page) + offset);
                ++stats.fNbSmallBlocks;
                void* data = small + 1;
                if (isFree[(offset - VPageAllocationImpl::kHeaderSize) / blockSize]) {
                    ++stats.fNbFreeSmallBlocks;
                    stats.fBiggestFreeBlock = std::max(stats.fBiggestFreeBlock, blockSize);
                    continue;
                }
                ++stats.fNbUsedSmallBlocks;
                stats.fFreeMem -= blockSize;
                stats.fUsedMem += blockSize;
                VMemStats::ClassUsage& byTag = stats.fTags[small->fTag];
                ++byTag.fCount;
                byTag.fBytes += blockSize;
                if ((small->fPosition & 1) != 0) {
                    ++stats.fNbObjects;
                    if (const std::type_info* type = ObjectClass(data)) {
                        VMemStats::ClassUsage& byClass = stats.fObjectClasses[type];
                        ++byClass.fCount;
                        byClass.fBytes += blockSize;
                    }
                }
            }
            VMemStats::FullPartial& byPage = stats.fPageSizes[page->fPageSize];
            if (page->fUsedCount == page->fCapacity)
                ++byPage.fFull;
            else
                ++byPage.fPartial;
        }
    }
}

}  // namespace nuxo
