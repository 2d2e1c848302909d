// Helpers shared by the value and array files: unaligned loads and stores (element blocks and
// packed records hold fields at any offset) and the element layout of each array kind.
#pragma once

#include <cstdint>
#include <cstring>

#include "LegacyText.h"
#include "calculs.h"
#include "pointeurrec.h"

struct buffertemp;

// Byte buffers: the address where count bytes are appended (the length already advanced), or of
// the next count bytes to read (the position advanced). Null when the buffer is in error, has no
// block or cannot grow, or holds fewer bytes (reading then sets the error to -1).
uint8_t* AppendToBuff(buffertemp* buffer, int64_t count);
const uint8_t* TakeFromBuff(buffertemp* buffer, int64_t count);

template <class T>
inline T LoadAt(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
inline void StoreAt(void* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// The low 32 (or 16) bits of an integer, cut through unsigned types.
inline int32_t Low32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
inline int16_t Low16(int64_t v) { return int16_t(uint16_t(uint64_t(v))); }

// The 42-byte record behind a legacy pointer handle (missing bytes zero); the nil record, all zero,
// for a null handle.
inline pointeurrec LegacyPointerRecord(Handle h) {
    pointeurrec record;
    std::memset(&record, 0, sizeof record);
    if (h != nullptr) {
        int32_t size = GetHandleSize(h);
        std::memcpy(&record, *h, size_t(size < 42 ? size : 42));
    }
    return record;
}

// The fixed element size of an array kind; 0 for string (per block) and boolean arrays and for
// kinds that are not arrays.
int32_t FixedElementSize(uint8_t kind);
// The slot size S of a string array of declared width w: w + 1 rounded up to even.
inline int32_t StringSlotSize(int32_t width) { return 2 * ((width + 2) / 2); }
// The bytes a block needs for count elements plus element 0; -1 for a kind that is not an array.
int64_t ArrayBlockBytes(uint8_t kind, int32_t slotSize, int64_t count);
// S of a row or array record (its block's first i16 for string arrays).
int32_t RecordElementSize(const champvar_array* rec);
uint8_t* RecordElementPtr(const champvar_array* rec, int32_t index);
inline bool GetBit(const uint8_t* data, int64_t i) { return (data[i / 8] & (1u << (i % 8))) != 0; }
inline void SetBit(uint8_t* data, int64_t i, bool on) {
    if (on) data[i / 8] |= uint8_t(1u << (i % 8));
    else data[i / 8] &= uint8_t(~(1u << (i % 8)));
}

// Frees what elements first..last (inclusive) own, from the last down.
void ReleaseArrayElements(champvar_array* rec, int32_t first, int32_t last);
// Record forms of the array operations (rows of 2D arrays are records inside a block).
int32_t NewArrayRecord(champvar_array* rec, uint8_t kind, int16_t width, int32_t count);
// Grows the block so that it holds count elements besides element 0, by the growth rule (rounded
// sizes) or exactly; nothing changes when they already fit. The count is not changed.
int32_t ReserveArrayRecord(champvar_array* rec, int64_t count, bool exact);
int32_t InsertArrayRecordElems(champvar_array* rec, int32_t position, int32_t count);
int32_t DeleteArrayRecordElems(champvar_array* rec, int32_t position, int32_t count);
void ShrinkArrayRecord(champvar_array* rec);
