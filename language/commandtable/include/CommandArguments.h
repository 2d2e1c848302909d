// The argument routines: how a command reads its arguments, writes its output arguments and sets
// its result, whatever form an argument takes (a value, a reference, a plug-in's fill-in value).
// Readers of required arguments raise a syntax error on the record's block when an argument
// cannot be read and give their empty value; readers of optional arguments tell whether the
// argument was usable and raise nothing (but where noted); writers raise 45 when the argument
// cannot be written; result setters write the record's result. Arguments count from 1.
#pragma once

#include <cstdint>

#include "calculs.h"
#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "runtimezqLink.h"

class ILanguageMethod;
class VZqPointer;
namespace nuxo {
class VFile;
class VJSONObject;
class VJSONArray;
class VJSONValue;
class VPicture;
}  // namespace nuxo

// ---- required arguments (an absent argument reads as the empty value, without an error)
// Reals round to the nearest integer (ties to even); 64-bit integers keep their low 32 bits;
// any other kind of value raises 7.
int32_t GetLongParam(runtimezqLink* link, int32_t index);
// As GetLongParam; outside -32768..32767 raises 53 and gives 0.
int16_t GetShortParam(runtimezqLink* link, int32_t index);
double GetRealParam(runtimezqLink* link, int32_t index);
// A number is true when its integer is not 0.
bool GetBoolParam(runtimezqLink* link, int32_t index);
void GetDateParam(runtimezqLink* link, int32_t index, datum* outDate);
int32_t GetTimeParam(runtimezqLink* link, int32_t index);
// False, with syntax error 8 raised for a value that is not text, and the text untouched.
bool GetStringParam(runtimezqLink* link, int32_t index, nuxo::VString& outText);
void GetPointerParam(runtimezqLink* link, int32_t index, nuxo::VRefPtr<VZqPointer>& outPointer);
// Retained, or null: a value of another kind or an absent argument raises 54, unless optional.
nuxo::VJSONObject* RetainJSONObjectParam(runtimezqLink* link, int32_t index, bool optional);
nuxo::VJSONArray* RetainJSONArrayParam(runtimezqLink* link, int32_t index, bool optional);
// A Pascal string of at most maxLength bytes (the buffer holds maxLength + 1), never ending inside
// a two-byte character; false with an empty string when it cannot be read (8 for a value that is
// not text).
bool GetMacPStringParam(runtimezqLink* link, int32_t index, uint8_t* outString, int32_t maxLength);
// A legacy text handle the caller owns; null when it cannot be read (8 for a value that is not text).
Handle GetTextParam(runtimezqLink* link, int32_t index);
// The blob's bytes; false when there is none.
bool GetBlobParam(runtimezqLink* link, int32_t index, nuxo::VMemoryBuffer<>& outBuffer);
// A picture value is shared (a value without picture empties the output); false, the output
// emptied, when there is none.
bool GetVPictureParam(runtimezqLink* link, int32_t index, nuxo::VPicture& outPicture);
// The argument as JSON with the process's conversion options; untouched when absent.
void GetParamJSONValue(runtimezqLink* link, int32_t index, nuxo::VJSONValue& outJSON);
// The runnable project method a text argument names, retained; -10728 when none, unless optional.
ILanguageMethod* RetainMethodInfoParam(runtimezqLink* link, int32_t index, bool optional);

// The table of argument 1 when it is a table reference, else the block's default table: the
// index of the next argument (2 or 1). A number that designates no table reads as 0; with no
// table at all and inRequired set, syntax error 5.
int32_t ParseFirstTableParam(runtimezqLink* link, int16_t* outTable, bool inRequired);

// ---- optional arguments: true when present in a usable kind and written
bool GetLongOptParam(runtimezqLink* link, int32_t index, int32_t* outValue);
// A number outside 16 bits still raises 53, writes 0 and answers true.
bool GetShortOptParam(runtimezqLink* link, int32_t index, int16_t* outValue);
bool GetRealOptParam(runtimezqLink* link, int32_t index, double* outValue);
bool GetBoolOptParam(runtimezqLink* link, int32_t index, bool* outValue);
bool GetStringOptParam(runtimezqLink* link, int32_t index, nuxo::VString& outText);

// ---- output arguments
void SetLongParam(runtimezqLink* link, int32_t index, int32_t value);
void SetBoolParam(runtimezqLink* link, int32_t index, bool value);
void SetTimeParam(runtimezqLink* link, int32_t index, int32_t seconds);
void SetDateParam(runtimezqLink* link, int32_t index, const datum& date);
void SetRealParam(runtimezqLink* link, int32_t index, double value);
void SetStringParam(runtimezqLink* link, int32_t index, const nuxo::VString& text);
void SetPointerParam(runtimezqLink* link, int32_t index, VZqPointer* pointer);
void SetJSONArrayParam(runtimezqLink* link, int32_t index, nuxo::VJSONArray* array);
// The blob takes the handle (handed over, whatever the outcome), or a copy of the bytes.
bool SetBlobParam(runtimezqLink* link, int32_t index, Handle handle);
bool SetBlobParam(runtimezqLink* link, int32_t index, const void* bytes, size_t length);
bool SetVPictureParam(runtimezqLink* link, int32_t index, const nuxo::VPicture& picture);
// The array argument's elements become the values, from element 1 (a longint array for an
// undefined variable; a real or integer array keeps its kind).
bool SetParam_ArrayLong(runtimezqLink* link, int32_t index, const int32_t* values, int32_t count);

// ---- results: an undefined result takes the returned kind; a result of another kind keeps it and
// the value is converted (syntax error of the kind when it does not convert)
void returnLong(runtimezqLink* link, int32_t value);
void returnReal(runtimezqLink* link, double value);
void returnBool(runtimezqLink* link, bool value);
void returnDate(runtimezqLink* link, const datum& date);
void returnTime(runtimezqLink* link, int32_t seconds);
// Shares the string's buffer.
void returnString(runtimezqLink* link, const nuxo::VString& text);
void returnString(runtimezqLink* link, const UniChar* units, int32_t count);
void returnPointer(runtimezqLink* link, VZqPointer* pointer);
void returnTablePointer(runtimezqLink* link, int16_t table);
void returnFieldPointer(runtimezqLink* link, int16_t table, int16_t field);
void returnJSONObject(runtimezqLink* link, nuxo::VJSONObject* object);
void returnJSONArray(runtimezqLink* link, nuxo::VJSONArray* array);
// An undefined result becomes text (Unicode database) or a string of at most 255 bytes; a string
// result keeps what fits its width, never ending inside a two-byte character.
void returnMacPString(runtimezqLink* link, const uint8_t* string);
void returnVPicture(runtimezqLink* link, const nuxo::VPicture& picture);
void returnBlob(runtimezqLink* link, const void* bytes, size_t length);
// The JSON value as a value of the kind (text kinds give Unicode text, the older pointer the
// pointer; 12: the JSON's own kind).
void returnJSONValue(runtimezqLink* link, const nuxo::VJSONValue& json, uint8_t kind);

// ---- system variables of the calling process
// Sets the OK variable of the block's language context to 1 or 0.
void SetOKVariable(runtimezqLink* link, bool ok);
void SetDocumentVariable(runtimezqLink* link, const nuxo::VString& text);
// The file's full path (the empty text for none).
void SetDocumentVariable(runtimezqLink* link, const nuxo::VFile* file);
