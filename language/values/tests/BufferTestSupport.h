// Byte buffers for the tests: the bytes a write buffer holds, and read buffers over given bytes.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "LegacyHandles.h"
#include "bufferzq.h"

using Bytes = std::vector<uint8_t>;

inline Bytes BytesOf(const buffertemp* buffer) {
    const uint8_t* p = GetBuffPtr(buffer);
    return p == nullptr ? Bytes{} : Bytes(p, p + GetBuffLen(buffer));
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline std::string Hex(const Bytes& bytes) {
    std::string out;
    char digits[4];
    for (uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", byte);
        out += digits;
    }
    return out;
}

// A write buffer freed at the end of the test.
struct StWriteBuffer {
    buffertemp b;
    explicit StWriteBuffer(bool swap, uint8_t handleKind = 1) { InitBufTempForWrite(&b, swap, handleKind); }
    ~StWriteBuffer() { KillBuff(&b); }
    buffertemp* get() { return &b; }
    Bytes bytes() const { return BytesOf(&b); }
};

// A read buffer over a copy of the bytes, freed at the end of the test.
struct StReadBuffer {
    buffertemp b;
    StReadBuffer(const Bytes& bytes, bool swap) {
        Handle h = nouvhandle(int32_t(bytes.size()));
        if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
        InitBufTempForRead(&b, swap, h);
    }
    ~StReadBuffer() { KillBuff(&b); }
    buffertemp* get() { return &b; }
};
