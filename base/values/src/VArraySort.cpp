// The sorting engines and the sorts of value arrays. Both engines run the same algorithm: a
// selection sort when the whole range holds at most nine elements, else a quicksort whose pending
// ranges wait on a small stack (the longer part is pushed, so the stack stays below log2 of the
// count). The results are deterministic but not stable.
#include <cstdarg>
#include <cstring>

#include "nuxo/ISortable.h"
#include "nuxo/VArrayValue.h"
#include "nuxo/VCppMemMgr.h"
#include "nuxo/VMemory.h"

namespace nuxo {

namespace {

constexpr int32_t kSelectionSortLimit = 9;
constexpr int32_t kStackPairs = 32;

// The shared algorithm over elements from..to: after (i, j) and before (i, j) tell whether element
// i sorts after or before element j (elements that cannot be compared may be neither, or both),
// swap (i, j) exchanges them.
template <class After, class Before, class Swap>
void SortRange(int32_t from, int32_t to, After after, Before before, Swap swap) {
    if (to - from < 1) return;
    if (to - from < kSelectionSortLimit) {
        for (int32_t k = to; k > from; --k) {
            int32_t best = from;
            for (int32_t j = from + 1; j <= k; ++j)
                if (after(j, best)) best = j;
            swap(best, k);
        }
        return;
    }
    int32_t stack[kStackPairs][2];
    int32_t depth = 0;
    int32_t lo = from;
    int32_t hi = to;
    for (;;) {
        int32_t mid = lo + (hi - lo + 1) / 2;
        swap(mid, lo);
        int32_t i = lo;
        int32_t j = hi + 1;
        for (;;) {
            do {
                ++i;
            } while (i <= hi && !after(i, lo));
            do {
                --j;
            } while (j > lo && !before(j, lo));
            if (j < i) break;
            swap(i, j);
        }
        swap(lo, j);
        // Left part lo..j-1, right part i..hi; the elements between equal the pivot.
        bool leftShorter = (j - 1) - lo < hi - i;
        int32_t pushLo = leftShorter ? i : lo;
        int32_t pushHi = leftShorter ? hi : j - 1;
        if (pushLo < pushHi) {
            stack[depth][0] = pushLo;
            stack[depth][1] = pushHi;
            ++depth;
        }
        int32_t nextLo = leftShorter ? lo : i;
        int32_t nextHi = leftShorter ? j - 1 : hi;
        if (nextLo < nextHi) {
            lo = nextLo;
            hi = nextHi;
            continue;
        }
        if (depth == 0) return;
        --depth;
        lo = stack[depth][0];
        hi = stack[depth][1];
    }
}

}  // namespace

// ---- ISortable

ISortable::~ISortable() = default;

uint8_t* ISortable::LockAndGetData() const { return nullptr; }

void ISortable::UnlockData() const {}

int32_t ISortable::MultiCriteriaCompare(ISortable** sortables, uint8_t** data, const uint8_t* descending,
                                        int32_t criteria, int32_t i, int32_t j) {
    for (int32_t k = 0; k < criteria; ++k) {
        CompareResult r = sortables[k]->CompareElements(data[k], i, j);
        if (r == CR_EQUAL) continue;
        if (descending[k] == 0) return r;
        return r == CR_BIGGER ? CR_SMALLER : CR_BIGGER;
    }
    return CR_EQUAL;
}

void ISortable::MultiCriteriaSwap(ISortable** sortables, uint8_t** data, int32_t i, int32_t j) {
    for (int32_t k = 0; sortables[k] != nullptr; ++k) sortables[k]->SwapElements(data[k], i, j);
}

void ISortable::MultiCriteriaQSort(ISortable** sortables, const uint8_t* descending, int32_t criteria, int32_t from,
                                   int32_t to) {
    if (to - from < 1) return;
    int32_t n = 0;
    while (sortables[n] != nullptr) ++n;
    uint8_t** data =
        static_cast<uint8_t**>(VObject::sCppMemMgr->Malloc(VSize(n) * sizeof(uint8_t*), false, kMemTagSort, -1));
    if (data == nullptr) return;
    for (int32_t k = 0; k < n; ++k) data[k] = sortables[k]->LockAndGetData();
    SortRange(
        from, to,
        [&](int32_t i, int32_t j) { return MultiCriteriaCompare(sortables, data, descending, criteria, i, j) > 0; },
        [&](int32_t i, int32_t j) { return MultiCriteriaCompare(sortables, data, descending, criteria, i, j) < 0; },
        [&](int32_t i, int32_t j) { MultiCriteriaSwap(sortables, data, i, j); });
    for (int32_t k = 0; k < n; ++k) sortables[k]->UnlockData();
    VObject::sCppMemMgr->Free(data);
}

template <class T>
void QSort(T* values, int32_t count, uint8_t descending) {
    auto after = [&](int32_t i, int32_t j) { return descending ? values[i] < values[j] : values[j] < values[i]; };
    auto before = [&](int32_t i, int32_t j) { return after(j, i); };
    auto swap = [&](int32_t i, int32_t j) {
        T t = values[i];
        values[i] = values[j];
        values[j] = t;
    };
    SortRange(0, count - 1, after, before, swap);
}

template void QSort<char>(char*, int32_t, uint8_t);
template void QSort<int16_t>(int16_t*, int32_t, uint8_t);
template void QSort<int32_t>(int32_t*, int32_t, uint8_t);
template void QSort<int64_t>(int64_t*, int32_t, uint8_t);
template void QSort<double>(double*, int32_t, uint8_t);
template void QSort<uint64_t>(uint64_t*, int32_t, uint8_t);

// ---- array sorts

void VArrayValue::Sort(int32_t from, int32_t to, uint8_t descending) {
    // The range must lie within the elements: outside it nothing is sorted.
    if (from < 0 || to >= fCount) return;
    ISortable* sortables[] = {this, nullptr};
    uint8_t flags[] = {descending};
    MultiCriteriaQSort(sortables, flags, 1, from, to);
}

void VArrayValue::SynchronizedSort(uint8_t descending, VArrayValue* first, ...) {
    constexpr int kMaxCompanions = 14;
    if (first == nullptr) return;
    ISortable* sortables[kMaxCompanions + 2] = {first};
    uint8_t flags[kMaxCompanions + 1];
    memset(flags, descending, sizeof(flags));
    va_list args;
    va_start(args, first);
    int32_t n = 1;
    bool fits = true;
    for (; n <= kMaxCompanions; ++n) {
        VArrayValue* companion = va_arg(args, VArrayValue*);
        if (companion == nullptr) break;
        // Every exchange moves the companions too: one shorter than first would be read past its end.
        if (companion->GetCount() < first->GetCount()) fits = false;
        sortables[n] = companion;
    }
    va_end(args);
    sortables[n] = nullptr;
    if (fits) MultiCriteriaQSort(sortables, flags, 1, 0, first->GetCount() - 1);
}

void VArrayValue::Unsort() {
    if (fCount < 2 || fElementSize == 0) return;
    uint8_t* temporary = static_cast<uint8_t*>(VMemory::NewPtr(VSize(fElementSize), kMemTagSort));
    if (temporary == nullptr) return;
    uint8_t* data = LockAndGetData();
    VSize size = VSize(fElementSize);
    int32_t i = 0;
    int32_t j = fCount - 1;
    do {
        memcpy(temporary, data + VSize(i) * size, size);
        memcpy(data + VSize(i) * size, data + VSize(j) * size, size);
        memcpy(data + VSize(j) * size, temporary, size);
        i += 2;
        j -= 3;
        if (j < 0) j = fCount - 1;
    } while (i < fCount - 1);
    UnlockData();
    VMemory::DisposePtr(temporary);
}

void VArrayBoolean::Sort(int32_t from, int32_t to, uint8_t descending) {
    if (from <= 0 || from >= to || to > fCount) return;
    if (from == 1 && to == fCount) {
        // The whole array: count the true elements and rewrite the bits.
        int32_t trues = 0;
        for (int32_t i = 0; i < fCount / 8; ++i) trues += __builtin_popcount(fData[i]);
        for (int32_t i = fCount / 8 * 8; i < fCount; ++i) trues += _Bit(i) ? 1 : 0;
        int32_t falses = fCount - trues;
        for (int32_t i = 0; i < fCount; ++i) _SetBit(i, descending ? i < trues : i >= falses);
        return;
    }
    ISortable* sortables[] = {this, nullptr};
    uint8_t flags[] = {descending};
    MultiCriteriaQSort(sortables, flags, 1, from - 1, to - 1);
}

void VArrayBoolean::Unsort() {
    if (fCount > 8) {
        LockAndGetData();
        UnlockData();
    }
}

}  // namespace nuxo
