// Sorting arrays, alone or several in parallel by one or more of them: a stable merge sort of
// element positions computes a permutation from the keys, then every array of the set is
// rearranged once by it. Element 0 never moves; counts, blocks and current indexes stay as they
// were. The sort yields to the cooperative scheduler after every merge of more than 1001 positions.
#pragma once

#include <cstdint>

#include "calculs.h"

namespace nuxo {
class VCollator;
}

struct sortcriterion {
    int32_t arrayIndex;  // a position in the request's handle of arrays
    uint8_t ascending;   // 1 ascending, 0 descending
};

// One sort request: lives for one call.
struct sortarraysLink {
    nuxo::VCollator* collator;  // compares Unicode text keys (null: the current task's collator)
    int32_t arrayCount;
    Handle arrays;              // arrayCount headers in champvar_array form, designating the arrays' own blocks
    int32_t elementCount;       // written by the sort: the count of the first criterion's array
    Handle permutation;         // count + 1 int32 entries, made and freed by the sort
    int32_t criterionCount;
    const sortcriterion* criteria;  // criterionCount entries, in order of priority
};

class QSortMultiArray {
public:
    // What CompareElements answers.
    enum : int32_t { kEqual = 0, kAfter = 1, kBefore = 2 };

    explicit QSortMultiArray(sortarraysLink* request) : fRequest(request) {}
    // Frees the request's permutation (clearing the field) and the merge buffer.
    virtual ~QSortMultiArray();
    QSortMultiArray(const QSortMultiArray&) = delete;
    QSortMultiArray& operator=(const QSortMultiArray&) = delete;

    // The merge buffer of count + 1 entries; false when memory ran out.
    bool AllocateBuffer();
    // Sorts positions lo..hi (position p stands for the element index in permutation entry p + 1).
    void MergeSortIter(int32_t lo, int32_t hi);
    // Merges the sorted runs lo..mid - 1 and mid..hi.
    void MergeArrays(int32_t lo, int32_t mid, int32_t hi);
    // 0 equal for every criterion, 1 when the element at position p comes after the one at q in
    // the requested order, 2 when it comes before.
    int32_t CompareElements(int32_t p, int32_t q) const;
    // Rearranges every array of the request whose count reaches the element count.
    void Reorder();

private:
    int32_t* Permutation() const;

    sortarraysLink* fRequest;
    Handle fBuffer = nullptr;
};

// Sorts every array of the request in place; answers 0 or the memory error (-108). A request with
// no criterion, or with a criterion naming no array of the request, sorts nothing and answers 0.
int16_t QuickSortArrayCV(sortarraysLink* request);
// Sorts one array by itself; a value that is not an array is left alone.
int16_t SortOneArrayCV(champvar* array, bool ascending, nuxo::VCollator* collator);
// Sorts the first array and rearranges the second beside it; nothing unless both are arrays.
int16_t SortTwoArrayCV(champvar* array, champvar* second, bool ascending, nuxo::VCollator* collator);
