// Array sort: a stable merge sort over a permutation of element indexes, compared through the
// keys' element blocks, then one rearrangement of each array from a copy of its block. Kinds
// without an order compare equal, so such arrays never decide but still move with the others.
#include "ArraySort.h"

#include <cstring>

#include "VUniToMacConverter.h"
#include "ValuesInternal.h"
#include "ZqArrays.h"
#include "ZqDates.h"
#include "nuxo/VCollator.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"

namespace {

// Merges longer than this yield to the other cooperative processes.
constexpr int32_t kYieldSpan = 1000;

// -1, 0 or 1.
template <class T>
int32_t Order(T left, T right) {
    return left > right ? 1 : left < right ? -1 : 0;
}

int32_t OrderOfLegacyCompare(int16_t result) { return result == 1 ? 1 : result == 2 ? -1 : 0; }

int32_t CompareTexts(const nuxo::VCollator* collator, const VInlineStringRecord& left, const VInlineStringRecord& right) {
    static const UniChar kEmpty[1] = {0};
    const UniChar* l = left.buffer == nullptr ? kEmpty : left.buffer;
    const UniChar* r = right.buffer == nullptr ? kEmpty : right.buffer;
    int32_t ll = left.buffer == nullptr ? 0 : left.length;
    int32_t rl = right.buffer == nullptr ? 0 : right.length;
    if (collator == nullptr) {
        int32_t n = ll < rl ? ll : rl;
        for (int32_t i = 0; i < n; ++i)
            if (l[i] != r[i]) return l[i] < r[i] ? -1 : 1;
        return Order(ll, rl);
    }
    return collator->CompareString(l, ll, r, rl, true);
}

const nuxo::VCollator* CollatorOf(const sortarraysLink* request) {
    if (request->collator != nullptr) return request->collator;
    nuxo::VIntlMgr* intl = nuxo::VTask::GetCurrentIntlManager();
    return intl == nullptr ? nullptr : intl->GetCollator();
}

// -1, 0 or 1: elements a and b of one array. An array shorter than the key array has no element
// to compare beyond its count: it does not decide there.
int32_t CompareInArray(const champvar_array& rec, int32_t a, int32_t b, const sortarraysLink* request) {
    Handle block = rec.array.block;
    int32_t count = rec.array.count;
    if (block == nullptr || a > count || b > count) return 0;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(*block);
    switch (rec.kind) {
        case typkind_arrayReal: return Order(LoadAt<double>(base + 8 * int64_t(a)), LoadAt<double>(base + 8 * int64_t(b)));
        case typkind_arrayInteger:
            return Order(LoadAt<int16_t>(base + 2 * int64_t(a)), LoadAt<int16_t>(base + 2 * int64_t(b)));
        case typkind_arrayLongint:
        case typkind_arrayTime:
            return Order(LoadAt<int32_t>(base + 4 * int64_t(a)), LoadAt<int32_t>(base + 4 * int64_t(b)));
        case typkind_arrayLong8:
            return Order(LoadAt<int64_t>(base + 8 * int64_t(a)), LoadAt<int64_t>(base + 8 * int64_t(b)));
        case typkind_arrayDate: {
            datum l = LoadAt<datum>(base + 6 * int64_t(a));
            datum r = LoadAt<datum>(base + 6 * int64_t(b));
            return supstrictd(l, r) ? 1 : infstrictd(l, r) ? -1 : 0;
        }
        case typkind_arrayBoolean: return Order(GetBit(base, a), GetBit(base, b));
        case typkind_arrayLegacyText: {
            ccrecord l = LoadAt<ccrecord>(base + 10 * int64_t(a));
            ccrecord r = LoadAt<ccrecord>(base + 10 * int64_t(b));
            if (l.handle == nullptr || r.handle == nullptr) return Order(l.handle != nullptr, r.handle != nullptr);
            return OrderOfLegacyCompare(
                CompareStringZq(*l.handle, *r.handle, GetHandleSize(l.handle), GetHandleSize(r.handle), false));
        }
        case typkind_arrayString: {
            int32_t slot = LoadAt<int16_t>(base);
            const uint8_t* l = base + 2 + int64_t(a) * slot;
            const uint8_t* r = base + 2 + int64_t(b) * slot;
            if (l[0] == 0 || r[0] == 0) return Order(l[0] != 0, r[0] != 0);
            int32_t ll = l[0] < slot ? l[0] : slot - 1;
            int32_t rl = r[0] < slot ? r[0] : slot - 1;
            return OrderOfLegacyCompare(CompareStringZq(l + 1, r + 1, ll, rl, false));
        }
        case typkind_arrayText:
            return CompareTexts(CollatorOf(request), LoadAt<VInlineStringRecord>(base + 20 * int64_t(a)),
                                LoadAt<VInlineStringRecord>(base + 20 * int64_t(b)));
        default: return 0;
    }
}

const champvar_array* Records(const sortarraysLink* request) {
    return request->arrays == nullptr ? nullptr : reinterpret_cast<const champvar_array*>(*request->arrays);
}

// Moves element perm[i] of the copy into element i, for i = 1..count.
void Rearrange(champvar_array& rec, const uint8_t* copy, const int32_t* perm, int32_t count) {
    uint8_t* data = reinterpret_cast<uint8_t*>(*rec.array.block);
    if (rec.kind == typkind_arrayBoolean) {
        for (int32_t i = 1; i <= count; ++i) SetBit(data, i, GetBit(copy, perm[i]));
        return;
    }
    if (rec.kind == typkind_arrayString) {
        int32_t slot = LoadAt<int16_t>(data);
        for (int32_t i = 1; i <= count; ++i) {
            const uint8_t* from = copy + 2 + int64_t(perm[i]) * slot;
            int32_t bytes = from[0] + 1 < slot ? from[0] + 1 : slot;
            std::memcpy(data + 2 + int64_t(i) * slot, from, size_t(bytes));
        }
        return;
    }
    int32_t size = FixedElementSize(rec.kind);
    for (int32_t i = 1; i <= count; ++i)
        std::memcpy(data + int64_t(i) * size, copy + int64_t(perm[i]) * size, size_t(size));
}

}  // namespace

QSortMultiArray::~QSortMultiArray() {
    if (fRequest->permutation != nullptr) effhandle(&fRequest->permutation);
    effhandle(&fBuffer);
}

int32_t* QSortMultiArray::Permutation() const { return reinterpret_cast<int32_t*>(*fRequest->permutation); }

bool QSortMultiArray::AllocateBuffer() {
    fBuffer = nouvhandle(int32_t((int64_t(fRequest->elementCount) + 1) * 4));
    return fBuffer != nullptr;
}

void QSortMultiArray::MergeSortIter(int32_t lo, int32_t hi) {
    if (lo >= hi) return;
    int32_t mid = lo + (hi - lo) / 2;
    MergeSortIter(lo, mid);
    MergeSortIter(mid + 1, hi);
    MergeArrays(lo, mid + 1, hi);
    if (hi - lo > kYieldSpan) nuxo::VTaskMgr::Yield();
}

void QSortMultiArray::MergeArrays(int32_t lo, int32_t mid, int32_t hi) {
    int32_t* perm = Permutation();
    int32_t* merged = reinterpret_cast<int32_t*>(*fBuffer);
    int32_t left = lo;
    int32_t right = mid;
    int32_t out = 0;
    while (left < mid && right <= hi) {
        // The left entry goes first on equality: that keeps the sort stable.
        if (CompareElements(left, right) != kAfter) merged[out++] = perm[1 + left++];
        else merged[out++] = perm[1 + right++];
    }
    while (left < mid) merged[out++] = perm[1 + left++];
    while (right <= hi) merged[out++] = perm[1 + right++];
    std::memcpy(perm + 1 + lo, merged, size_t(out) * 4);
}

int32_t QSortMultiArray::CompareElements(int32_t p, int32_t q) const {
    const int32_t* perm = Permutation();
    int32_t a = perm[1 + p];
    int32_t b = perm[1 + q];
    if (a == b) return kEqual;
    const champvar_array* records = Records(fRequest);
    for (int32_t c = 0; c < fRequest->criterionCount; ++c) {
        const sortcriterion& criterion = fRequest->criteria[c];
        int32_t order = CompareInArray(records[criterion.arrayIndex], a, b, fRequest);
        if (order == 0) continue;
        bool ascending = criterion.ascending != 0;
        return (order > 0) == ascending ? kAfter : kBefore;
    }
    return kEqual;
}

void QSortMultiArray::Reorder() {
    if (fRequest->permutation == nullptr || fRequest->arrays == nullptr || erreure != 0) return;
    int32_t count = fRequest->elementCount;
    for (int32_t i = 0; i < fRequest->arrayCount && erreure == 0; ++i) {
        auto& rec = reinterpret_cast<champvar_array*>(*fRequest->arrays)[i];
        Handle block = rec.array.block;
        if (!IsArrayKind(rec.kind) || block == nullptr || rec.array.count < count) continue;
        if (rec.kind != typkind_arrayBoolean && rec.kind != typkind_arrayString && FixedElementSize(rec.kind) == 0) continue;
        Handle copy = nullptr;
        if (handletohandle(block, &copy) != 0) break;
        Rearrange(rec, reinterpret_cast<const uint8_t*>(*copy), Permutation(), count);
        effhandle(copy);
    }
}

int16_t QuickSortArrayCV(sortarraysLink* request) {
    erreure = 0;
    const champvar_array* records = Records(request);
    if (records == nullptr || request->criterionCount < 1 || request->criteria == nullptr) return 0;
    for (int32_t c = 0; c < request->criterionCount; ++c) {
        int32_t index = request->criteria[c].arrayIndex;
        if (index < 0 || index >= request->arrayCount) return 0;
    }
    int32_t count = records[request->criteria[0].arrayIndex].array.count;
    if (count < 0) count = 0;
    request->elementCount = count;
    if ((int64_t(count) + 1) * 4 > INT32_MAX) return erreure = kMemFullErr;
    request->permutation = nouvhandle(int32_t((int64_t(count) + 1) * 4));
    if (request->permutation == nullptr) return erreure;
    int16_t result;
    {
        QSortMultiArray sort(request);
        int32_t* perm = reinterpret_cast<int32_t*>(*request->permutation);
        for (int32_t i = 0; i <= count; ++i) perm[i] = i;
        if (!sort.AllocateBuffer()) return erreure = kMemFullErr;
        sort.MergeSortIter(0, count - 1);
        sort.Reorder();
        result = erreure;
    }
    // Freeing clears the memory error; the sort's own outcome is what the caller reads.
    return erreure = result;
}

namespace {

int16_t SortArrays(champvar* first, champvar* second, bool ascending, nuxo::VCollator* collator) {
    int32_t n = second == nullptr ? 1 : 2;
    Handle arrays = nouvhandle(16 * n);
    if (arrays == nullptr) return erreure;
    std::memcpy(*arrays, AsArrayRecord(first), 16);
    if (second != nullptr) std::memcpy(*arrays + 16, AsArrayRecord(second), 16);
    sortcriterion criterion{0, uint8_t(ascending ? 1 : 0)};
    sortarraysLink request{collator, n, arrays, 0, nullptr, 1, &criterion};
    int16_t result = QuickSortArrayCV(&request);
    effhandle(arrays);
    return erreure = result;
}

}  // namespace

int16_t SortOneArrayCV(champvar* array, bool ascending, nuxo::VCollator* collator) {
    if (!IsArrayKind(array->kind)) return 0;
    return SortArrays(array, nullptr, ascending, collator);
}

int16_t SortTwoArrayCV(champvar* array, champvar* second, bool ascending, nuxo::VCollator* collator) {
    if (!IsArrayKind(array->kind) || !IsArrayKind(second->kind)) return 0;
    return SortArrays(array, second, ascending, collator);
}
