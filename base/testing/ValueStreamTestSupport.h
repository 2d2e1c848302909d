// Helpers shared by the tests of values' stream forms: write a value into bytes, read bytes back
// into a value, and read a malformed form while watching the stream.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "nuxo/VPtrStream.h"
#include "nuxo/VValue.h"

namespace nuxo::test {

using Bytes = std::vector<uint8_t>;

// The bytes that write puts into a stream of the given byte order.
inline Bytes WriteBytes(const std::function<VError(VStream*)>& write, bool bigEndian = false) {
    VPtrStream stream;
    stream.OpenWriting();
    if (bigEndian) stream.SetBigEndian();
    write(&stream);
    stream.CloseWriting();
    const uint8_t* data = static_cast<const uint8_t*>(stream.GetDataPtr());
    return data == nullptr ? Bytes() : Bytes(data, data + stream.GetDataSize());
}

inline Bytes WriteValue(const VValue& value, bool bigEndian = false, int32_t parameter = 0) {
    return WriteBytes([&](VStream* s) { return value.WriteToStream(s, parameter); }, bigEndian);
}

// Reads the bytes with read; returns the stream's error and, through outPos, where it stopped.
inline VError ReadBytes(const Bytes& bytes, const std::function<VError(VStream*)>& read, bool bigEndian = false,
                        int64_t* outPos = nullptr) {
    VConstPtrStream stream(bytes.data(), bytes.size());
    stream.OpenReading();
    if (bigEndian) stream.SetBigEndian();
    VError returned = read(&stream);
    VError kept = stream.GetLastError();
    if (outPos != nullptr) *outPos = stream.GetPos();
    stream.CloseReading();
    // A reader must answer with the error it left in the stream.
    return returned == kept ? kept : MakeNuxoError(-1);
}

inline VError ReadValue(const Bytes& bytes, VValue& value, bool bigEndian = false) {
    return ReadBytes(bytes, [&](VStream* s) { return value.ReadFromStream(s, 0); }, bigEndian);
}

// Little-endian builders for hand-made forms.
inline void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void Put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void PutText(Bytes& b, const char* text) { b.insert(b.end(), text, text + strlen(text)); }

}  // namespace nuxo::test
