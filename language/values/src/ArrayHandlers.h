// The search handlers: one object per search, made for the array's element kind. The templated
// handler reads elements in place through an accessor, which knows the searched value in the
// element's terms, its equality and (for kinds that allow bisection) its order.
#pragma once

#include <cstdint>

#include "ValuesInternal.h"
#include "calculs.h"

namespace nuxo {
class VCollator;
}
class VDBLanguageContext;

class VChampVarArrayHandler {
public:
    VChampVarArrayHandler(bool sorted, bool ascending) : fSorted(sorted ? 1 : 0), fAscending(ascending ? 1 : 0) {}
    virtual ~VChampVarArrayHandler() = default;
    // Searches elements start..count for the searched value (a value of the element kind).
    virtual bool FindInArray(const champvar* searched, int32_t start, int32_t* outIndex, int32_t* outCount) const = 0;

protected:
    uint8_t fSorted;     // search by bisection when the kind allows it
    uint8_t fAscending;  // the order of a sorted array
};

// What an accessor gives the handler.
struct VArrayAccess {
    const uint8_t* elements;  // element 0
    VDBLanguageContext* context;
    const nuxo::VCollator* collator;
};

template <class Accessor>
class VChampVarArrayHandlerTemplate : public VChampVarArrayHandler {
public:
    VChampVarArrayHandlerTemplate(int32_t count, const uint8_t* elements, VDBLanguageContext* context,
                                  const nuxo::VCollator* collator, bool sorted, bool ascending)
        : VChampVarArrayHandler(sorted, ascending), fCount(count), fAccess{elements, context, collator} {}

    bool FindInArray(const champvar* searched, int32_t start, int32_t* outIndex, int32_t* outCount) const override {
        Accessor accessor(fAccess, searched);
        if (start > fCount + 1) start = fCount + 1;
        if (fSorted != 0 && accessor.AllowsBisection()) return _BinaryFindInArray(accessor, start, outIndex, outCount);
        return _SequentialFindInArray(accessor, start, outIndex, outCount);
    }

private:
    // Element i against the value in the array's order: -1 before it, 0 equal, 1 after it.
    struct CompareLess {
        const Accessor& accessor;
        bool ascending;
        int32_t operator()(int32_t i) const {
            int32_t order = accessor.Order(i);
            return ascending ? order : -order;
        }
    };
    struct CompareEqual {
        const Accessor& accessor;
        bool operator()(int32_t i) const { return accessor.Equal(i); }
    };

    bool _SequentialFindInArray(const Accessor& accessor, int32_t start, int32_t* outIndex, int32_t* outCount) const {
        CompareEqual equal{accessor};
        *outIndex = -1;
        int32_t i = start;
        while (i <= fCount && !equal(i)) ++i;
        if (i > fCount) {
            if (outCount != nullptr) *outCount = 0;
            return false;
        }
        *outIndex = i;
        if (outCount != nullptr) {
            int32_t n = 0;
            for (; i <= fCount; ++i)
                if (equal(i)) ++n;
            *outCount = n;
        }
        return true;
    }

    // The first position of start..count + 1 whose element is not before the value (strict: not
    // before and not equal).
    int32_t Bound(const CompareLess& less, int32_t start, bool strict) const {
        int32_t lo = start;
        int32_t hi = fCount + 1;
        while (lo < hi) {
            int32_t mid = lo + (hi - lo) / 2;
            int32_t order = less(mid);
            if (order < 0 || (strict && order == 0)) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    }

    bool _BinaryFindInArray(const Accessor& accessor, int32_t start, int32_t* outIndex, int32_t* outCount) const {
        CompareLess less{accessor, fAscending != 0};
        int32_t first = Bound(less, start, false);
        *outIndex = first;
        if (outCount == nullptr) return first <= fCount && less(first) == 0;
        int32_t end = Bound(less, first, true);
        *outCount = end - first;
        return end > first;
    }

    int32_t fCount;
    VArrayAccess fAccess;
};

class VBooleanArrayHandler : public VChampVarArrayHandler {
public:
    VBooleanArrayHandler(int32_t count, const uint8_t* bits) : VChampVarArrayHandler(false, true), fCount(count), fBits(bits) {}
    bool FindInArray(const champvar* searched, int32_t start, int32_t* outIndex, int32_t* outCount) const override;

private:
    int32_t fCount;
    const uint8_t* fBits;
};
