// Base64 in the standard and the URL-safe alphabets (RFC 4648), and digests written as Base64 or
// hexadecimal text. The standard decoder skips white space and wants "=" padding; the URL-safe one
// wants neither. A decoder stops at the first character outside its alphabet and answers false.
#pragma once

#include "nuxo/Kernel.h"
#include "nuxo/VMemoryBuffer.h"

namespace nuxo {

class VString;

class Base64Coder {
public:
    static const char sBase64Alphabet[65];
    static const char sBase64URLAlphabet[65];
    static const uint8_t sBase64Inverse[256];     // 6-bit value of a character, 255 outside the alphabet
    static const uint8_t sBase64URLInverse[256];

    // Encodes the bytes into outBuffer. With inLineLength ≥ 1 a CR LF follows every inLineLength
    // groups of four characters but the last; URL-safe text has neither line breaks nor padding.
    static bool _Encode(const void* inData, VSize inDataSize, VMemoryBuffer<>& outBuffer, int32_t inLineLength,
                        bool inURLSafe);

    // Decodes the text into outBuffer; on failure the buffer is emptied unless inKeepPartial.
    static bool Decode(const void* inText, VSize inTextSize, VMemoryBuffer<>& outBuffer, bool inURLSafe,
                       bool inKeepPartial = false);

    static bool _DecodeBase64(const void* inText, VSize inTextSize, VMemoryBuffer<>& outBuffer);
    static bool _DecodeBase64URL(const void* inText, VSize inTextSize, VMemoryBuffer<>& outBuffer);

    // Decodes inQuads groups of four characters through inInverse, advancing both positions.
    static bool _DecodeQuads(const uint8_t* inInverse, const uint8_t* inText, VSize inQuads, uint8_t* outBytes,
                             VSize& ioReadPos, VSize& ioWritePos);

    // A digest as standard Base64 without line breaks, or as lower-case hexadecimal.
    static bool DO_EncodeChecksumBase64(const void* inData, VSize inDataSize, VString& outText);
    static void DO_EncodeChecksumHexa(const void* inData, VSize inDataSize, VString& outText);
};

}  // namespace nuxo
