// The language's loops over collections and objects: the values of an array slice, or the
// property names of an object (as strings, in the order in which they were first set, taken at
// construction). An iterator holds the value it walks for its whole life.
#pragma once

#include <vector>

#include "nuxo/VJSONObject.h"

namespace nuxo {

// What a delegate's IJSON_MakeIterator hands out: the values of its own walk, one at a time.
class VJSONIterator : public IRefCountable {
public:
    // False when the walk is over.
    virtual bool NextValue(VJSONValue& outValue) = 0;
};

class VJSONIter : public VObject, public IJSONObject {
public:
    // Start and end do not apply to an object walked by its names.
    VJSONIter(const VJSONObject* inObject, int32_t inStart, int32_t inEnd, bool inToEnd);
    // A negative start or end counts from the end of the array as it is now; the start is at least
    // 0, the end (the array's size with inToEnd) at most the size.
    VJSONIter(const VJSONArray* inArray, int32_t inStart, int32_t inEnd, bool inToEnd);
    ~VJSONIter() override;

    // Undefined and false when the walk is over, also when the array shrank below the end.
    bool NextValue(VJSONValue& outValue);

private:
    VJSONValue fValue;
    std::vector<VString> fNames;
    size_t fNameCursor = 0;
    int32_t fEndIndex = 0;
    int32_t fCurrentIndex = 0;
    IJSONObject* fDelegate = nullptr;
    VJSONIterator* fDelegateIterator = nullptr;
};

}  // namespace nuxo
