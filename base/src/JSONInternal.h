// Pieces shared by the JSON layer's sources and by nobody else: the guard of deep equality, the
// text forms of numbers and dates, and the test of a delegate that may be stored in a shared
// object without a locker of its own.
#pragma once

#include <set>
#include <vector>
#include <utility>

#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONValue.h"

namespace nuxo {

class VJSONObject;

struct VJSONDeepEqualGuard {
    // Pairs of containers under comparison or already found equal: meeting one again answers equal,
    // which ends cycles and keeps shared sub-structures from being compared more than once.
    std::set<std::pair<const void*, const void*>> fPairs;
    bool Enter(const void* a, const void* b) { return fPairs.emplace(a, b).second; }
};

namespace json_internal {

// Pushes the error with its text parameters and returns its code.
inline VError Throw(VError inCode, const VString* p1 = nullptr, const VString* p2 = nullptr, const VString* p3 = nullptr) {
    _ThrowError(inCode, p1, p2, p3);
    return inCode;
}

// "%.14G" with "." as decimal point; infinities and NaN give "null".
void AppendNumberText(double inNumber, VString& ioText);
// Appends an ASCII text.
void AppendASCII(const char* inText, VString& ioText);
// The texts joined with the separator; false when the result cannot be made.
bool JoinTexts(const std::vector<VString>& inTexts, UniChar inSeparator, VString& outText);
// Reads YYYY-MM-DD at the start of the units; false when they do not start with a date.
bool ReadDate(const UniChar* inUnits, int32_t inLength, int32_t& outDateWord);
// An object with no locker whose delegate declares it sharable without one (files, folders).
bool IsSharableWithoutLocker(const VJSONObject* inObject);
// The ID of the calling task (0 before tasks exist).
uint32_t CurrentTaskID();

}  // namespace json_internal
}  // namespace nuxo
