// Base64 encoding and decoding (RFC 4648, sections 4 and 5) into memory buffers.
// Output buffers are sized once from the input length; the standard decoder copies the text only
// when it holds white space to skip.

#include "nuxo/Base64Coder.h"

#include "nuxo/VErrorBase.h"
#include "nuxo/VMemory.h"
#include "nuxo/VString.h"

namespace nuxo {

namespace {

constexpr uint8_t kNotInAlphabet = 255;
constexpr int32_t kMemoryTag = MakeOsType("memb");

constexpr uint8_t kQuadInvalid = 0xC0;  // any bit of it marks a character outside the alphabet

inline bool IsBase64Space(uint8_t c) { return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20; }

}  // namespace

const char Base64Coder::sBase64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char Base64Coder::sBase64URLAlphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// clang-format off
const uint8_t Base64Coder::sBase64Inverse[256] = {
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,  62, 255, 255, 255,  63,
     52,  53,  54,  55,  56,  57,  58,  59,  60,  61, 255, 255, 255, 255, 255, 255,
    255,   0,   1,   2,   3,   4,   5,   6,   7,   8,   9,  10,  11,  12,  13,  14,
     15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25, 255, 255, 255, 255, 255,
    255,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,
     41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};

const uint8_t Base64Coder::sBase64URLInverse[256] = {
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,  62, 255, 255,
     52,  53,  54,  55,  56,  57,  58,  59,  60,  61, 255, 255, 255, 255, 255, 255,
    255,   0,   1,   2,   3,   4,   5,   6,   7,   8,   9,  10,  11,  12,  13,  14,
     15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25, 255, 255, 255, 255,  63,
    255,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,
     41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};
// clang-format on

bool Base64Coder::_Encode(const void* inData, VSize inDataSize, VMemoryBuffer<>& outBuffer, int32_t inLineLength,
                          bool inURLSafe) {
    outBuffer.SetSize(0);
    if (inDataSize == 0) return true;
    if (inData == nullptr) return false;

    const char* alphabet = inURLSafe ? sBase64URLAlphabet : sBase64Alphabet;
    int32_t lineLength = inURLSafe ? 0 : inLineLength;
    VSize groups = (inDataSize + 2) / 3;
    VSize size = 4 * groups + (lineLength >= 1 ? 2 * (groups / VSize(lineLength)) : 0);
    if (!outBuffer.SetSize(size)) return false;

    const uint8_t* in = static_cast<const uint8_t*>(inData);
    char* out = static_cast<char*>(outBuffer.GetDataPtr());
    VSize written = 0;
    for (VSize group = 1; group < groups; ++group, in += 3) {
        out[written++] = alphabet[in[0] >> 2];
        out[written++] = alphabet[((in[0] & 0x03) << 4) | (in[1] >> 4)];
        out[written++] = alphabet[((in[1] & 0x0F) << 2) | (in[2] >> 6)];
        out[written++] = alphabet[in[2] & 0x3F];
        if (lineLength >= 1 && group % VSize(lineLength) == 0) {
            out[written++] = '\r';
            out[written++] = '\n';
        }
    }
    VSize rest = inDataSize - 3 * (groups - 1);
    uint8_t b1 = rest > 1 ? in[1] : 0;
    uint8_t b2 = rest > 2 ? in[2] : 0;
    out[written++] = alphabet[in[0] >> 2];
    out[written++] = alphabet[((in[0] & 0x03) << 4) | (b1 >> 4)];
    if (rest > 1)
        out[written++] = alphabet[((b1 & 0x0F) << 2) | (b2 >> 6)];
    else if (!inURLSafe)
        out[written++] = '=';
    if (rest > 2)
        out[written++] = alphabet[b2 & 0x3F];
    else if (!inURLSafe)
        out[written++] = '=';
    outBuffer.SetSize(written);
    return true;
}

bool Base64Coder::Decode(const void* inText, VSize inTextSize, VMemoryBuffer<>& outBuffer, bool inURLSafe,
                         bool inKeepPartial) {
    outBuffer.SetSize(0);
    if (inTextSize == 0) return true;
    if (inText == nullptr) return false;
    bool ok = inURLSafe ? _DecodeBase64URL(inText, inTextSize, outBuffer) : _DecodeBase64(inText, inTextSize, outBuffer);
    if (!ok && !inKeepPartial) outBuffer.SetSize(0);
    return ok;
}

bool Base64Coder::_DecodeQuads(const uint8_t* inInverse, const uint8_t* inText, VSize inQuads, uint8_t* outBytes,
                               VSize& ioReadPos, VSize& ioWritePos) {
    for (VSize q = 0; q < inQuads; ++q) {
        uint8_t a = inInverse[inText[ioReadPos]];
        uint8_t b = inInverse[inText[ioReadPos + 1]];
        uint8_t c = inInverse[inText[ioReadPos + 2]];
        uint8_t d = inInverse[inText[ioReadPos + 3]];
        if (((a | b | c | d) & kQuadInvalid) != 0) return false;
        outBytes[ioWritePos++] = uint8_t((a << 2) | (b >> 4));
        outBytes[ioWritePos++] = uint8_t((b << 4) | (c >> 2));
        outBytes[ioWritePos++] = uint8_t((c << 6) | d);
        ioReadPos += 4;
    }
    return true;
}

bool Base64Coder::_DecodeBase64(const void* inText, VSize inTextSize, VMemoryBuffer<>& outBuffer) {
    const uint8_t* text = static_cast<const uint8_t*>(inText);
    VSize length = inTextSize;
    uint8_t* copy = nullptr;
    for (VSize i = 0; i < inTextSize; ++i) {
        if (!IsBase64Space(text[i])) continue;
        // White space between the characters: decode a copy without it.
        copy = static_cast<uint8_t*>(VMemory::NewPtr(inTextSize, kMemoryTag));
        if (copy == nullptr) {
            _ThrowError(VE_MEMORY_FULL);
            return false;
        }
        length = 0;
        for (VSize j = 0; j < inTextSize; ++j)
            if (!IsBase64Space(text[j])) copy[length++] = text[j];
        text = copy;
        break;
    }

    bool ok = false;
    if (length % 4 != 0) {
        ok = false;
    } else if (length == 0) {
        ok = true;
    } else if (outBuffer.SetSize(3 * (length / 4) + 1)) {
        const uint8_t* inverse = sBase64Inverse;
        uint8_t* out = static_cast<uint8_t*>(outBuffer.GetDataPtr());
        VSize read = 0, write = 0;
        ok = _DecodeQuads(inverse, text, length / 4 - 1, out, read, write);
        if (ok) {
            uint8_t a = inverse[text[read]], b = inverse[text[read + 1]];
            uint8_t c = inverse[text[read + 2]], d = inverse[text[read + 3]];
            bool thirdPad = text[read + 2] == '=', fourthPad = text[read + 3] == '=';
            if (a == kNotInAlphabet || b == kNotInAlphabet) {
                ok = false;
            } else if (c != kNotInAlphabet && d != kNotInAlphabet) {
                ok = _DecodeQuads(inverse, text, 1, out, read, write);
            } else if (thirdPad && fourthPad && (b & 0x0F) == 0) {
                out[write++] = uint8_t((a << 2) | (b >> 4));
            } else if (c != kNotInAlphabet && fourthPad && (c & 0x03) == 0) {
                out[write++] = uint8_t((a << 2) | (b >> 4));
                out[write++] = uint8_t((b << 4) | (c >> 2));
            } else {
                ok = false;
            }
        }
        outBuffer.SetSize(write);
    }
    if (copy != nullptr) VMemory::DisposePtr(copy);
    return ok;
}

bool Base64Coder::_DecodeBase64URL(const void* inText, VSize inTextSize, VMemoryBuffer<>& outBuffer) {
    const uint8_t* text = static_cast<const uint8_t*>(inText);
    if (!outBuffer.SetSize(3 * (inTextSize / 4) + 4)) return false;
    const uint8_t* inverse = sBase64URLInverse;
    uint8_t* out = static_cast<uint8_t*>(outBuffer.GetDataPtr());
    VSize read = 0, write = 0;
    bool ok = _DecodeQuads(inverse, text, inTextSize / 4, out, read, write);
    if (ok) {
        VSize rest = inTextSize - read;
        uint8_t a = rest >= 1 ? inverse[text[read]] : 0;
        uint8_t b = rest >= 2 ? inverse[text[read + 1]] : 0;
        uint8_t c = rest >= 3 ? inverse[text[read + 2]] : 0;
        if (rest == 0) {
            ok = true;
        } else if (rest == 1 || a == kNotInAlphabet || b == kNotInAlphabet) {
            ok = false;
        } else if (rest == 2) {
            ok = (b & 0x0F) == 0;
            if (ok) out[write++] = uint8_t((a << 2) | (b >> 4));
        } else {
            ok = c != kNotInAlphabet && (c & 0x03) == 0;
            if (ok) {
                out[write++] = uint8_t((a << 2) | (b >> 4));
                out[write++] = uint8_t((b << 4) | (c >> 2));
            }
        }
    }
    outBuffer.SetSize(write);
    return ok;
}

bool Base64Coder::DO_EncodeChecksumBase64(const void* inData, VSize inDataSize, VString& outText) {
    outText.Clear();
    VMemoryBuffer<> buffer;
    if (!_Encode(inData, inDataSize, buffer, 0, false)) return false;
    return outText.FromBlock(buffer.GetDataPtr(), buffer.GetDataSize(), VTC_UTF_8);
}

void Base64Coder::DO_EncodeChecksumHexa(const void* inData, VSize inDataSize, VString& outText) {
    static const char kDigits[] = "0123456789abcdef";
    UniChar* out = inDataSize <= VSize(0x7FFFFFFC / 2) ? outText.GetCPointerForWrite(int32_t(2 * inDataSize)) : nullptr;
    if (out == nullptr) {
        outText.Clear();
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(inData);
    for (VSize i = 0; i < inDataSize; ++i) {
        out[2 * i] = UniChar(kDigits[in[i] >> 4]);
        out[2 * i + 1] = UniChar(kDigits[in[i] & 0x0F]);
    }
    outText.Validate(VIndex(2 * inDataSize));
}

}  // namespace nuxo
