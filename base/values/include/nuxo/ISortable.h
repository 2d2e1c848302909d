// Sorting engines for value arrays: QSort sorts a block of numbers, MultiCriteriaQSort sorts any
// objects that compare and exchange their elements (ISortable), on several criteria at once and
// moving companion arrays with every exchange. Both are the same algorithm: a selection sort for
// ranges of at most nine elements, else a quicksort with an explicit stack. Neither is stable.
// Ranges count from 0, both ends included.
#pragma once

#include "nuxo/Kernel.h"

namespace nuxo {

class ISortable {
public:
    virtual ~ISortable();

    // The elements' storage, handed out until UnlockData; the default has none.
    virtual uint8_t* LockAndGetData() const;
    virtual void UnlockData() const;
    // Elements i and j (from 0) of the storage data.
    virtual void SwapElements(uint8_t* data, int32_t i, int32_t j) = 0;
    virtual CompareResult CompareElements(uint8_t* data, int32_t i, int32_t j) = 0;

    // Sorts elements from..to of every sortable (the list ends with a null) in step. Criterion k
    // compares with sortable k; the sortables after the criteria only follow the exchanges.
    // Without memory for its table of storages nothing is sorted.
    static void MultiCriteriaQSort(ISortable** sortables, const uint8_t* descending, int32_t criteria, int32_t from,
                                   int32_t to);
    // The first criterion that does not find i and j equal decides; a descending one is reversed.
    static int32_t MultiCriteriaCompare(ISortable** sortables, uint8_t** data, const uint8_t* descending,
                                        int32_t criteria, int32_t i, int32_t j);
    static void MultiCriteriaSwap(ISortable** sortables, uint8_t** data, int32_t i, int32_t j);
};

// Sorts count numbers in place (char, short, int, long long and double).
template <class T>
void QSort(T* values, int32_t count, uint8_t descending);

}  // namespace nuxo
