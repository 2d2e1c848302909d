// Finding a value in an array: the generic search converts the searched value to the element kind
// and searches sequentially or, for an array declared sorted, by bisection (which also reports
// where a missing value would go and how many equal elements follow); typed finders for numbers
// and texts remain beside it. Nothing in the array changes.
#pragma once

#include <cstdint>

#include "calculs.h"

namespace nuxo {
class VString;
}
class VDBLanguageContext;

// Answers 0, -7 for a negative start (the found index is then -1), or -2 for a value that does not
// convert to the element kind or an array kind that cannot be searched. The found index is the
// first match, or -1; with the found output a bisection leaves there the insertion position even
// when nothing was found. The count, when asked for, is the number of equal elements from there.
int32_t FindCVInArray(const champvar* array, const champvar* value, int32_t start, int32_t* outIndex, int32_t* outCount,
                      VDBLanguageContext* context, bool sorted, bool ascending, bool* outFound);

// The typed finders search elements max(first, 1) to count and answer the first match or -1.
int32_t FindLongInArray(const champvar* array, int32_t value, int32_t first);
// Reals match exactly here (NaN matches nothing); into integer arrays the real is truncated.
int32_t FindRealInArray(const champvar* array, double value, int32_t first);
int32_t FindShortInArray(const champvar* array, int16_t value, int32_t first);
int32_t FindStringInArray(const champvar* array, const nuxo::VString& text, int32_t first, VDBLanguageContext* context);
int32_t FindStringInArray(const champvar* array, const uint8_t* pascal, int32_t first, VDBLanguageContext* context);
