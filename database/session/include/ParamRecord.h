// The parameter record of a structure ('PRZq' number 0): a 94-byte fixed part, then one 24-byte
// entry per table, table 1 first. Values are read and written little-endian at their offsets,
// never through a structure laid over the bytes; what lies past the record's end reads 0.
#pragma once

#include <cstdint>

#include "LegacyHandles.h"
#include "nuxo/Kernel.h"

constexpr uint32_t kZqParamResourceType = nuxo::MakeOsType("PRZq");
constexpr uint16_t kZqParamMagic = 4444;
constexpr int32_t kZqParamFixedSize = 94;
constexpr int32_t kZqParamTableEntrySize = 24;

// Offsets in the fixed part.
constexpr int32_t kZqParamOffsetMagic = 0;
constexpr int32_t kZqParamOffsetTableCount = 2;
constexpr int32_t kZqParamOffsetStructureVersion = 4;
constexpr int32_t kZqParamOffsetParameterVersion = 8;
constexpr int32_t kZqParamOffsetCompatibility = 12;
constexpr int32_t kZqParamOffsetFormListResource = 16;
constexpr int32_t kZqParamOffsetComponentMark = 87;
// Offsets in a table entry.
constexpr int32_t kZqParamEntryDefaultOwner = 12;
constexpr int32_t kZqParamEntryTriggerMethod = 16;
constexpr int32_t kZqParamEntryFormListResource = 20;

uint8_t ReadParam8(Handle record, int32_t offset);
uint16_t ReadParam16(Handle record, int32_t offset);
uint32_t ReadParam32(Handle record, int32_t offset);
// False (nothing written) when the value would not lie inside the record.
bool WriteParam8(Handle record, int32_t offset, uint8_t value);
bool WriteParam16(Handle record, int32_t offset, uint16_t value);
bool WriteParam32(Handle record, int32_t offset, uint32_t value);
// The offset of a value of a table's entry (tables numbered from 1).
constexpr int32_t ParamTableOffset(int32_t tableNumber, int32_t offsetInEntry) {
    return kZqParamFixedSize + (tableNumber - 1) * kZqParamTableEntrySize + offsetInEntry;
}

// At least the fixed part, with the magic.
bool IsParamRecordSound(const void* bytes, int32_t size);
bool IsParamRecordSound(Handle record);
// A new record of the fixed part: for a project component or library (structure and parameter
// version 26, mark 2 at 87), or with the magic only (the internal dialogs database).
Handle NewParamRecord(bool forComponentOrLibrary);
