// Appending one element at the end of an array (position count + 1), converting the argument to
// the array's element kind where that kind can hold it. Every operation answers 0, -2 when the
// array's kind does not take the argument, or -3 when memory ran out; on any failure the array is
// unchanged. Reals become integers through Num2Longint (nearest, ties to even, low bits kept);
// wider integers keep their low bits.
#pragma once

#include <cstdint>

#include "calculs.h"
#include "pointeurrec.h"

namespace nuxo {
class VString;
class VPicture;
class VJSONObject;
}  // namespace nuxo
class VZqPointer;

int32_t AddBoolToArray(champvar* array, bool value);
int32_t AddShortToArray(champvar* array, int16_t value);
int32_t AddLongToArray(champvar* array, int32_t value);
int32_t AddRealToArray(champvar* array, double value);
int32_t AddLong8ToArray(champvar* array, int64_t value);
int32_t AddTimeToArray(champvar* array, int32_t seconds);
int32_t AddDateToArray(champvar* array, const datum& date);

// Into legacy text, string and text arrays.
int32_t AddStringToArray(champvar* array, const nuxo::VString& text);
// 8-bit characters of the legacy character set. Into a legacy text array, characters whose own
// handle cannot be made (or a null pointer) append an empty text and still answer 0.
int32_t AddMacPStringToArray(champvar* array, const uint8_t* pascal);
int32_t AddMacStringToArray(champvar* array, const void* characters, int32_t length);

// The object (may be null) is retained by the array.
int32_t AddObjectToArray(champvar* array, nuxo::VJSONObject* object);
// The element is a new picture copied from the argument.
int32_t AddPictToArray(champvar* array, const nuxo::VPicture& picture);
// Into a picture array (a picture of the bytes) or a blob array (a copy of the handle).
int32_t AddBlobToArray(champvar* array, Handle bytes);
// Into legacy pointer arrays (the 42-byte record) and pointer arrays (a reference).
int32_t AddPointerToArray(champvar* array, VZqPointer* pointer);
int32_t AddPointerToArray(champvar* array, const pointeurrec& record);

// Dispatches on the value's kind to the members above.
int32_t AddCVToArray(champvar* array, const champvar* value);
