// Bytes of the parameter record.
#include "ParamRecord.h"

namespace {

bool Inside(Handle record, int32_t offset, int32_t width) {
    return record != nullptr && offset >= 0 && offset <= GetHandleSize(record) - width;
}

uint8_t Byte(Handle record, int32_t offset) { return uint8_t((*record)[offset]); }

}  // namespace

uint8_t ReadParam8(Handle record, int32_t offset) { return Inside(record, offset, 1) ? Byte(record, offset) : 0; }

uint16_t ReadParam16(Handle record, int32_t offset) {
    if (!Inside(record, offset, 2)) return 0;
    return uint16_t(Byte(record, offset) | (Byte(record, offset + 1) << 8));
}

uint32_t ReadParam32(Handle record, int32_t offset) {
    if (!Inside(record, offset, 4)) return 0;
    return uint32_t(Byte(record, offset)) | (uint32_t(Byte(record, offset + 1)) << 8) |
           (uint32_t(Byte(record, offset + 2)) << 16) | (uint32_t(Byte(record, offset + 3)) << 24);
}

bool WriteParam8(Handle record, int32_t offset, uint8_t value) {
    if (!Inside(record, offset, 1)) return false;
    (*record)[offset] = char(value);
    return true;
}

bool WriteParam16(Handle record, int32_t offset, uint16_t value) {
    if (!Inside(record, offset, 2)) return false;
    for (int32_t i = 0; i < 2; ++i) (*record)[offset + i] = char((value >> (8 * i)) & 0xFF);
    return true;
}

bool WriteParam32(Handle record, int32_t offset, uint32_t value) {
    if (!Inside(record, offset, 4)) return false;
    for (int32_t i = 0; i < 4; ++i) (*record)[offset + i] = char((value >> (8 * i)) & 0xFF);
    return true;
}

bool IsParamRecordSound(const void* bytes, int32_t size) {
    if (bytes == nullptr || size < kZqParamFixedSize) return false;
    const auto* b = static_cast<const uint8_t*>(bytes);
    return uint16_t(b[0] | (b[1] << 8)) == kZqParamMagic;
}

bool IsParamRecordSound(Handle record) {
    return record != nullptr && IsParamRecordSound(*record, GetHandleSize(record));
}

Handle NewParamRecord(bool forComponentOrLibrary) {
    Handle record = nouvhandle(kZqParamFixedSize, 0);
    if (record == nullptr) return nullptr;
    WriteParam16(record, kZqParamOffsetMagic, kZqParamMagic);
    if (forComponentOrLibrary) {
        WriteParam32(record, kZqParamOffsetStructureVersion, 26);
        WriteParam32(record, kZqParamOffsetParameterVersion, 26);
        WriteParam8(record, kZqParamOffsetComponentMark, 2);
    }
    return record;
}
