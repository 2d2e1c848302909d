// Loops over collections and objects. An array is read one element per step inside a use of its
// locker, so a shared array is read between two changes and a shrunk one ends the walk early; an
// object's names are taken once, so properties added or removed later are not seen.
#include "nuxo/VJSONIter.h"

#include <algorithm>

#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONPropertyIterator.h"
#include "nuxo/VStorageLocker.h"

namespace nuxo {

VJSONIter::VJSONIter(const VJSONObject* inObject, int32_t inStart, int32_t inEnd, bool inToEnd)
    : fValue(const_cast<VJSONObject*>(inObject)) {
    if (inObject == nullptr) return;
    if (IJSONObject* delegate = inObject->GetDelegate()) {
        // Negative bounds pass as their two's complement, as the delegate's own loop reads them.
        fDelegateIterator = delegate->IJSON_MakeIterator(inObject, uint64_t(int64_t(inStart)), uint64_t(int64_t(inEnd)), inToEnd);
        if (fDelegateIterator) {
            fDelegate = delegate;
            return;
        }
    }
    for (VJSONPropertyConstOrderedIterator it(inObject, true); !it.IsAtEnd(); it.Next()) fNames.push_back(it.GetName());
}

VJSONIter::VJSONIter(const VJSONArray* inArray, int32_t inStart, int32_t inEnd, bool inToEnd)
    : fValue(const_cast<VJSONArray*>(inArray)) {
    int32_t count = inArray ? int32_t(std::min<size_t>(inArray->GetCount(), INT32_MAX)) : 0;
    // In 64 bits: a bound near the 32-bit limits must not wrap around.
    int64_t start = inStart < 0 ? int64_t(inStart) + count : inStart;
    fCurrentIndex = int32_t(std::max<int64_t>(start, 0));
    if (inToEnd) {
        fEndIndex = count;
    } else {
        int64_t end = inEnd < 0 ? int64_t(inEnd) + count : inEnd;
        fEndIndex = int32_t(std::min<int64_t>(end, count));
    }
}

VJSONIter::~VJSONIter() {
    if (fDelegateIterator) fDelegateIterator->Release();
}

bool VJSONIter::NextValue(VJSONValue& outValue) {
    outValue.SetUndefined();
    if (fDelegateIterator) return fDelegateIterator->NextValue(outValue);
    if (const VJSONArray* array = fValue.GetArray()) {
        VJSONUser user(array);
        if (fCurrentIndex >= fEndIndex || size_t(fCurrentIndex) >= array->GetCount()) return false;
        outValue = array->GetAt(size_t(fCurrentIndex));
        ++fCurrentIndex;
        return true;
    }
    if (fNameCursor >= fNames.size()) return false;
    outValue.SetString(fNames[fNameCursor++]);
    return true;
}

}  // namespace nuxo
