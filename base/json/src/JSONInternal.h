// Pieces shared by the JSON layer's sources and by nobody else: the guard of deep equality, the
// text forms of numbers and dates, and the test of a delegate that may be stored in a shared
// object without a locker of its own.
#pragma once

#include <set>
#include <vector>
#include <utility>

#include <atomic>
#include <optional>

#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONGraph.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"

namespace nuxo {

class VJSONObject;

struct VJSONDeepEqualGuard {
    // Pairs of containers under comparison or already found equal: meeting one again answers equal,
    // which ends cycles and keeps shared sub-structures from being compared more than once.
    std::set<std::pair<const void*, const void*>> fPairs;
    bool Enter(const void* a, const void* b) { return fPairs.emplace(a, b).second; }
    int32_t fDepth = 0;  // containers being compared, one inside the other
};

namespace json_internal {

// A date in binary form counts milliseconds; a day has this many.
constexpr int64_t kMillisecondsPerDay = 86400000;

// The deepest nesting that the writers, the cloner and deep equality walk, as the text parser reads:
// a graph built in code may be deeper than the stack can recurse.
constexpr size_t kMaxNesting = size_t(VJSONImporter::kMaxDepth);

// One more level of a recursive walk, undone when the scope ends; too deep beyond kMaxNesting.
template <class Counter>
class StNestingLevel {
public:
    explicit StNestingLevel(Counter& ioDepth) : fDepth(ioDepth) { ++fDepth; }
    ~StNestingLevel() { --fDepth; }
    StNestingLevel(const StNestingLevel&) = delete;
    StNestingLevel& operator=(const StNestingLevel&) = delete;
    bool TooDeep() const { return size_t(fDepth) > kMaxNesting; }

private:
    Counter& fDepth;
};

// Pushes the error with its text parameters and returns its code.
inline VError Throw(VError inCode, const VString* p1 = nullptr, const VString* p2 = nullptr, const VString* p3 = nullptr) {
    _ThrowError(inCode, p1, p2, p3);
    return inCode;
}

// "%.14G" with "." as decimal point; infinities and NaN give "null".
void AppendNumberText(double inNumber, VString& ioText);
// The texts joined with the separator; false when the result cannot be made.
bool JoinTexts(const std::vector<VString>& inTexts, UniChar inSeparator, VString& outText);
// Reads YYYY-MM-DD at the start of the units; false when they do not start with a date.
bool ReadDate(const UniChar* inUnits, int32_t inLength, int32_t& outDateWord);
// An object with no locker whose delegate declares it sharable without one (files, folders).
bool IsSharableWithoutLocker(const VJSONObject* inObject);
// The ID of the calling task (0 before tasks exist).
uint32_t CurrentTaskID();

// Reads of a shared container hold the graph lock and its locker's mutex; a plain one takes none.
class StSharedReadLocker {
public:
    explicit StSharedReadLocker(const VJSONObject* inObject) {
        if (inObject && inObject->_GetStorageLocker()) fLock.emplace(inObject);
    }
    explicit StSharedReadLocker(const VJSONArray* inArray) {
        if (inArray && inArray->_GetStorageLocker()) fLock.emplace(inArray);
    }

private:
    std::optional<StGraphLocker> fLock;
};

// The properties the object's delegate lists, then its own in insertion order.
void GetAllProperties(const VJSONObject* inObject, std::vector<std::pair<VString, VJSONValue>>& outProperties);

inline bool IsContainer(const VJSONValue& inValue) { return inValue.IsObject() || inValue.IsArray(); }

// Lowers the holder count of a dropped container and the graph's count of held links.
void LowerHolder(VJSONGraph* inGraph, const VJSONValue& inValue);

// Counts creations and deletions made by the one task being monitored.
inline void MonitorCount(std::atomic<int32_t>& inTask, int32_t& ioCounter, int32_t inDelta) {
    int32_t task = inTask.load(std::memory_order_relaxed);
    if (task != 0 && uint32_t(task) == CurrentTaskID()) ioCounter += inDelta;
}

}  // namespace json_internal
}  // namespace nuxo
