// A growable array of plain elements (no constructors, no destructors) in one block of the process
// memory manager. Nothing here throws: every operation that needs memory answers false and leaves
// the array as it was, which is what the value containers above it report to their callers.
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

#include "nuxo/Kernel.h"
#include "nuxo/VMemory.h"

namespace nuxo {

template <class T>
class VPodArray {
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved as bytes");

public:
    VPodArray() = default;
    VPodArray(const VPodArray&) = delete;
    VPodArray& operator=(const VPodArray&) = delete;
    VPodArray(VPodArray&& other) noexcept
        : fData(std::exchange(other.fData, nullptr)), fCount(std::exchange(other.fCount, 0)),
          fCapacity(std::exchange(other.fCapacity, 0)) {}
    ~VPodArray() { VMemory::DisposePtr(fData); }

    T* Data() { return fData; }
    const T* Data() const { return fData; }
    VSize Size() const { return fCount; }
    VSize Capacity() const { return fCapacity; }
    bool IsEmpty() const { return fCount == 0; }
    T& operator[](VSize i) { return fData[i]; }
    const T& operator[](VSize i) const { return fData[i]; }
    T* begin() { return fData; }
    T* end() { return fData + fCount; }
    const T* begin() const { return fData; }
    const T* end() const { return fData + fCount; }

    // Room for at least n elements (exactly n when growing); the count is not changed.
    bool Reserve(VSize n) { return n <= fCapacity || _SetCapacity(n); }

    // The count becomes n; new elements are zero bytes. Growth is amortised.
    bool Resize(VSize n) {
        if (n > fCapacity && !_Grow(n)) return false;
        if (n > fCount) memset(static_cast<void*>(fData + fCount), 0, (n - fCount) * sizeof(T));
        fCount = n;
        return true;
    }

    bool Append(const T& value) {
        if (fCount == fCapacity && !_Grow(fCount + 1)) return false;
        fData[fCount++] = value;
        return true;
    }

    bool Append(const T* values, VSize n) {
        if (n == 0) return true;
        if (n > VSize(-1) / sizeof(T) - fCount) return false;
        if (fCount + n > fCapacity && !_Grow(fCount + n)) return false;
        memcpy(static_cast<void*>(fData + fCount), values, n * sizeof(T));
        fCount += n;
        return true;
    }

    // Inserts before position pos (0 to Size()).
    bool Insert(VSize pos, const T& value) {
        if (pos > fCount) return false;
        if (fCount == fCapacity && !_Grow(fCount + 1)) return false;
        memmove(static_cast<void*>(fData + pos + 1), fData + pos, (fCount - pos) * sizeof(T));
        fData[pos] = value;
        ++fCount;
        return true;
    }

    // Removes n elements from pos on; a run past the end is cut at the end.
    void Erase(VSize pos, VSize n) {
        if (pos >= fCount) return;
        if (n > fCount - pos) n = fCount - pos;
        memmove(static_cast<void*>(fData + pos), fData + pos + n, (fCount - pos - n) * sizeof(T));
        fCount -= n;
    }

    // Empties the array and frees its block.
    void Clear() {
        VMemory::DisposePtr(fData);
        fData = nullptr;
        fCount = fCapacity = 0;
    }

    // Makes this array an exact copy of the other; false, unchanged, when memory is short.
    bool CopyFrom(const VPodArray& other) {
        if (this == &other) return true;
        if (other.fCount > fCapacity && !_SetCapacity(other.fCount)) return false;
        if (other.fCount > 0) memcpy(static_cast<void*>(fData), other.fData, other.fCount * sizeof(T));
        fCount = other.fCount;
        return true;
    }

    void Swap(VPodArray& other) noexcept {
        std::swap(fData, other.fData);
        std::swap(fCount, other.fCount);
        std::swap(fCapacity, other.fCapacity);
    }

private:
    bool _Grow(VSize needed) {
        VSize wanted = needed + needed / 2;
        if (wanted < 4) wanted = 4;
        return _SetCapacity(wanted) || _SetCapacity(needed);
    }

    bool _SetCapacity(VSize n) {
        if (n > VSize(-1) / sizeof(T)) return false;
        void* block = fData == nullptr ? VMemory::NewPtr(n * sizeof(T), kMemTagArray)
                                       : VMemory::SetPtrSize(fData, n * sizeof(T));
        if (block == nullptr) return false;
        fData = static_cast<T*>(block);
        fCapacity = n;
        if (fCount > n) fCount = n;
        return true;
    }

    T* fData = nullptr;
    VSize fCount = 0;
    VSize fCapacity = 0;
};

}  // namespace nuxo
