// The language's run-time value `champvar`: a kind byte, a flag byte the value operations never
// touch, and a payload laid out per kind. The record is packed and has no constructor: it lives in
// parameter lists, stacks and element blocks as plain bytes, and its sizes are stored formats
// (tokens, buffers, streams), so every packed record below has its size checked. Read packed
// fields by value; never bind a reference to one.
#pragma once

#include <cstdint>

#include "LegacyHandles.h"
#include "nuxo/Kernel.h"

namespace nuxo {
class VPicture;
class VJSONObject;
class VJSONArray;
class VString;
struct VInlineString;
}  // namespace nuxo

class VZqPointer;

using UniChar = nuxo::UniChar;

enum typkind : uint8_t {
    typkind_alpha = 0,
    typkind_real = 1,
    typkind_legacyText = 2,
    typkind_legacyPicture = 3,
    typkind_date = 4,
    typkind_undefined = 5,
    typkind_bool = 6,
    typkind_int = 8,
    typkind_longint = 9,
    typkind_picture = 10,
    typkind_hour = 11,
    typkind_variant = 12,
    typkind_array2D = 13,
    typkind_arrayReal = 14,
    typkind_arrayInteger = 15,
    typkind_arrayLongint = 16,
    typkind_arrayDate = 17,
    typkind_arrayLegacyText = 18,
    typkind_arrayPicture = 19,
    typkind_arrayLegacyPointer = 20,
    typkind_arrayString = 21,
    typkind_arrayBoolean = 22,
    typkind_legacyPointer = 23,
    typkind_string = 24,
    typkind_long8 = 25,
    typkind_arrayLong8 = 26,
    typkind_blob = 30,
    typkind_arrayBlob = 31,
    typkind_arrayTime = 32,
    typkind_text = 33,
    typkind_arrayText = 34,
    typkind_float = 35,
    typkind_object = 38,
    typkind_arrayObject = 39,
    typkind_pointer = 40,
    typkind_arrayPointer = 41,
    typkind_collection = 42,
    typkind_null = 255,
};

// Result codes of the value and array operations; the command layer turns them into errors.
enum EDataSourceError : int32_t {
    eDS_OK = 0,
    eDS_BadKind = -2,
    eDS_Memory = -3,
    eDS_BadValue = -4,
    eDS_Negative = -5,
    eDS_BadIndex = -7,
    eDS_EmptyChar = -8,
};

#pragma pack(push, 1)

// The language's date; all zeros is the empty date.
struct datum {
    int16_t day;
    int16_t month;
    int16_t year;
};

// Legacy 8-bit text: a length (0xFFFF, or any value with the top bit set, means the handle's size
// is the length) and a handle of characters.
struct ccrecord {
    uint16_t length;
    Handle handle;

    // Copies the other record's characters into this record's own handle; false when memory ran out.
    bool Assign(const ccrecord& other);
    bool Assign(const void* bytes, int32_t count);
    bool Concat(const void* first, const void* second, int32_t firstLength, int32_t secondLength);
    // The number of characters the record holds.
    int32_t GetLength() const;
};

// Unicode text payload: the same counted buffer as nuxo::VString (the counter sits at unit index
// (capacity + 2) rounded down to even), and a tag naming the instance.
struct VInlineStringRecord {
    int32_t length;
    UniChar* buffer;
    uint32_t capacity;
    uint32_t tag;
};

struct blobrecord {
    int32_t size;
    Handle handle;
};

// Array header: count, element block, current element.
struct arrayheader {
    int32_t count;
    Handle block;
    int16_t current;
};

// One row of a two-dimensional array: a kind, a spare byte and an array header.
struct champvar_array {
    uint8_t kind;
    uint8_t flags;
    arrayheader array;
};

template <int N>
struct fixedstring {
    int16_t width;
    uint8_t text[N];  // Pascal string: length byte then up to width characters
};

template <int N>
struct champvar_template {
    uint8_t kind;
    uint8_t flags;
    union {
        uint8_t alpha[N];  // Pascal string
        double real;
        ccrecord text;
        datum date;
        uint8_t boolean;
        int16_t integer;
        int32_t longint;
        nuxo::VPicture* picture;
        int32_t hour;
        arrayheader array;
        Handle legacyPointer;
        fixedstring<N> string;
        int64_t long8;
        blobrecord blob;
        VInlineStringRecord unitext;
        nuxo::VJSONObject* object;
        VZqPointer* pointer;
        nuxo::VJSONArray* collection;
        uint8_t bytes[N + 2];
    } u;
};

using champvar = champvar_template<256>;

#pragma pack(pop)

static_assert(sizeof(datum) == 6);
static_assert(sizeof(ccrecord) == 10);
static_assert(sizeof(VInlineStringRecord) == 20);
static_assert(sizeof(blobrecord) == 12);
static_assert(sizeof(champvar_array) == 16);
static_assert(sizeof(champvar) == 260);

// The next tag for an inline string (the counter's value before incrementing).
uint32_t NextInlineStringTag();

// The base string form of an inline string record (same buffer, no reference taken).
nuxo::VInlineString ToInlineString(const VInlineStringRecord& record);
// Releases one reference on the record's buffer; the record's fields are left as they are.
void ReleaseInlineStringBuffer(const VInlineStringRecord& record);
// Takes one more reference on the record's buffer.
void RetainInlineStringBuffer(const VInlineStringRecord& record);
// The buffer's reference count (0 without a buffer): for tests and diagnostics.
int32_t GetInlineStringRefCount(const VInlineStringRecord& record);
// Length 0, no buffer, capacity 0, a new tag.
void MakeEmptyInlineString(VInlineStringRecord& record);
// A new counted buffer (count 1) for up to capacity units and a terminator; null without memory.
UniChar* NewInlineStringBuffer(int32_t capacity);
// Gives the record a buffer of its own of exactly its length (count 1, a new tag), releasing the
// old one. When memory runs out the record is left empty (a new tag) and the result is false.
bool CopyInlineString(VInlineStringRecord& record);

// Kinds and widths.
uint8_t GetCVKind(const champvar* value, int16_t* outWidth = nullptr);
bool SameCVKind(uint8_t kind1, int16_t width1, uint8_t kind2, int16_t width2);
bool SameCVKind(const champvar* value1, const champvar* value2);
bool IsNumericalKind(uint8_t kind);
bool IsRealKind(uint8_t kind);
bool IsAlphaKind(uint8_t kind);

// Lifecycle.
void BuildEmptyCV(uint8_t kind, int16_t width, champvar* value);
void DisposeCV(champvar* value);
void effcv(champvar* value);
void ClearCV(champvar* value);
void copy2cv(const champvar* source, champvar* destination);
bool copycv(const champvar* source, champvar* destination);
bool copycv_update(const champvar* source, champvar* destination);
bool copycv_clone(const champvar* source, champvar* destination, bool copyShared);
bool EqualCVReferences(const champvar* value1, const champvar* value2);

// Rows of two-dimensional arrays share the array header's place with champvar.
inline champvar_array* AsArrayRecord(champvar* value) { return reinterpret_cast<champvar_array*>(value); }
inline const champvar_array* AsArrayRecord(const champvar* value) { return reinterpret_cast<const champvar_array*>(value); }
inline champvar* AsValue(champvar_array* row) { return reinterpret_cast<champvar*>(row); }
inline const champvar* AsValue(const champvar_array* row) { return reinterpret_cast<const champvar*>(row); }
