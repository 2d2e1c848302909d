// Converters for the character sets that have no built-in converter, over ICU's ucnv.
// A conversion that fills the output is replayed over a shorter input (ICU takes in bytes whose
// output it keeps for later), so that the counts reported always end on a character boundary.
// ICU knows no Apple table for Mac Arabic, Hebrew, Chinese and Japanese: those sets get no converter.

#include "XMacTextConverter.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <vector>

#include "nuxo/VErrorBase.h"

namespace nuxo {

namespace {

constexpr OsType kPlatformSignature = MakeOsType("CARB");

// ICU refuses buffers of a gigabyte or more; longer inputs are converted in several calls.
constexpr VSize kMaxBytesPerCall = 0x20000000;
constexpr VIndex kMaxUnitsPerCall = 0x10000000;

bool Fits(UErrorCode inStatus) { return inStatus != U_BUFFER_OVERFLOW_ERROR && U_SUCCESS(inStatus); }

// Whether decoding depends on what came before (shift states, base64 runs): such a converter
// carries its state from one call to the next.
bool KeepsState(UConverter* inConverter) {
    switch (ucnv_getType(inConverter)) {
        case UCNV_ISO_2022:
        case UCNV_UTF7:
        case UCNV_IMAP_MAILBOX:
        case UCNV_HZ:
        case UCNV_SCSU:
        case UCNV_BOCU1:
        case UCNV_LMBCS_1:
        case UCNV_ISCII:
        case UCNV_EBCDIC_STATEFUL: return true;
        default: return false;
    }
}

void ThrowPlatformError(UErrorCode inStatus) { _ThrowError(MakeVError(kPlatformSignature, int32_t(inStatus))); }

UConverter* OpenConverter(CharSet inCharSet) {
    const char* name = XMacToUnicodeConverter::CharSetToConverterName(inCharSet);
    if (name == nullptr) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    if (U_FAILURE(status)) return nullptr;
    status = U_ZERO_ERROR;
    ucnv_setFallback(converter, true);
    static const UChar kQuestionMark[] = {u'?'};
    ucnv_setSubstString(converter, kQuestionMark, 1, &status);
    return converter;
}

}  // namespace

const char* XMacToUnicodeConverter::CharSetToConverterName(CharSet inCharSet) {
    switch (inCharSet) {
        case VTC_SYSTEM:
        case VTC_MAC_ROMAN: return "macos-0_2-10.2";
        case VTC_UTF_7: return "UTF-7";
        case VTC_US_ASCII: return "US-ASCII";
        case VTC_EBCDIC_037: return "ibm-37_P100-1995";
        case VTC_IBM437: return "ibm-437_P100-1995";
        case VTC_WIN_ROMAN: return "windows-1252";
        case VTC_MAC_CENTRAL_EUROPE:
        case VTC_MAC_BALTIC: return "macos-29-10.2";  // one Mac table serves both sets
        case VTC_WIN_CENTRAL_EUROPE: return "windows-1250";
        case VTC_MAC_CYRILLIC: return "macos-7_3-10.2";
        case VTC_WIN_CYRILLIC: return "windows-1251";
        case VTC_MAC_GREEK: return "macos-6_2-10.4";
        case VTC_WIN_GREEK: return "windows-1253";
        case VTC_MAC_TURKISH: return "macos-35-10.2";
        case VTC_WIN_TURKISH: return "windows-1254";
        case VTC_WIN_ARABIC: return "windows-1256";
        case VTC_WIN_HEBREW: return "windows-1255";
        case VTC_WIN_BALTIC: return "windows-1257";
        case VTC_WIN_SIMPLIFIED_CHINESE: return "GBK";
        case VTC_WIN_TRADITIONAL_CHINESE: return "windows-950";
        case VTC_SHIFT_JIS: return "Shift_JIS";
        case VTC_ISO_2022_JP: return "ISO-2022-JP";
        case VTC_BIG5: return "Big5";
        case VTC_EUC_KR: return "EUC-KR";
        case VTC_KOI8_R: return "KOI8-R";
        case VTC_ISO_8859_1: return "ISO-8859-1";
        case VTC_ISO_8859_2: return "ISO-8859-2";
        case VTC_ISO_8859_3: return "ISO-8859-3";
        case VTC_ISO_8859_4: return "ISO-8859-4";
        case VTC_ISO_8859_5: return "ISO-8859-5";
        case VTC_ISO_8859_6: return "ISO-8859-6";
        case VTC_ISO_8859_7: return "ISO-8859-7";
        case VTC_ISO_8859_8: return "ISO-8859-8";
        case VTC_ISO_8859_9: return "ISO-8859-9";
        case VTC_ISO_8859_10: return "ISO-8859-10";
        case VTC_ISO_8859_13: return "ISO-8859-13";
        case VTC_GB2312: return "windows-936";
        case VTC_GB2312_80: return "GB_2312-80";
        case VTC_ISO_8859_15: return "ISO-8859-15";
        case VTC_WINDOWS_31J: return "Windows-31J";
        default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Bytes to UTF-16

XMacToUnicodeConverter::XMacToUnicodeConverter(CharSet inCharSet) : fConverter(OpenConverter(inCharSet)) {
    fKeepsState = fConverter != nullptr && KeepsState(fConverter);
}

XMacToUnicodeConverter::~XMacToUnicodeConverter() {
    if (fConverter != nullptr) ucnv_close(fConverter);
}

VToUnicodeConverter* XMacToUnicodeConverter::New(CharSet inCharSet) {
    auto* converter = new XMacToUnicodeConverter(inCharSet);
    if (converter->IsValid()) return converter;
    delete converter;
    return nullptr;
}

namespace {

// A copy of the converter in its current state, or null when ICU cannot make one.
UConverter* CloneConverter(const UConverter* inConverter) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* clone = ucnv_clone(inConverter, &status);
    if (U_FAILURE(status)) {
        if (clone != nullptr) ucnv_close(clone);
        return nullptr;
    }
    return clone;
}

// Decodes the first inBytes bytes from the state inConverter is in, without flushing: the bytes of
// a cut character stay pending inside ICU (outHeld) and are not counted consumed. Gives ICU's
// status and fills the counts.
UErrorCode DecodePrefix(UConverter* inConverter, const char* inSource, VSize inBytes, UChar* outDest,
                        VIndex inDestUnits, int32_t* outOffsets, VSize& outConsumed, VIndex& outProduced,
                        VSize& outHeld) {
    const char* source = inSource;
    UChar* target = outDest;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(inConverter, &target, outDest + inDestUnits, &source, inSource + inBytes, outOffsets, false,
                   &status);
    outProduced = VIndex(target - outDest);
    outConsumed = VSize(source - inSource);
    outHeld = 0;
    if (status != U_BUFFER_OVERFLOW_ERROR && U_SUCCESS(status)) {
        UErrorCode pendingStatus = U_ZERO_ERROR;
        int32_t pending = ucnv_toUCountPending(inConverter, &pendingStatus);
        if (U_SUCCESS(pendingStatus) && pending > 0) outHeld = std::min(outConsumed, VSize(pending));
        outConsumed -= outHeld;
    }
    return status;
}

}  // namespace

int XMacToUnicodeConverter::_Decode(const char* inSource, VSize inBytes, UniChar* outDest, VIndex inDestUnits,
                                    int32_t* outOffsets, VSize& outConsumed, VIndex& outProduced,
                                    VSize& outHeld, UConverter** ioState) {
    if (!fKeepsState) {
        ucnv_resetToUnicode(fConverter);
        return DecodePrefix(fConverter, inSource, inBytes, outDest, inDestUnits, outOffsets, outConsumed, outProduced,
                            outHeld);
    }
    UConverter* state = CloneConverter(fConverter);
    if (state == nullptr) return int(U_MEMORY_ALLOCATION_ERROR);
    UErrorCode status =
        DecodePrefix(state, inSource, inBytes, outDest, inDestUnits, outOffsets, outConsumed, outProduced, outHeld);
    if (ioState != nullptr) {
        if (*ioState != nullptr) ucnv_close(*ioState);
        *ioState = state;
    } else {
        ucnv_close(state);
    }
    return status;
}

bool XMacToUnicodeConverter::Convert(const void* inSource, VSize inSourceBytes, VSize& outBytesConsumed,
                                     UniChar* outDest, VIndex inDestUnits, VIndex& outUnitsProduced) {
    outBytesConsumed = 0;
    outUnitsProduced = 0;
    if (fConverter == nullptr) return false;
    if (inSourceBytes == 0 || inDestUnits <= 0) return true;

    const char* source = static_cast<const char*>(inSource);
    VSize bytes = std::min(inSourceBytes, kMaxBytesPerCall);
    VIndex capacity = std::min(inDestUnits, kMaxUnitsPerCall);
    UChar* dest = reinterpret_cast<UChar*>(outDest);

    std::lock_guard<std::mutex> lock(fMutex);
    VSize consumed = 0, held = 0;
    VIndex produced = 0;
    UConverter* state = nullptr;  // a state-keeping converter's state after the bytes consumed
    auto status = UErrorCode(_Decode(source, bytes, dest, capacity, nullptr, consumed, produced, held, &state));
    bool again = held > 0 && fKeepsState;  // the state holds the cut character's bytes
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // The output is full and ICU holds back what did not fit. Keep the characters before the one
        // that wrote the last unit, then see whether that one fits whole.
        std::vector<int32_t> offsets(size_t(capacity), -1);
        _Decode(source, bytes, dest, capacity, offsets.data(), consumed, produced, held, nullptr);
        VIndex last = produced;
        while (last > 0 && offsets[size_t(last - 1)] < 0) --last;
        VSize boundary = last > 0 ? VSize(offsets[size_t(last - 1)]) : 0;
        _Decode(source, boundary, dest, capacity, nullptr, consumed, produced, held, nullptr);
        VIndex before = produced;
        VSize maxCharBytes = VSize(ucnv_getMaxCharSize(fConverter)) + 8;  // room for an escape sequence
        for (VSize extra = 1; extra <= maxCharBytes && boundary + extra <= bytes; ++extra) {
            VSize tryConsumed = 0;
            VIndex tryProduced = 0;
            auto s = UErrorCode(
                _Decode(source, boundary + extra, dest, capacity, nullptr, tryConsumed, tryProduced, held, nullptr));
            if (!Fits(s)) break;
            if (tryConsumed == boundary + extra && tryProduced > before) {
                consumed = tryConsumed;
                break;
            }
        }
        again = true;  // leave exactly the output of what is reported consumed
    } else if (U_FAILURE(status)) {
        if (state != nullptr) ucnv_close(state);
        ThrowPlatformError(status);
        return false;
    }
    // Done again over the bytes reported consumed until nothing is held back, so that the state
    // kept for the next call is the one right after them.
    while (again) {
        VSize wanted = consumed;
        _Decode(source, wanted, dest, capacity, nullptr, consumed, produced, held, &state);
        again = held > 0 && fKeepsState && consumed < wanted;
    }
    if (state != nullptr) {
        ucnv_close(fConverter);
        fConverter = state;
    }
    outBytesConsumed = consumed;
    outUnitsProduced = produced;
    return true;
}

// ---------------------------------------------------------------------------------------------
// UTF-16 to bytes

XMacFromUnicodeConverter::XMacFromUnicodeConverter(CharSet inCharSet) : fConverter(OpenConverter(inCharSet)) {
    if (fConverter != nullptr) fCharSize = std::max<VIndex>(1, ucnv_getMaxCharSize(fConverter));
}

XMacFromUnicodeConverter::~XMacFromUnicodeConverter() {
    if (fConverter != nullptr) ucnv_close(fConverter);
}

VFromUnicodeConverter* XMacFromUnicodeConverter::New(CharSet inCharSet) {
    auto* converter = new XMacFromUnicodeConverter(inCharSet);
    if (converter->IsValid()) return converter;
    delete converter;
    return nullptr;
}

namespace {

// Encodes the first inUnits units from the initial state and flushes, so the bytes end in the
// initial state too (stateful sets write their closing escape).
UErrorCode EncodePrefix(UConverter* inConverter, const UChar* inSource, VIndex inUnits, char* outDest,
                        VSize inDestBytes, int32_t* outOffsets, VSize& outProduced) {
    ucnv_resetFromUnicode(inConverter);
    const UChar* source = inSource;
    char* target = outDest;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(inConverter, &target, outDest + inDestBytes, &source, inSource + inUnits, outOffsets, true,
                     &status);
    outProduced = VSize(target - outDest);
    return status;
}

}  // namespace

bool XMacFromUnicodeConverter::_CountBytes(const UniChar* inSource, VIndex inUnits, VIndex& outUnitsConsumed,
                                           VSize& outBytesProduced) {
    char scratch[1024];
    ucnv_resetFromUnicode(fConverter);
    const UChar* source = reinterpret_cast<const UChar*>(inSource);
    const UChar* sourceEnd = source + inUnits;
    VSize total = 0;
    for (;;) {
        char* target = scratch;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUnicode(fConverter, &target, scratch + sizeof(scratch), &source, sourceEnd, nullptr, true, &status);
        total += VSize(target - scratch);
        if (status == U_BUFFER_OVERFLOW_ERROR) continue;
        ucnv_resetFromUnicode(fConverter);
        if (U_FAILURE(status)) {
            ThrowPlatformError(status);
            return false;
        }
        break;
    }
    outUnitsConsumed = inUnits;
    outBytesProduced = total;
    return true;
}

bool XMacFromUnicodeConverter::Convert(const UniChar* inSource, VIndex inUnits, VIndex& outUnitsConsumed,
                                       void* outDest, VSize inDestBytes, VSize& outBytesProduced) {
    outUnitsConsumed = 0;
    outBytesProduced = 0;
    if (fConverter == nullptr) return false;
    if (inUnits <= 0) return true;

    // A high surrogate that ends the input waits for its other half.
    VIndex units = std::min(inUnits, kMaxUnitsPerCall);
    if (U16_IS_LEAD(inSource[units - 1])) --units;
    if (units == 0) return true;
    const UChar* source = reinterpret_cast<const UChar*>(inSource);

    std::lock_guard<std::mutex> lock(fMutex);
    if (outDest == nullptr) return _CountBytes(inSource, units, outUnitsConsumed, outBytesProduced);
    if (inDestBytes == 0) return true;

    char* dest = static_cast<char*>(outDest);
    VSize bytes = std::min(inDestBytes, kMaxBytesPerCall);
    VSize produced = 0;
    UErrorCode status = EncodePrefix(fConverter, source, units, dest, bytes, nullptr, produced);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // Shorten the input until its whole output, closing escape included, fits: first to the
        // characters before the one that wrote the last byte, plus that one when it fits too.
        std::vector<int32_t> offsets(size_t(bytes), -1);
        VIndex limit = units;
        for (;;) {
            EncodePrefix(fConverter, source, limit, dest, bytes, offsets.data(), produced);
            VSize last = produced;
            while (last > 0 && offsets[size_t(last - 1)] < 0) --last;
            VIndex start = last > 0 ? VIndex(offsets[size_t(last - 1)]) : 0;
            if (start > 0 && U16_IS_TRAIL(source[start]) && U16_IS_LEAD(source[start - 1])) --start;
            VIndex next = start + ((start + 1 < limit && U16_IS_LEAD(source[start]) && U16_IS_TRAIL(source[start + 1])) ? 2 : 1);
            if (next < limit && Fits(EncodePrefix(fConverter, source, next, dest, bytes, nullptr, produced))) {
                limit = next;
                break;
            }
            if (start == 0 || Fits(EncodePrefix(fConverter, source, start, dest, bytes, nullptr, produced))) {
                limit = start;
                if (start == 0) produced = 0;
                break;
            }
            limit = start;  // the closing escape did not fit either: shorten again
        }
        units = limit;
        status = U_ZERO_ERROR;
    }
    ucnv_resetFromUnicode(fConverter);
    if (U_FAILURE(status)) {
        ThrowPlatformError(status);
        return false;
    }
    outUnitsConsumed = units;
    outBytesProduced = produced;
    return true;
}

}  // namespace nuxo
