// The converter bases (decoding into a string, encoding into a growing block) and the built-in
// converters for the Unicode forms. UTF-8 is decoded strictly: an ill-formed byte sequence becomes
// U+FFFD and can never stand for another character (C0 80 is not U+0000), so that texts checked as
// bytes cannot smuggle characters past the check.

#include "nuxo/VTextConverter.h"

#include <algorithm>
#include <cstring>

#include "nuxo/VErrorBase.h"
#include "nuxo/VMemory.h"
#include "nuxo/VString.h"

namespace nuxo {

namespace {

constexpr UniChar kReplacementChar = 0xFFFD;
constexpr VIndex kMaxStringLength = 0x7FFFFFFC;

inline bool IsLeadSurrogate(uint32_t c) { return (c & 0xFFFFFC00u) == 0xD800u; }
inline bool IsTrailSurrogate(uint32_t c) { return (c & 0xFFFFFC00u) == 0xDC00u; }
inline bool IsSurrogate(uint32_t c) { return (c & 0xFFFFF800u) == 0xD800u; }

inline uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }
inline uint16_t Swap16(uint16_t v) { return __builtin_bswap16(v); }

void SwapUnits(UniChar* ioUnits, VSize inCount) {
    for (VSize i = 0; i < inCount; ++i) ioUnits[i] = Swap16(ioUnits[i]);
}

// Copies whole units from unaligned bytes.
VIndex CopyUnits(const void* inSource, VSize inSourceBytes, VSize& outBytesConsumed, UniChar* outDest,
                 VIndex inDestUnits) {
    VSize bytes = inDestUnits > 0 ? std::min(inSourceBytes, VSize(inDestUnits) * 2) & ~VSize(1) : 0;
    if (bytes > 0) std::memcpy(outDest, inSource, bytes);
    outBytesConsumed = bytes;
    return VIndex(bytes / 2);
}

// How many whole units of two bytes fit the destination (all of them when only counting).
VIndex UnitsThatFit(VIndex inUnits, const void* inDest, VSize inDestBytes) {
    VSize units = VSize(std::max<VIndex>(inUnits, 0));
    return VIndex(inDest == nullptr ? units : std::min(units, inDestBytes / 2));
}

inline uint32_t ReadUInt32(const uint8_t* inBytes, bool inSwap) {
    uint32_t v;
    std::memcpy(&v, inBytes, 4);
    return inSwap ? Swap32(v) : v;
}

inline void WriteUInt32(uint8_t* outBytes, uint32_t inValue, bool inSwap) {
    if (inSwap) inValue = Swap32(inValue);
    std::memcpy(outBytes, &inValue, 4);
}

// Writes one scalar value (at most U+10FFFF, never a surrogate) as UTF-8; gives the byte count.
inline int UTF8Length(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

inline void WriteUTF8(uint8_t* outBytes, uint32_t c, int inLength) {
    switch (inLength) {
        case 1: outBytes[0] = uint8_t(c); break;
        case 2:
            outBytes[0] = uint8_t(0xC0 | (c >> 6));
            outBytes[1] = uint8_t(0x80 | (c & 0x3F));
            break;
        case 3:
            outBytes[0] = uint8_t(0xE0 | (c >> 12));
            outBytes[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
            outBytes[2] = uint8_t(0x80 | (c & 0x3F));
            break;
        default:
            outBytes[0] = uint8_t(0xF0 | (c >> 18));
            outBytes[1] = uint8_t(0x80 | ((c >> 12) & 0x3F));
            outBytes[2] = uint8_t(0x80 | ((c >> 6) & 0x3F));
            outBytes[3] = uint8_t(0x80 | (c & 0x3F));
            break;
    }
}

// Encodes scalar values read by inNext (which gives the value and the input units it took, or
// false to stop before the current position) as UTF-8. Shared by the UTF-16 and wchar_t paths.
template <typename NextFn>
bool EncodeUTF8(VIndex inCount, NextFn inNext, VIndex& outConsumed, void* outDest, VSize inDestBytes,
                VSize& outProduced) {
    uint8_t* dest = static_cast<uint8_t*>(outDest);
    VSize produced = 0;
    VIndex pos = 0;
    bool result = true;
    while (pos < inCount) {
        uint32_t c = 0;
        VIndex taken = 0;
        int next = inNext(pos, c, taken);
        if (next <= 0) {
            result = next == 0;
            break;
        }
        int length = UTF8Length(c);
        if (dest != nullptr) {
            if (inDestBytes - produced < VSize(length)) break;
            WriteUTF8(dest + produced, c, length);
        }
        produced += VSize(length);
        pos += taken;
    }
    outConsumed = pos;
    outProduced = produced;
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bases

bool VToUnicodeConverter::ConvertString(const void* inSource, VSize inSourceBytes, VSize* outBytesConsumed,
                                        VString& ioString) {
    if (outBytesConsumed != nullptr) *outBytesConsumed = 0;
    if (!IsValid()) return false;
    if (inSourceBytes == 0) return true;
    const VIndex startLength = ioString.GetLength();
    const uint8_t* source = static_cast<const uint8_t*>(inSource);
    VSize left = inSourceBytes;
    VSize consumed = 0;
    VIndex length = startLength;
    // One unit per byte is the worst case; a replacement for a cut character takes the room of
    // the bytes it stands for. So a text that fits an inline buffer is decoded without allocating.
    UniChar* buffer =
        left <= VSize(kMaxStringLength - length) ? ioString.GetCPointerForWrite(length + VIndex(left)) : nullptr;
    if (buffer == nullptr) {
        _ThrowError(VE_CONVERSION_FAILED);  // conversion failed (EnsureSize failed).
        return false;
    }
    const VIndex room = ioString.GetMaxLength();
    while (left > 0) {
        VSize used = 0;
        VIndex made = 0;
        if (!Convert(source, left, used, buffer + length, room - length, made)) {
            ioString.Validate(startLength);
            return false;
        }
        length += made;
        consumed += used;
        source += used;
        left -= used;
        if (used == 0 && made == 0) break;
    }
    if (left > 0 && length < room) {
        // The input is the whole text: a character cut at its end is ill-formed.
        buffer[length++] = kReplacementChar;
        consumed += left;
    }
    ioString.Validate(length);
    if (outBytesConsumed != nullptr) *outBytesConsumed = consumed;
    return true;
}

bool VFromUnicodeConverter::ConvertRealloc(const UniChar* inSource, VIndex inUnits, void*& ioBuffer,
                                           VSize& ioBytesInBuffer, VSize inTrailingBytes) {
    VIndex done = 0;
    while (done < inUnits) {
        VSize grow = VSize(GetCharSize()) * VSize(inUnits - done + 2);
        VSize limit = ioBytesInBuffer + grow;
        void* buffer = VMemory::SetPtrSize(ioBuffer, limit + inTrailingBytes);
        if (buffer == nullptr) {
            _ThrowError(VE_CONVERSION_FAILED);  // mem failure
            return false;
        }
        ioBuffer = buffer;
        VIndex doneBefore = done;
        for (;;) {
            VIndex used = 0;
            VSize made = 0;
            if (!Convert(inSource + done, inUnits - done, used, static_cast<uint8_t*>(ioBuffer) + ioBytesInBuffer,
                         limit - ioBytesInBuffer, made))
                return false;
            ioBytesInBuffer += made;
            done += used;
            if (done == inUnits || made == 0) break;
        }
        // Units that no room can take (a high surrogate ending the text) are left.
        if (done == doneBefore) return true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Native and swapped UTF-16

bool VToUnicodeConverter_Null::ConvertString(const void* inSource, VSize inSourceBytes, VSize* outBytesConsumed,
                                             VString& ioString) {
    ioString.AppendBlock(inSource, inSourceBytes, VTC_UTF_16);
    if (outBytesConsumed != nullptr) *outBytesConsumed = inSourceBytes;
    return true;
}

bool VToUnicodeConverter_Null::Convert(const void* inSource, VSize inSourceBytes, VSize& outBytesConsumed,
                                       UniChar* outDest, VIndex inDestUnits, VIndex& outUnitsProduced) {
    outUnitsProduced = CopyUnits(inSource, inSourceBytes, outBytesConsumed, outDest, inDestUnits);
    return true;
}

bool VFromUnicodeConverter_Null::Convert(const UniChar* inSource, VIndex inUnits, VIndex& outUnitsConsumed,
                                         void* outDest, VSize inDestBytes, VSize& outBytesProduced) {
    VIndex units = UnitsThatFit(inUnits, outDest, inDestBytes);
    if (outDest != nullptr && units > 0) std::memcpy(outDest, inSource, VSize(units) * 2);
    outUnitsConsumed = units;
    outBytesProduced = VSize(units) * 2;
    return true;
}

bool VToUnicodeConverter_Swap::ConvertString(const void* inSource, VSize inSourceBytes, VSize* outBytesConsumed,
                                             VString& ioString) {
    VIndex before = ioString.GetLength();
    ioString.AppendBlock(inSource, inSourceBytes, VTC_UTF_16);
    VIndex after = ioString.GetLength();
    if (after > before) SwapUnits(ioString.GetCPointerForWrite(after) + before, VSize(after - before));
    if (outBytesConsumed != nullptr) *outBytesConsumed = inSourceBytes;
    return true;
}

bool VToUnicodeConverter_Swap::Convert(const void* inSource, VSize inSourceBytes, VSize& outBytesConsumed,
                                       UniChar* outDest, VIndex inDestUnits, VIndex& outUnitsProduced) {
    outUnitsProduced = CopyUnits(inSource, inSourceBytes, outBytesConsumed, outDest, inDestUnits);
    SwapUnits(outDest, VSize(outUnitsProduced));
    return true;
}

bool VFromUnicodeConverter_Swap::Convert(const UniChar* inSource, VIndex inUnits, VIndex& outUnitsConsumed,
                                         void* outDest, VSize inDestBytes, VSize& outBytesProduced) {
    VIndex units = UnitsThatFit(inUnits, outDest, inDestBytes);
    uint8_t* dest = static_cast<uint8_t*>(outDest);
    for (VIndex i = 0; dest != nullptr && i < units; ++i) {
        dest[2 * i] = uint8_t(inSource[i] >> 8);
        dest[2 * i + 1] = uint8_t(inSource[i]);
    }
    outUnitsConsumed = units;
    outBytesProduced = VSize(units) * 2;
    return true;
}

// ---------------------------------------------------------------------------------------------
// UTF-32

bool VToUnicodeConverter_UTF32::Convert(const void* inSource, VSize inSourceBytes, VSize& outBytesConsumed,
                                        UniChar* outDest, VIndex inDestUnits, VIndex& outUnitsProduced) {
    const uint8_t* source = static_cast<const uint8_t*>(inSource);
    VSize pos = 0;
    VIndex produced = 0;
    bool result = true;
    while (inSourceBytes - pos >= 4) {
        uint32_t c = ReadUInt32(source + pos, fSwap);
        if (fReplaceInvalid && (IsSurrogate(c) || c > 0x10FFFF)) c = kReplacementChar;
        if (IsSurrogate(c)) {
            result = false;
            break;
        }
        if (c > 0x10FFFF) {  // not a character: skipped, and the conversion reports it
            pos += 4;
            result = false;
            continue;
        }
        VIndex need = c > 0xFFFF ? 2 : 1;
        if (inDestUnits - produced < need) {
            result = false;
            break;
        }
        if (need == 1) {
            outDest[produced++] = UniChar(c);
        } else {
            outDest[produced++] = UniChar(((c - 0x10000) >> 10) + 0xD800);
            outDest[produced++] = UniChar((c & 0x3FF) | 0xDC00);
        }
        pos += 4;
    }
    outBytesConsumed = pos;
    outUnitsProduced = produced;
    return result;
}

bool VFromUnicodeConverter_UTF32::Convert(const UniChar* inSource, VIndex inUnits, VIndex& outUnitsConsumed,
                                          void* outDest, VSize inDestBytes, VSize& outBytesProduced) {
    uint8_t* dest = static_cast<uint8_t*>(outDest);
    VIndex pos = 0;
    VSize produced = 0;
    bool result = true;
    while (pos < inUnits) {
        uint32_t c = inSource[pos];
        VIndex taken = 1;
        if (IsLeadSurrogate(c)) {
            if (pos + 1 >= inUnits || !IsTrailSurrogate(inSource[pos + 1])) {
                result = false;
                break;
            }
            c = ((c - 0xD800) << 10) + (uint32_t(inSource[pos + 1]) - 0xDC00) + 0x10000;
            taken = 2;
        } else if (IsTrailSurrogate(c)) {
            result = false;
            break;
        }
        if (dest != nullptr) {
            if (inDestBytes - produced < 4) {
                result = false;
                break;
            }
            WriteUInt32(dest + produced, c, fSwap);
        }
        produced += 4;
        pos += taken;
    }
    outUnitsConsumed = pos;
    outBytesProduced = produced;
    return result;
}

bool VToUnicodeConverter_UTF32_Raw::ConvertString(const void* inSource, VSize inSourceBytes,
                                                  VSize* outBytesConsumed, VString& ioString) {
    if (outBytesConsumed != nullptr) *outBytesConsumed = 0;
    VSize count = inSourceBytes / 4;
    VIndex length = ioString.GetLength();
    UniChar* dest =
        count < VSize(kMaxStringLength - length) ? ioString.GetCPointerForWrite(length + VIndex(count)) : nullptr;
    if (dest == nullptr) {
        _ThrowError(VE_CONVERSION_FAILED);
        return false;
    }
    dest += length;
    const uint8_t* source = static_cast<const uint8_t*>(inSource);
    for (VSize i = 0; i < count; ++i) dest[i] = UniChar(ReadUInt32(source + 4 * i, fSwap));
    ioString.Validate(length + VIndex(count));
    if (outBytesConsumed != nullptr) *outBytesConsumed = count * 4;
    return true;
}

bool VToUnicodeConverter_UTF32_Raw::Convert(const void* inSource, VSize inSourceBytes, VSize& outBytesConsumed,
                                            UniChar* outDest, VIndex inDestUnits, VIndex& outUnitsProduced) {
    VSize count = inDestUnits > 0 ? std::min(inSourceBytes / 4, VSize(inDestUnits)) : 0;
    const uint8_t* source = static_cast<const uint8_t*>(inSource);
    for (VSize i = 0; i < count; ++i) outDest[i] = UniChar(ReadUInt32(source + 4 * i, fSwap));
    outBytesConsumed = count * 4;
    outUnitsProduced = VIndex(count);
    return true;
}

bool VFromUnicodeConverter_UTF32_Raw::Convert(const UniChar* inSource, VIndex inUnits, VIndex& outUnitsConsumed,
                                              void* outDest, VSize inDestBytes, VSize& outBytesProduced) {
    VSize units = VSize(std::max<VIndex>(inUnits, 0));
    VSize count = outDest == nullptr ? units : std::min(units, inDestBytes / 4);
    if (outDest != nullptr) {
        uint8_t* dest = static_cast<uint8_t*>(outDest);
        for (VSize i = 0; i < count; ++i) WriteUInt32(dest + 4 * i, inSource[i], fSwap);
    }
    outUnitsConsumed = VIndex(count);
    outBytesProduced = count * 4;
    return true;
}

// ---------------------------------------------------------------------------------------------
// UTF-8

bool VToUnicodeConverter_UTF8::Convert(const void* inSource, VSize inSourceBytes, VSize& outBytesConsumed,
                                       UniChar* outDest, VIndex inDestUnits, VIndex& outUnitsProduced) {
    const uint8_t* p = static_cast<const uint8_t*>(inSource);
    const uint8_t* const begin = p;
    const uint8_t* const end = p + inSourceBytes;
    UniChar* d = outDest;
    UniChar* const dEnd = outDest + std::max<VIndex>(inDestUnits, 0);
    while (p < end && d < dEnd) {
        uint32_t b = *p;
        if (b < 0x80) {
            *d++ = UniChar(b);
            ++p;
            continue;
        }
        // The lead byte fixes the length and narrows the range of the first continuation byte, which
        // rules out overlong forms, surrogates and values past U+10FFFF.
        int need;
        uint32_t c;
        uint8_t lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            c = b & 0x0F;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            c = b & 0x07;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {  // a stray continuation byte, C0, C1 or F5 to FF
            *d++ = kReplacementChar;
            ++p;
            continue;
        }
        const uint8_t* q = p + 1;
        int got = 0;
        bool illFormed = false;
        while (got < need) {
            if (q == end) break;
            uint8_t t = *q;
            if (t < lo || t > hi) {
                illFormed = true;
                break;
            }
            c = (c << 6) | (t & 0x3F);
            lo = 0x80;
            hi = 0xBF;
            ++q;
            ++got;
        }
        if (illFormed) {  // the bytes read so far are one ill-formed subpart
            *d++ = kReplacementChar;
            p = q;
            continue;
        }
        if (got < need) break;  // cut by the end of the input: left for the next call
        if (c <= 0xFFFF) {
            *d++ = UniChar(c);
        } else {
            if (dEnd - d < 2) break;
            *d++ = UniChar(((c - 0x10000) >> 10) + 0xD800);
            *d++ = UniChar((c & 0x3FF) | 0xDC00);
        }
        p = q;
    }
    outBytesConsumed = VSize(p - begin);
    outUnitsProduced = VIndex(d - outDest);
    return true;
}

bool VFromUnicodeConverter_UTF8::Convert(const UniChar* inSource, VIndex inUnits, VIndex& outUnitsConsumed,
                                         void* outDest, VSize inDestBytes, VSize& outBytesProduced) {
    // ASCII first, a byte per unit; the rest character by character.
    VIndex ascii = 0;
    if (outDest != nullptr) {
        uint8_t* dest = static_cast<uint8_t*>(outDest);
        VIndex limit = VIndex(std::min<VSize>(VSize(std::max<VIndex>(inUnits, 0)), inDestBytes));
        while (ascii < limit && inSource[ascii] < 0x80) {
            dest[ascii] = uint8_t(inSource[ascii]);
            ++ascii;
        }
        if (ascii == inUnits || VSize(ascii) == inDestBytes) {
            outUnitsConsumed = ascii;
            outBytesProduced = VSize(ascii);
            return true;
        }
    }
    inSource += ascii;
    inUnits -= ascii;
    auto next = [&](VIndex pos, uint32_t& c, VIndex& taken) -> int {
        c = inSource[pos];
        taken = 1;
        if (IsLeadSurrogate(c)) {
            if (pos + 1 >= inUnits) return 0;  // its other half may come with the next call
            if (IsTrailSurrogate(inSource[pos + 1])) {
                c = ((c - 0xD800) << 10) + (uint32_t(inSource[pos + 1]) - 0xDC00) + 0x10000;
                taken = 2;
            } else {
                c = kReplacementChar;
            }
        } else if (IsTrailSurrogate(c)) {
            c = kReplacementChar;
        }
        return 1;
    };
    bool ok = EncodeUTF8(std::max<VIndex>(inUnits, 0), next, outUnitsConsumed,
                         outDest != nullptr ? static_cast<uint8_t*>(outDest) + ascii : nullptr,
                         inDestBytes - VSize(ascii), outBytesProduced);
    outUnitsConsumed += ascii;
    outBytesProduced += VSize(ascii);
    return ok;
}

bool VFromUnicodeConverter_UTF8::ConvertFrom_wchar(const wchar_t* inSource, VIndex inChars,
                                                   VIndex& outCharsConsumed, void* outDest, VSize inDestBytes,
                                                   VSize& outBytesProduced) {
    static_assert(sizeof(wchar_t) == 4, "wide characters are UTF-32 here");
    auto next = [&](VIndex pos, uint32_t& c, VIndex& taken) -> int {
        if (inSource[pos] < 0) return -1;
        c = uint32_t(inSource[pos]);
        taken = 1;
        if (IsLeadSurrogate(c)) {
            if (pos + 1 >= inChars) return 0;
            uint32_t low = uint32_t(inSource[pos + 1]);
            if (IsTrailSurrogate(low)) {
                c = ((c - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
                taken = 2;
            } else {
                c = kReplacementChar;
            }
        } else if (IsTrailSurrogate(c) || c > 0x10FFFF) {
            c = kReplacementChar;
        }
        return 1;
    };
    return EncodeUTF8(std::max<VIndex>(inChars, 0), next, outCharsConsumed, outDest, inDestBytes, outBytesProduced);
}

// ---------------------------------------------------------------------------------------------
// Void

bool VToUnicodeConverter_Void::Convert(const void*, VSize, VSize& outBytesConsumed, UniChar*, VIndex,
                                       VIndex& outUnitsProduced) {
    outBytesConsumed = 0;
    outUnitsProduced = 0;
    return false;
}

bool VFromUnicodeConverter_Void::Convert(const UniChar*, VIndex, VIndex& outUnitsConsumed, void*, VSize,
                                         VSize& outBytesProduced) {
    outUnitsConsumed = 0;
    outBytesProduced = 0;
    return false;
}

}  // namespace nuxo
