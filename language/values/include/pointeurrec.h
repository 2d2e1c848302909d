// The legacy pointer record: 42 bytes in which pointers travel to plug-ins, old arrays and the
// compiled-code run time. Variable form: byte 0 is 1, byte 1 the scope, bytes 2-33 the name
// (a Pascal string of at most 31 characters), the element index at 34 and the stack frame at 38.
// Field form: byte 0 is 0, then 16-bit field, table, path length and five path entries from 2.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct pointeurrec {
    uint8_t bytes[42];
};
#pragma pack(pop)
static_assert(sizeof(pointeurrec) == 42);

constexpr int kPointerNameOffset = 2;
constexpr int kPointerIndexOffset = 34;
constexpr int kPointerFrameOffset = 38;

// Writes the field form with field 0, table 0 and path length 0.
void GetNullPointer(pointeurrec* record);
bool IsPointerNull(const pointeurrec* record);
