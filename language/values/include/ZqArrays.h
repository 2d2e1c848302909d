// Language arrays: one block holds element 0 (never counted) and elements 1..count of one kind;
// two-dimensional arrays hold rows (`champvar_array`) whose row 0 is the template of every row
// inserted later. The current index is 16 bits and moves only through SetArrayCurrentIndex and
// whole-array copies. Block sizes are computed in 64 bits: a block above INT32_MAX is refused (-3)
// before anything changes. Operations return EDataSourceError codes.
#pragma once

#include <cstdint>

#include "calculs.h"
#include "pointeurrec.h"

namespace nuxo {
class VString;
class VPicture;
}  // namespace nuxo
class VDBLanguageContext;

bool IsArrayKind(uint8_t kind);
int32_t GetArraySize(const champvar* value);
bool GetArrayInfo(const champvar* value, int32_t* outCount, int32_t* outCurrent);
int32_t GetArrayCurrentIndex(const champvar* value);
void SetArrayCurrentIndex(champvar* value, int32_t index);

// The size of one element (the slot size S for string arrays, 0 for booleans and non-arrays).
int32_t GetArrayElementSize(const champvar* value);
// The bytes of element i (no check); null for boolean arrays.
uint8_t* GetArrayElementPtr(const champvar* value, int32_t index);

int32_t NewArray(champvar* value, uint8_t kind, int16_t width, int32_t count);
int32_t NewRealArray(champvar* value, int32_t count);
int32_t NewLongArray(champvar* value, int32_t count);
int32_t NewDateArray(champvar* value, int32_t count);
int32_t NewStrArray(champvar* value, int32_t count);
int32_t NewPictArray(champvar* value, int32_t count);
int32_t NewBoolArray(champvar* value, int32_t count);
int32_t NewStrUnicodeArray(champvar* value, int32_t count);
int32_t NewStrFixArray(champvar* value, int16_t width, int32_t count);
int32_t New2DArray(champvar* value, uint8_t elementKind, int16_t width);

int32_t InsertArrayElems(champvar* value, int32_t position, int32_t count);
int32_t DeleteArrayElems(champvar* value, int32_t position, int32_t count);
int32_t ResizeArrayCV(champvar* value, uint8_t kind, int16_t width, int32_t newCount, bool clear);
void ShrinkArrayHandleToNbElements(champvar* value);

bool GuessBestArrayKind(uint8_t* ioKind, int16_t width);
uint8_t GuessBestArrayElementKind(uint8_t arrayKind);
bool CompatibleKindForArray(const champvar* value, uint8_t kind);

// Element access. Reading hands out a view of the element's storage (not to be disposed) except
// for legacy pointer elements, which come in a new handle (owned set: the caller disposes it).
enum : uint32_t { kSetElemGive = 2, kSetElemAdapt = 4 };
int32_t GetArrayCVElem(const champvar* array, int32_t index, int32_t index2, champvar* outValue, bool* outOwned,
                       bool integerAs16Bit);
int32_t SetArrayCVElem(champvar* array, int32_t index, int32_t index2, champvar* source, uint32_t flags);
int32_t _CopyAndAdjustTypeArrayElements(const champvar* source, champvar* destination);

int32_t GetStringFromArray(const champvar* array, int32_t index, nuxo::VString& outString);
bool SetStringInArray(champvar* array, int32_t index, const nuxo::VString& text);
int32_t GetStrFromArray(const champvar* array, int32_t index, uint8_t* destination, int32_t size);
int32_t GetTextFromArray(const champvar* array, int32_t index, Handle destination);
void GetStringFromArrayWithFormat(const champvar* array, int32_t index, nuxo::VString& outString, int16_t formatNumber,
                                  const nuxo::VString* format, VDBLanguageContext* context);

bool GetBoolFromArray(const champvar* array, int32_t index);
void GetDateFromArray(const champvar* array, int32_t index, datum* outDate);
int32_t GetLongFromArray(const champvar* array, int32_t index);
double GetRealFromArray(const champvar* array, int32_t index);
// False (nothing done) outside 0..count or for a value that is not a picture array.
bool SetPictInArray(champvar* array, int32_t index, const nuxo::VPicture* picture);

#pragma pack(push, 1)
// Names a variable and, for arrays, the element a data source is bound to.
struct vardef {
    int32_t index1;
    int32_t index2;
    uint8_t category;  // 0 local, 1 process, 2 interprocess
    uint8_t spare;
    uint8_t name[256];
};
#pragma pack(pop)
static_assert(sizeof(vardef) == 266);

// From a process-variable operand (token type 9) or a resolved-variable operand (42).
bool GetVarDef(const uint8_t* operand, vardef* outDef, uint32_t* outExtra = nullptr);
void copy_vardef(const vardef* source, vardef* destination);
