// Text in streams: character sets, byte-order marks and the guess of a text's character set.
// A guess reads at most 4 + 2048 bytes and puts back all it does not consume, so the caller's next
// read starts where the text does (after a mark, when there is one).
#include "nuxo/VStream.h"

#include "nuxo/StStringConverter.h"
#include "nuxo/VArrayValue.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VString.h"
#include "nuxo/VTextConverter.h"
#include "nuxo/VTextConverters.h"

namespace nuxo {

namespace {

// Bjoern Hoehrmann's UTF-8 automaton (first version): 256 byte classes, then 9 states of 16
// transitions. State 0 accepts, state 1 rejects.
const uint8_t kUTF8Automaton[256 + 9 * 16] = {
    // 00..7F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 80..9F
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
    // A0..BF
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    // C0..DF
    8, 8, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    // E0..EF
    10, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 3, 3,
    // F0..FF
    11, 6, 6, 6, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    // states 0 to 8
    0, 1, 2, 3, 5, 8, 7, 1, 1, 1, 4, 6, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1,
    1, 2, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1,
    1, 3, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1,
    1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};

constexpr uint32_t kUTF8Accept = 0;
constexpr uint32_t kUTF8Reject = 1;

// Runs the automaton; answers the state it ends in (kUTF8Reject as soon as it rejects).
uint32_t RunUTF8Automaton(const uint8_t* inBytes, int64_t inLength) {
    uint32_t state = kUTF8Accept;
    for (int64_t i = 0; i < inLength; ++i) {
        state = kUTF8Automaton[256 + state * 16 + kUTF8Automaton[inBytes[i]]];
        if (state == kUTF8Reject) break;
    }
    return state;
}

constexpr VSize kUTF8DetectionLength = 2048;
constexpr UniChar kCR = 0x0D;
constexpr UniChar kLF = 0x0A;

bool IsUTF16(CharSet inCharSet) { return inCharSet == VTC_UTF_16 || inCharSet == VTC_UTF_16_BIGENDIAN; }

// Appends the whole characters that the bytes hold; a character cut at the end stays unconsumed,
// so that text read in pieces decodes as if read at once.
bool DecodeInto(VToUnicodeConverter* inConverter, const uint8_t* inBytes, VSize inCount, VSize* outConsumed,
                VString& ioText) {
    *outConsumed = 0;
    VIndex length = ioText.GetLength();
    while (*outConsumed < inCount) {
        VSize rest = inCount - *outConsumed;
        if (rest > VSize(0x3FFFFFFF - length)) rest = VSize(0x3FFFFFFF - length);
        VIndex room = VIndex(rest) + 1;  // one unit per byte at most, and a pair from fewer bytes
        UniChar* units = ioText.GetCPointerForWrite(length + room);
        if (units == nullptr) return false;
        VSize used = 0;
        VIndex produced = 0;
        bool ok = inConverter->Convert(inBytes + *outConsumed, rest, used, units + length, room, produced);
        if (ok) {
            length += produced;
            *outConsumed += used;
        }
        ioText.Validate(length);
        if (!ok) return false;
        if (used == 0 || produced == 0) break;
    }
    return true;
}

}  // namespace

bool VStream::EnsureToUnicode() {
    if (fToUnicode == nullptr) fToUnicode = VTextConverters::Get()->RetainToUnicodeConverter(fCharSet);
    return fToUnicode != nullptr && fToUnicode->IsValid();
}

bool VStream::EnsureFromUnicode() {
    if (fFromUnicode == nullptr) fFromUnicode = VTextConverters::Get()->RetainFromUnicodeConverter(fCharSet);
    return fFromUnicode != nullptr && fFromUnicode->IsValid();
}

void VStream::ReleaseConverters() {
    if (fToUnicode != nullptr) fToUnicode->Release();
    if (fFromUnicode != nullptr) fFromUnicode->Release();
    fToUnicode = nullptr;
    fFromUnicode = nullptr;
}

bool DetectUTF8(const void* inBytes, int64_t inLength) {
    if (inLength <= 0) return true;
    return RunUTF8Automaton(static_cast<const uint8_t*>(inBytes), inLength) == kUTF8Accept;
}

VError VStream::SetCharSet(CharSet inCharSet) {
    if (fLastError != VE_OK) return fLastError;
    ReleaseConverters();
    fCharSet = inCharSet;
    if (fIsReading && !EnsureToUnicode()) ThrowAndStore(VE_STREAM_NO_TEXT_CONVERTER);
    if (fIsWriting && fLastError == VE_OK && !EnsureFromUnicode()) ThrowAndStore(VE_STREAM_NO_TEXT_CONVERTER);
    return fLastError;
}

VError VStream::GuessCharSetFromLeadingBytes(CharSet inDefault, bool inDetectUTF8, bool* outFoundBOM) {
    CharSet guess = inDefault;
    bool foundBOM = false;

    uint8_t b[4] = {};
    VSize count = 0;
    {
        // A short or failed look at the first bytes only means there is no mark.
        StErrorContextInstaller quiet(false, true);
        GetData(b, 4, &count);
    }
    if (fLastError == VE_STREAM_EOF) fLastError = VE_OK;  // fewer than 4 bytes: guess with those

    if (fLastError == VE_OK) {
        VSize consumed = 0;
        if (count >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            guess = VTC_UTF_8;
            consumed = 3;
        } else if (count == 4 && b[0] == 0x00 && b[1] == 0x00 && b[2] == 0xFE && b[3] == 0xFF) {
            guess = VTC_UTF_32_BIGENDIAN;
            consumed = 4;
        } else if (count == 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0x00 && b[3] == 0x00) {
            guess = VTC_UTF_32;
            consumed = 4;
        } else if (count >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
            guess = VTC_UTF_16_BIGENDIAN;
            consumed = 2;
        } else if (count >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
            guess = VTC_UTF_16;
            consumed = 2;
        } else if (count == 4) {
            if (b[0] == 0 && b[1] != 0 && b[2] == 0 && b[3] != 0) {
                guess = VTC_UTF_16_BIGENDIAN;
            } else if (b[0] != 0 && b[1] == 0 && b[2] != 0 && b[3] == 0) {
                guess = VTC_UTF_16;
            } else if (inDefault == VTC_UTF_16_BIGENDIAN || inDefault == VTC_UTF_16) {
                // Four ASCII bytes are not UTF-16 text: they read as UTF-8.
                bool ascii = true;
                for (uint8_t c : b) ascii = ascii && c >= 0x01 && c <= 0x7F;
                if (ascii) guess = VTC_UTF_8;
            }
        }
        foundBOM = consumed != 0;
        if (count > consumed) UngetData(b + consumed, count - consumed);

        // Without a mark, well-formed UTF-8 wins; a text with a mark says what it is.
        if (inDetectUTF8 && !foundBOM && fLastError == VE_OK) {
            uint8_t probe[kUTF8DetectionLength];
            VSize read = 0;
            {
                StErrorContextInstaller quiet(false, true);
                GetData(probe, kUTF8DetectionLength, &read);
            }
            if (fLastError == VE_STREAM_EOF || fLastError == VE_OK) {
                if (read == 0 || RunUTF8Automaton(probe, int64_t(read)) == kUTF8Accept) guess = VTC_UTF_8;
                if (read != 0)
                    UngetData(probe, read);
                else if (fLastError == VE_STREAM_EOF)
                    fLastError = VE_OK;
            }
        }
    }
    if (outFoundBOM != nullptr) *outFoundBOM = foundBOM;
    return SetCharSet(guess);
}

VError VStream::ReadLineBytes(const UniChar* inEndChar, UniChar* outEnd, bool* outReadAny) {
    const bool utf16 = fCharSet == VTC_UTF_16 || fCharSet == VTC_UTF_16_BIGENDIAN;
    const bool bigEndian = fCharSet == VTC_UTF_16_BIGENDIAN;
    const VSize unit = utf16 ? 2 : 1;
    const VSize chunkSize = utf16 ? 512 : 256;
    // Byte sets end a line only at the low byte of a given end character.
    const UniChar endChar = inEndChar == nullptr ? 0 : (utf16 ? *inEndChar : UniChar(*inEndChar & 0xFF));
    auto unitAt = [&](const uint8_t* p) -> UniChar {
        if (!utf16) return p[0];
        return bigEndian ? UniChar((p[0] << 8) | p[1]) : UniChar(p[0] | (p[1] << 8));
    };

    fLineBytes.clear();
    *outEnd = 0;
    *outReadAny = false;
    uint8_t chunk[512];
    bool ended = false;
    while (!ended && fLastError == VE_OK) {
        VSize got = 0;
        GetData(chunk, chunkSize, &got);
        if (got != 0) *outReadAny = true;
        VSize whole = got - got % unit;
        VSize i = 0;
        for (; i < whole; i += unit) {
            UniChar u = unitAt(chunk + i);
            if (inEndChar != nullptr) {
                if (u == endChar || (utf16 && u == 0x0A)) {
                    ended = true;
                    break;
                }
            } else if (u == 0x0A || u == 0x0D) {
                ended = true;
                break;
            }
        }
        if (!ended) {
            fLineBytes.insert(fLineBytes.end(), chunk, chunk + got);
            continue;  // a short read has stored the end of data, which ends the loop
        }
        fLineBytes.insert(fLineBytes.end(), chunk, chunk + i);
        UniChar end = unitAt(chunk + i);
        *outEnd = end;
        VSize after = i + unit;
        if (inEndChar == nullptr && end == 0x0D) {
            if (after < whole) {
                if (unitAt(chunk + after) == 0x0A) after += unit;
            } else if (after == got && fLastError == VE_OK) {
                // The CR closed the chunk: an LF right after it belongs to the same line end.
                uint8_t next[2];
                VSize nextGot = 0;
                GetData(next, unit, &nextGot);
                if (nextGot == unit && unitAt(next) != 0x0A) UngetData(next, unit);
            }
        }
        if (after < got) UngetData(chunk + after, got - after);
    }
    if (fLastError == VE_STREAM_EOF && *outReadAny) fLastError = VE_OK;
    return fLastError;
}

VError VStream::GetTextLine(VString& outLine, bool inKeepEnd, const UniChar* inEndChar) {
    outLine.Clear();
    if (fLastError != VE_OK) return fLastError;
    UniChar end = 0;
    bool readAny = false;
    {
        // The end of the data ends the last line: it is not an error worth reporting.
        StErrorContextInstaller filter(VE_STREAM_EOF, VE_OK);
        ReadLineBytes(inEndChar, &end, &readAny);
    }
    if (!fLineBytes.empty()) outLine.AppendBlock(fLineBytes.data(), fLineBytes.size(), fCharSet);
    if (inKeepEnd) {
        // A given end character is kept as it is; LF and CR LF become CR, and so does no end at all.
        bool endCharMet = inEndChar != nullptr && end != 0 && !(IsUTF16(fCharSet) && end == kLF && *inEndChar != kLF);
        outLine.AppendUniChar(endCharMet ? *inEndChar : kCR);
    }
    return fLastError;
}

VError VStream::GetTTRLine(VArrayString& outFields) {
    outFields.Clear();
    VString line;
    VError err = GetTextLine(line, false, nullptr);
    if (err == VE_OK || err == VE_STREAM_EOF) {
        const UniChar* units = line.GetCPointer();
        const VIndex length = line.GetLength();
        VIndex start = 0;
        for (VIndex i = 0; i <= length; ++i) {
            if (i == length || units[i] == 0x09) {
                VString field;
                field.FromUniString(units + start, i - start);
                outFields.AppendString(field);
                start = i + 1;
            }
        }
    }
    return err;
}

VError VStream::PutText(const VString& inText) {
    if (fLastError != VE_OK) return fLastError;
    if (!fIsWriting) return ThrowAndStore(VE_STREAM_CANNOT_WRITE);
    StStringConverter<char> converter(fCharSet, fCarriageReturnMode);
    converter.ConvertString(inText);
    if (!converter.IsOK()) {
        // The converter has pushed its own error; the stream keeps it so nothing is half written.
        fLastError = VE_CONVERSION_FAILED;
        return fLastError;
    }
    return PutData(converter.GetData(), converter.GetSize());
}

VError VStream::PutPrintf(const char* inFormat, ...) {
    va_list args;
    va_start(args, inFormat);
    VError err = PutVPrintf(inFormat, args);
    va_end(args);
    return err;
}

VError VStream::PutVPrintf(const char* inFormat, va_list inArgs) {
    VStr<255> text;
    text.VPrintf(inFormat, inArgs);
    return PutText(text);
}

VError VStream::GetText(VString& ioText) {
    if (fLastError != VE_OK) return fLastError;
    if (!fIsReading) return ThrowAndStore(VE_STREAM_CANNOT_READ);
    const VIndex startLength = ioText.GetLength();
    uint8_t buffer[4096];
    VSize pending = 0;
    bool ok = true;
    VSize consumed = 0;
    do {
        int64_t size = GetSize();
        int64_t pos = GetPos();
        VSize want = pos < size ? VSize(size - pos) : 0;
        if (want > sizeof buffer - pending) want = sizeof buffer - pending;
        VSize got = 0;
        if (want != 0) GetData(buffer + pending, want, &got);
        pending += got;
        ok = DecodeInto(fToUnicode, buffer, pending, &consumed, ioText);
        if (ok && consumed != 0) {
            std::memmove(buffer, buffer + consumed, pending - consumed);
            pending -= consumed;
        }
    } while (ok && consumed != 0 && fLastError == VE_OK && GetPos() < GetSize());

    if (pending != 0 && fLastError == VE_OK) {
        VString message("unterminated unicode conversion.");
        _ThrowError(VE_STREAM_TEXT_CONVERSION_FAILURE, &message);
        fLastError = VE_STREAM_TEXT_CONVERSION_FAILURE;
    }
    if (fLastError == VE_STREAM_EOF && ioText.GetLength() > startLength) fLastError = VE_OK;
    return fLastError;
}

VError VStream::GetText(VString& ioText, VIndex inCount, bool inAllowMore) {
    if (inCount <= 0 || fLastError != VE_OK) return fLastError;
    if (!fIsReading) return ThrowAndStore(VE_STREAM_CANNOT_READ);
    const VIndex startLength = ioText.GetLength();
    if (inCount > 0x3FFFFFFF - startLength || ioText.GetCPointerForWrite(startLength + inCount) == nullptr)
        return ThrowAndStore(VE_MEMORY_FULL);

    if (IsUTF16(fCharSet)) {
        UniChar* units = ioText.GetCPointerForWrite(startLength + inCount) + startLength;
        VSize got = 0;
        GetData(units, VSize(inCount) * 2, &got);
        if (got % 2 != 0) UngetData(reinterpret_cast<uint8_t*>(units) + got - 1, 1);
        VIndex read = VIndex(got / 2);
        if (fCharSet == VTC_UTF_16_BIGENDIAN)
            for (VIndex i = 0; i < read; ++i) units[i] = UniChar((units[i] >> 8) | (units[i] << 8));
        ioText.Validate(startLength + read);
    } else {
        // Small steps, so that little is read beyond the characters asked for and put back.
        StErrorContextInstaller filter(VE_STREAM_EOF, VE_OK);
        uint8_t buffer[32];
        VSize pending = 0;
        VIndex made = 0;
        while (fLastError == VE_OK) {
            VSize want = VSize(inCount - made) * 2 + 10;
            if (want > sizeof buffer - pending) want = sizeof buffer - pending;
            VSize got = 0;
            GetData(buffer + pending, want, &got);
            pending += got;
            const VIndex before = ioText.GetLength();
            VSize consumed = 0;
            bool ok = DecodeInto(fToUnicode, buffer, pending, &consumed, ioText);
            VIndex now = made + (ioText.GetLength() - before);
            if (!ok || now > inCount) {
                if (fLastError == VE_STREAM_EOF) fLastError = VE_OK;
                if (ok && inAllowMore) {
                    if (pending > consumed) UngetData(buffer + consumed, pending - consumed);
                    break;
                }
                // Decode again one character at a time, up to the count.
                ioText.Truncate(before);
                VSize used = 0;
                VSize tryLength = 1;
                bool failed = false;
                while (made < inCount && used + tryLength <= pending) {
                    const VIndex at = ioText.GetLength();
                    VSize taken = 0;
                    if (!DecodeInto(fToUnicode, buffer + used, tryLength, &taken, ioText)) {
                        ioText.Truncate(at);
                        failed = true;
                        break;
                    }
                    VIndex produced = ioText.GetLength() - at;
                    if (produced == 0) {
                        ++tryLength;
                    } else if (made + produced > inCount) {
                        ioText.Truncate(at);
                        break;
                    } else {
                        made += produced;
                        used += taken;
                        tryLength = 1;
                    }
                }
                if (!failed && made < inCount && used < pending) failed = true;  // bytes that make nothing
                if (pending > used) UngetData(buffer + used, pending - used);
                if (failed && fLastError == VE_OK) ThrowAndStore(VE_STREAM_TEXT_CONVERSION_FAILURE);
                break;
            }
            made = now;
            std::memmove(buffer, buffer + consumed, pending - consumed);
            pending -= consumed;
            if (made == inCount) {
                if (pending != 0) UngetData(buffer, pending);
                break;
            }
            if (fLastError == VE_OK && got == 0 && consumed == 0) {
                // A full buffer of bytes that decode to nothing.
                ThrowAndStore(VE_STREAM_TEXT_CONVERSION_FAILURE);
                break;
            }
        }
        if (fLastError == VE_STREAM_EOF && pending != 0) {
            // The data ends inside a character.
            fLastError = VE_OK;
            ThrowAndStore(VE_STREAM_TEXT_CONVERSION_FAILURE);
        }
    }
    if (fLastError == VE_STREAM_EOF && ioText.GetLength() > startLength) fLastError = VE_OK;
    return fLastError;
}

VError VStream::WriteBOM() {
    static const struct {
        CharSet set;
        uint8_t length;
        uint8_t bytes[4];
    } kMarks[] = {
        {VTC_UTF_16_BIGENDIAN, 2, {0xFE, 0xFF}},
        {VTC_UTF_16, 2, {0xFF, 0xFE}},
        {VTC_UTF_32_BIGENDIAN, 4, {0x00, 0x00, 0xFE, 0xFF}},
        {VTC_UTF_32, 4, {0xFF, 0xFE, 0x00, 0x00}},
        {VTC_UTF_8, 3, {0xEF, 0xBB, 0xBF}},
    };
    for (const auto& mark : kMarks) {
        if (mark.set != fCharSet) continue;
        for (uint8_t i = 0; i < mark.length && fLastError == VE_OK; ++i) Put(mark.bytes[i]);
        break;
    }
    return fLastError;
}

}  // namespace nuxo
