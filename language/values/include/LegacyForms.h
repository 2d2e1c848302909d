// The older forms values take for plug-ins and old data: pointers as 42-byte legacy records, and the
// guards on Unicode buffers around a plug-in call. Conversions answer 0 or -3 (no memory); with
// disposeOld the storage of the old form is released; a failure leaves the value in a form that
// can be disposed.
#pragma once

#include <cstdint>

#include "calculs.h"

// typkind_pointer becomes typkind_legacyPointer (converted set); a pointer array becomes a legacy
// pointer array (converted left false); a 2D array of pointer arrays has each row converted
// (converted set). Other kinds are left as they are.
int32_t ConvertVZqPointerToPointeurrec(champvar* value, bool disposeOld, bool* outConverted);
// The inverse.
int32_t ConvertPointeurrecToVZqPointer(champvar* value, bool disposeOld, bool* outConverted);
bool TestConvertVZqPointerToPointeurrec(const champvar* value);

// Gives a text, every element of a text array, and every element of the rows of a 2D array of text
// arrays a buffer of its own of exactly its length when the buffer is shared or larger than the
// text. False when a copy failed (that text is left empty).
bool PrepareCVForExport(champvar* value);
// After a plug-in wrote into the string: a length above the capacity is cut to it, the unit after
// the text is made 0, and a string without a buffer gets length 0.
void CheckInlineStringAfterPluginCall(VInlineStringRecord& text);
