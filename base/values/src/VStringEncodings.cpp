// VString to and from other forms: bytes of a character set, C texts, four-character codes, JSON
// string literals, Base64 and line-ending conventions; and the scoped string converters.
// Every conversion between units and bytes goes through the text converters, so a character set
// behaves the same here as in streams and files.

#include <algorithm>
#include <cstring>

#include "nuxo/Base64Coder.h"
#include "nuxo/StStringConverter.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VMemory.h"
#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VString.h"
#include "nuxo/VStringJSONForm.h"
#include "nuxo/VTextConverters.h"

namespace nuxo {

namespace {

constexpr VIndex kMaxStringLength = 0x7FFFFFFC;
// The worst case of an escaped JSON literal, 6 units per unit plus 4, must stay below 2^31.
constexpr VIndex kMaxJSONSourceLength = 357913940;

constexpr uint32_t kJSONQuote = 0x01;
constexpr uint32_t kJSONVerbatim = 0x10;
constexpr uint32_t kJSONEscapeAmpersandApostrophe = 0x400;

bool Decode(VString& ioString, const void* inBytes, VSize inByteCount, CharSet inCharSet) {
    VToUnicodeConverter* converter = VTextConverters::Get()->RetainToUnicodeConverter(inCharSet);
    bool ok = converter->ConvertString(inBytes, inByteCount, nullptr, ioString);
    converter->Release();
    return ok;
}

bool IsASCII(const char* inText, VSize inBytes) {
    for (VSize i = 0; i < inBytes; ++i)
        if (uint8_t(inText[i]) >= 0x80) return false;
    return true;
}

void OsTypeBytes(OsType inCode, uint8_t (&outBytes)[4]) {
    outBytes[0] = uint8_t(inCode >> 24);
    outBytes[1] = uint8_t(inCode >> 16);
    outBytes[2] = uint8_t(inCode >> 8);
    outBytes[3] = uint8_t(inCode);
}

inline int HexDigitValue(UniChar c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bytes of a character set

bool VString::FromBlock(const void* bytes, VSize byteCount, CharSet charSet) {
    if (charSet == VTC_UTF_16) {
        VSize units = byteCount / 2;
        if (units > VSize(kMaxStringLength)) {
            _ThrowError(VE_STRING_TOO_LONG);
            return false;
        }
        FromUniString(static_cast<const UniChar*>(bytes), VIndex(units));
        return true;
    }
    Clear();
    return Decode(*this, bytes, byteCount, charSet);
}

VString& VString::AppendBlock(const void* bytes, VSize byteCount, CharSet charSet) {
    if (charSet == VTC_UTF_16) {
        VSize units = byteCount / 2;
        if (units > VSize(kMaxStringLength))
            _ThrowError(VE_STRING_TOO_LONG);
        else
            AppendUniChars(static_cast<const UniChar*>(bytes), VIndex(units));
        return *this;
    }
    Decode(*this, bytes, byteCount, charSet);
    return *this;
}

CharSet VString::FromBlockWithOptionalBOM(const void* bytes, VSize byteCount, CharSet defaultSet) {
    VSize markSize = 0;
    CharSet found = VTC_UNKNOWN;
    CharSet used = defaultSet;
    if (VTextConverters::ParseBOM(bytes, byteCount, &markSize, &found)) used = found;
    FromBlock(static_cast<const uint8_t*>(bytes) + markSize, byteCount - markSize, used);
    return used;
}

VSize VString::ToBlock(void* buffer, VSize bufferBytes, CharSet charSet, bool withTrailingZero,
                       bool withLengthPrefix) const {
    const bool wide = charSet == VTC_UTF_16;
    const VSize unit = wide ? 2 : 1;
    const VSize prefix = withLengthPrefix ? unit : 0;
    const VSize zero = withTrailingZero ? unit : 0;
    if (buffer == nullptr || bufferBytes < prefix + zero) return 0;

    uint8_t* text = static_cast<uint8_t*>(buffer) + prefix;
    VIndex consumed = 0;
    VSize produced = 0;
    VTextConverters::Get()->ConvertFromVString(*this, consumed, text, bufferBytes - prefix - zero, produced, charSet);
    if (withLengthPrefix) {
        // A prefix counts 16-bit units for native UTF-16, bytes otherwise; a text it cannot count is dropped.
        if (produced >= (wide ? VSize(0x20000) : VSize(256))) produced = 0;
        if (wide) {
            uint16_t units = uint16_t(produced / 2);
            std::memcpy(buffer, &units, 2);
        } else {
            *static_cast<uint8_t*>(buffer) = uint8_t(produced);
        }
    }
    if (withTrailingZero) std::memset(text + produced, 0, zero);
    return produced;
}

bool VString::ToBuffer(VMemoryBuffer<>& outBuffer, CharSet charSet) const {
    VFromUnicodeConverter* converter = VTextConverters::Get()->RetainFromUnicodeConverter(charSet);
    VIndex consumed = 0;
    VSize size = 0;
    bool ok = converter->IsValid() && converter->Convert(fString, fLength, consumed, nullptr, 0, size);
    if (ok) ok = outBuffer.SetSize(size);
    if (ok && size > 0) {
        VSize written = 0;
        ok = converter->Convert(fString, fLength, consumed, outBuffer.GetDataPtr(), size, written);
        outBuffer.SetDataSize(written);
    }
    converter->Release();
    return ok;
}

// ---------------------------------------------------------------------------------------------
// C texts

void VString::FromCString(const char* text) {
    VSize bytes = text != nullptr ? std::strlen(text) : 0;
    if (!IsASCII(text, bytes)) {
        FromBlock(text, bytes, VTC_UTF_8);
        return;
    }
    if (bytes > VSize(kMaxStringLength)) {
        _ThrowError(VE_STRING_TOO_LONG);
        return;
    }
    if (!_PrepareWrite(int64_t(bytes), false)) return;
    for (VSize i = 0; i < bytes; ++i) fString[i] = UniChar(uint8_t(text[i]));
    Validate(VIndex(bytes));
}

VString& VString::AppendCString(const char* text) {
    VSize bytes = text != nullptr ? std::strlen(text) : 0;
    if (!IsASCII(text, bytes)) {
        VTextConverters::Get()->GetStdLibToUnicodeConverter()->ConvertString(text, bytes, nullptr, *this);
        return *this;
    }
    if (bytes > VSize(kMaxStringLength - fLength)) {
        _ThrowError(VE_STRING_TOO_LONG);
        return *this;
    }
    if (!_PrepareWrite(int64_t(fLength) + int64_t(bytes), true)) return *this;
    for (VSize i = 0; i < bytes; ++i) fString[fLength + VIndex(i)] = UniChar(uint8_t(text[i]));
    Validate(fLength + VIndex(bytes));
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Four-character codes

void VString::FromOsType(OsType code) {
    uint8_t bytes[4];
    OsTypeBytes(code, bytes);
    FromBlock(bytes, 4, VTC_UTF_8);
}

VString& VString::AppendOsType(OsType code) {
    uint8_t bytes[4];
    OsTypeBytes(code, bytes);
    return AppendBlock(bytes, 4, VTC_UTF_8);
}

OsType VString::GetOsType() const {
    uint8_t bytes[4] = {' ', ' ', ' ', ' '};
    VIndex consumed = 0;
    VSize produced = 0;
    VTextConverters::Get()->ConvertFromVString(*this, consumed, bytes, 4, produced, VTC_UTF_8);
    return (OsType(bytes[0]) << 24) | (OsType(bytes[1]) << 16) | (OsType(bytes[2]) << 8) | OsType(bytes[3]);
}

// ---------------------------------------------------------------------------------------------
// JSON

VError VString::GetJSONString(VString& outJson, uint32_t options) const {
    if (&outJson == this) {
        VString copy(*this);
        return copy.GetJSONString(outJson, options);
    }
    if ((options & kJSONVerbatim) != 0 && (options & kJSONQuote) == 0) {
        outJson.FromString(*this);
        return VE_OK;
    }
    // The output's own buffer is reused when it is not shared.
    if (!outJson._PrepareWrite(0, false)) return VE_STRING_TOO_LONG;
    outJson.fLength = 0;
    outJson.fString[0] = 0;
    return AppendJSONStringForm(*this, outJson, options);
}

VError AppendJSONStringForm(const VString& inText, VString& ioJson, uint32_t inOptions) {
    if (&ioJson == &inText) {
        VString copy(inText);
        return AppendJSONStringForm(copy, ioJson, inOptions);
    }
    const bool quote = (inOptions & kJSONQuote) != 0;
    const VIndex length = inText.GetLength();
    const UniChar* text = inText.GetCPointer();
    const VIndex start = ioJson.GetLength();
    if ((inOptions & kJSONVerbatim) != 0) {
        if (int64_t(start) + int64_t(length) + 2 > VString::kMaxLength) {
            _ThrowError(VE_STRING_TOO_LONG);
            return VE_STRING_TOO_LONG;
        }
        UniChar* out = ioJson.GetCPointerForWrite(start + length + 2);
        if (out == nullptr) return VE_STRING_TOO_LONG;
        out += start;
        VIndex n = 0;
        if (quote) out[n++] = '"';
        if (length > 0) std::memcpy(out + n, text, sizeof(UniChar) * size_t(length));
        n += length;
        if (quote) out[n++] = '"';
        ioJson.Validate(start + n);
        return VE_OK;
    }
    if (length > kMaxJSONSourceLength || int64_t(start) + int64_t(length) * 6 + 4 > VString::kMaxLength) {
        _ThrowError(VE_STRING_TOO_LONG);
        return VE_STRING_TOO_LONG;
    }
    UniChar* out = ioJson.GetCPointerForWrite(start + length * 6 + 4);
    if (out == nullptr) return VE_STRING_TOO_LONG;
    out += start;

    static const char kHex[] = "0123456789ABCDEF";
    const bool escapeMarkup = (inOptions & kJSONEscapeAmpersandApostrophe) != 0;
    VIndex n = 0;
    if (quote) out[n++] = '"';
    for (VIndex i = 0; i < length; ++i) {
        UniChar c = text[i];
        UniChar escape = 0;
        switch (c) {
            case 0x08: escape = 'b'; break;
            case 0x09: escape = 't'; break;
            case 0x0A: escape = 'n'; break;
            case 0x0C: escape = 'f'; break;
            case 0x0D: escape = 'r'; break;
            case '"': escape = '"'; break;
            case '\\': escape = '\\'; break;
            default: break;
        }
        if (escape != 0) {
            out[n++] = '\\';
            out[n++] = escape;
        } else if (c < 0x20 || c == 0x7F || (escapeMarkup && (c == '&' || c == '\''))) {
            out[n++] = '\\';
            out[n++] = 'u';
            out[n++] = '0';
            out[n++] = '0';
            out[n++] = UniChar(kHex[c >> 4]);
            out[n++] = UniChar(kHex[c & 0x0F]);
        } else {
            out[n++] = c;
        }
    }
    if (quote) out[n++] = '"';
    ioJson.Validate(start + n);
    return VE_OK;
}

VError VString::FromJSONString(const VString& json, uint32_t options) {
    if ((options & kJSONVerbatim) != 0) {
        FromString(json);
        return VE_OK;
    }
    // The source may be this string or share its buffer: read from a reference of our own.
    const VString source(json);
    const VIndex length = source.GetLength();
    const UniChar* in = source.GetCPointer();
    if (!_PrepareWrite(length, false)) return VE_STRING_TOO_LONG;
    UniChar* out = fString;
    VIndex n = 0;
    for (VIndex i = 0; i < length; ++i) {
        UniChar c = in[i];
        if (c != '\\') {
            out[n++] = c;
            continue;
        }
        if (++i == length) break;  // a backslash ending the text is dropped
        c = in[i];
        switch (c) {
            case 'b': out[n++] = 0x08; break;
            case 'f': out[n++] = 0x0C; break;
            case 'n': out[n++] = 0x0A; break;
            case 'r': out[n++] = 0x0D; break;
            case 't': out[n++] = 0x09; break;
            case 'u': {
                if (length - i - 1 < 4) {
                    // Too short to be an escape: the letter and what follows stay as they are.
                    out[n++] = 'u';
                    break;
                }
                uint32_t value = 0;
                for (int k = 1; k <= 4; ++k) {
                    int digit = HexDigitValue(in[i + k]);
                    if (digit >= 0)
                        value = (value << 4) | uint32_t(digit);
                    else if (k == 1)
                        value = 0;  // a stray unit counts as 0 in the first place, and is skipped after
                }
                out[n++] = UniChar(value);
                i += 4;
                break;
            }
            default: out[n++] = c; break;
        }
    }
    Validate(n);
    return VE_OK;
}

VError VString::FromJSONValue(const VJSONValue& json) {
    if (json.IsNull()) {
        SetNull(true);
        return VE_OK;
    }
    json.GetString(*this);
    return VE_OK;
}

VError VString::GetJSONValue(VJSONValue& outJson, uint32_t) const {
    if (IsNull())
        outJson.SetNull();
    else
        outJson.SetString(*this);
    return VE_OK;
}

void VString::GetCleanJSName(VString& outName) const {
    if (&outName == this) {
        VString copy(*this);
        copy.GetCleanJSName(outName);
        return;
    }
    outName.Clear();
    if (fLength == 0 || !outName._PrepareWrite(int64_t(fLength) + 1, false)) return;
    UniChar* out = outName.fString;
    VIndex n = 0;
    if (fString[0] >= '0' && fString[0] <= '9') out[n++] = '_';
    for (VIndex i = 0; i < fLength; ++i) {
        UniChar c = fString[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '_')
            out[n++] = c;
    }
    outName.Validate(n);
}

// ---------------------------------------------------------------------------------------------
// Base64

bool VString::EncodeBase64(const void* data, VSize byteCount, bool urlSafe) {
    VMemoryBuffer<> encoded;
    if (!Base64Coder::_Encode(data, byteCount, encoded, 0, urlSafe)) return false;
    VSize size = encoded.GetDataSize();
    if (size > VSize(kMaxStringLength)) {
        _ThrowError(VE_STRING_TOO_LONG);
        return false;
    }
    if (!_PrepareWrite(int64_t(size), false)) return false;
    const char* chars = static_cast<const char*>(encoded.GetDataPtr());
    for (VSize i = 0; i < size; ++i) fString[i] = UniChar(uint8_t(chars[i]));
    Validate(VIndex(size));
    return true;
}

bool VString::EncodeBase64(CharSet charSet, bool urlSafe) {
    if (IsNull() || IsEmpty()) return true;
    StStringConverter<char> bytes(charSet, eCRM_NONE);
    bytes.ConvertString(*this);
    // A text that cannot be converted is kept rather than replaced by nothing.
    if (!bytes.IsOK()) return false;
    return EncodeBase64(bytes.GetData(), bytes.GetSize(), urlSafe);
}

bool VString::DecodeBase64(VMemoryBuffer<>& outBuffer, bool urlSafe) const {
    if (fLength == 0) {
        outBuffer.SetSize(0);
        return true;
    }
    uint8_t* bytes = static_cast<uint8_t*>(VMemory::NewPtr(size_t(fLength), kMemTagMemoryBuffer));
    if (bytes == nullptr) {
        _ThrowError(VE_MEMORY_FULL);
        return false;
    }
    for (VIndex i = 0; i < fLength; ++i) {
        if (fString[i] >= 0x80) {
            VMemory::DisposePtr(bytes);
            _ThrowError(VE_STREAM_TEXT_CONVERSION_FAILURE);
            return false;
        }
        bytes[i] = uint8_t(fString[i]);
    }
    bool ok = Base64Coder::Decode(bytes, VSize(fLength), outBuffer, urlSafe, false);
    VMemory::DisposePtr(bytes);
    return ok;
}

bool VString::DecodeBase64(CharSet charSet, bool urlSafe) {
    if (IsNull() || IsEmpty()) return true;
    VMemoryBuffer<> decoded;
    if (!DecodeBase64(decoded, urlSafe)) return false;
    return FromBlock(decoded.GetDataPtr(), decoded.GetDataSize(), charSet);
}

// ---------------------------------------------------------------------------------------------
// Line endings

ECarriageReturnMode VString::GetCarriageReturnMode(ECarriageReturnMode defaultMode) const {
    for (VIndex i = 0; i < fLength; ++i) {
        if (fString[i] == '\n') return eCRM_LF;
        if (fString[i] == '\r') return (i + 1 < fLength && fString[i + 1] == '\n') ? eCRM_CRLF : eCRM_CR;
    }
    return defaultMode;
}

void VString::ConvertCarriageReturns(ECarriageReturnMode mode) {
    if (mode != eCRM_CRLF && mode != eCRM_CR && mode != eCRM_LF) return;
    if (!_PrepareWrite(fLength, true)) return;
    // The whole text is converted, zero units included.
    if (mode == eCRM_CRLF) {
        int64_t grown = fLength;
        for (VIndex i = 0; i < fLength; ++i) {
            UniChar c = fString[i];
            if (c == '\r' && !(i + 1 < fLength && fString[i + 1] == '\n')) ++grown;
            if (c == '\n' && !(i > 0 && fString[i - 1] == '\r')) ++grown;
        }
        if (grown == fLength) return;
        if (grown > kMaxStringLength) {
            _ThrowError(VE_STRING_TOO_LONG);
            return;
        }
        if (!_PrepareWrite(grown, true)) return;
        // Backwards, so the text moves right in place.
        VIndex w = VIndex(grown);
        for (VIndex r = fLength - 1; r >= 0; --r) {
            UniChar c = fString[r];
            bool loneCR = c == '\r' && !(r + 1 < fLength && fString[r + 1] == '\n');
            bool loneLF = c == '\n' && !(r > 0 && fString[r - 1] == '\r');
            if (loneCR) {
                fString[--w] = '\n';
                fString[--w] = '\r';
            } else if (loneLF) {
                fString[--w] = '\n';
                fString[--w] = '\r';
            } else {
                fString[--w] = c;
            }
        }
        fLength = VIndex(grown);
    } else {
        const UniChar target = mode == eCRM_LF ? UniChar('\n') : UniChar('\r');
        VIndex w = 0;
        for (VIndex r = 0; r < fLength; ++r) {
            UniChar c = fString[r];
            if (c == '\r' && r + 1 < fLength && fString[r + 1] == '\n') {
                fString[w++] = target;
                ++r;
            } else if (c == '\r' || c == '\n') {
                fString[w++] = target;
            } else {
                fString[w++] = c;
            }
        }
        fLength = w;
    }
    fString[fLength] = 0;
}

// ---------------------------------------------------------------------------------------------
// Debugging

CharSet VString::DebugDump(char* buffer, int& ioSize) const {
    int64_t bytes = std::min<int64_t>(int64_t(ioSize) - 2, int64_t(fLength) * 2);
    if (bytes < 0) bytes = 0;
    if (bytes > 0) std::memcpy(buffer, fString, size_t(bytes));
    ioSize = int(bytes);
    return VTC_UTF_16;
}

// ---------------------------------------------------------------------------------------------
// Scoped converters

StStringConverterBase::StStringConverterBase(CharSet charSet, ECarriageReturnMode mode)
    : fData(fInline),
      fSize(0),
      fMode(mode),
      fOK(false),
      fCapacity(kInlineBytes),
      fAllocated(nullptr),
      fConverter(VTextConverters::Get()->RetainFromUnicodeConverter(charSet)) {}

StStringConverterBase::~StStringConverterBase() {
    VMemory::DisposePtr(fAllocated);
    fConverter->Release();
}

void StStringConverterBase::_ConvertString(const UniChar* text, VIndex length, VSize zeroBytes) {
    fSize = 0;
    VIndex consumed = 0;
    VSize produced = 0;
    VSize room = fCapacity > zeroBytes ? fCapacity - zeroBytes : 0;
    fOK = fConverter->Convert(text, length, consumed, fData, room, produced);
    if (fOK && consumed >= length) {
        fSize = produced;
    } else if (fOK) {
        // Too long for the current area: convert the whole text again into a block of our own.
        void* block = fAllocated;
        VSize bytes = 0;
        fOK = fConverter->ConvertRealloc(text, length, block, bytes, zeroBytes);
        fAllocated = block;
        if (fOK) {
            fData = fAllocated;
            fCapacity = bytes + zeroBytes;
            fSize = bytes;
        } else {
            fData = fInline;  // the block may have moved or shrunk
            fCapacity = kInlineBytes;
        }
    }
    if (fData != nullptr) std::memset(static_cast<uint8_t*>(fData) + fSize, 0, zeroBytes);
}

void StStringConverterBase::_ConvertText(const VString& text, VSize zeroBytes) {
    if (fMode == eCRM_NONE) {
        _ConvertString(text.GetCPointer(), text.GetLength(), zeroBytes);
        return;
    }
    VString copy(text);
    copy.ConvertCarriageReturns(fMode);
    _ConvertString(copy.GetCPointer(), copy.GetLength(), zeroBytes);
}

}  // namespace nuxo
