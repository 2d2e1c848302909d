// The older forms values take for plug-ins and old data: pointers as 42-byte legacy records,
// pictures as picture handles, arrays of 10-byte reals, and the guards on Unicode buffers around a
// plug-in call. Conversions answer 0 or -3 (no memory); with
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

// Picture handles hold the picture's stored bytes. A picture value in handle form keeps the handle
// and its size where a blob keeps them; a picture array in handle form holds handles in its block.
// The kind numbers do not change: the caller knows which form a record is in.
// typkind_picture (a null picture gives a null handle), picture arrays and 2D arrays of picture
// arrays; converted set for those. Other kinds are left as they are.
int32_t ConvertVPictureToPicHandle(champvar* value, bool disposeOld, bool* outConverted);
// A picture array into a separate destination in handle form (count and current index kept);
// with disposeOld the source is disposed. A failed allocation leaves the destination undefined.
int32_t ConvertVPictureArrayToPicHandleArray(champvar* source, champvar* destination, bool disposeOld);
// The inverse; the two options are the picture framework's and do not change the bytes here.
int32_t ConvertPicHandleToVPicture(champvar* value, bool option1, bool disposeOld, bool option2, bool* outConverted);
// A picture array in handle form into picture objects in a separate destination (a null handle
// gives an empty picture); with disposeOld the source's handles and block are freed and its count
// set to 0.
int32_t ConvertPicHandleArrayToVPictureArray(champvar* source, champvar* destination, bool disposeOld);
bool TestConvertVPictureToPicHandle(const champvar* value);

// A handle of 10-byte (or 8-byte) reals into a new handle of the other size; the reference then
// designates the new handle and the old one is left to the caller. A failed allocation answers -3
// and leaves the reference; a null handle is left as it is.
int32_t ConvertArray10To8(Handle* ioReals);
int32_t ConvertArray8To10(Handle* ioReals);
// A row block of a 2D array whose row 0 is a real array: a new block whose rows hold converted
// copies of the element handles; the old block and its handles are left to the caller. Row blocks
// of other kinds are left as they are.
int32_t ConvertArray2D10To8(Handle* ioRows);
int32_t ConvertArray2D8To10(Handle* ioRows);

// Gives a text, every element of a text array, and every element of the rows of a 2D array of text
// arrays a buffer of its own of exactly its length when the buffer is shared or larger than the
// text. False when a copy failed (that text is left empty).
bool PrepareCVForExport(champvar* value);
// After a plug-in wrote into the string: a length above the capacity is cut to it, the unit after
// the text is made 0, and a string without a buffer gets length 0.
void CheckInlineStringAfterPluginCall(VInlineStringRecord& text);
