// Blob bytes and indexed characters. Legacy-mode reads and writes of a Unicode text go through a
// temporary 8-bit handle of at most 32000 characters.
#include "CVIndexedAccess.h"

#include <cstring>

#include "CVAdjustCopy.h"
#include "CVConversions.h"
#include "LegacyText.h"
#include "VUniToMacConverter.h"
#include "ValuesInternal.h"
#include "nuxo/VInlineString.h"
#include "nuxo/VString.h"

namespace {

bool IsLegacyTextKind(uint8_t kind) {
    return kind == typkind_alpha || kind == typkind_legacyText || kind == typkind_string;
}

// The 8-bit characters of an alpha, legacy text or fixed string, writable in place.
uint8_t* LegacyCharacters(champvar* value, int32_t& length) {
    switch (value->kind) {
        case typkind_alpha:
            length = value->u.alpha[0];
            return value->u.alpha + 1;
        case typkind_string:
            length = value->u.string.text[0];
            return value->u.string.text + 1;
        default: {
            Handle h = value->u.text.handle;
            length = h == nullptr ? 0 : value->u.text.GetLength();
            return h == nullptr ? nullptr : reinterpret_cast<uint8_t*>(*h);
        }
    }
}

void MakeOneUnitText(UniChar unit, champvar* out) {
    nuxo::VString text;
    text.AppendUniChar(unit);
    VStringToCV(text, out);
}

// A one-character alpha of the byte at the position, or an empty alpha and -7 outside the text or
// on a zero byte.
int32_t ReadLegacyCharacter(const uint8_t* bytes, int32_t length, int32_t position, champvar* out) {
    out->kind = typkind_alpha;
    out->u.alpha[0] = 0;
    if (position < 1 || position > length || bytes[position - 1] == 0) return eDS_BadIndex;
    out->u.alpha[0] = 1;
    out->u.alpha[1] = bytes[position - 1];
    return eDS_OK;
}

// The first 8-bit character of a text-like value; 0 when it has none.
uint8_t FirstLegacyCharacter(const champvar* character) {
    uint8_t buffer[16];
    if (!CVToMacPString(character, buffer, 16, true) || buffer[0] == 0) return 0;
    return buffer[1];
}

// Lets the text record take the string's buffer in place of its own.
int32_t TakeBuffer(champvar* value, const nuxo::VString& text) {
    int32_t length = 0;
    int32_t capacity = 0;
    UniChar* buffer = text.RetainBuffer(&length, &capacity);
    if (buffer == nullptr && length > 0) return eDS_Memory;
    VInlineStringRecord record = value->u.unitext;
    ReleaseInlineStringBuffer(record);
    record.buffer = buffer;
    record.length = buffer == nullptr ? 0 : length;
    record.capacity = uint32_t(capacity);
    value->u.unitext = record;
    return eDS_OK;
}

}  // namespace

int32_t GetByteInBlob(const champvar* blob, int32_t position, champvar* outValue) {
    if (blob->kind != typkind_blob) {
        outValue->kind = typkind_undefined;
        return eDS_BadKind;
    }
    Handle h = blob->u.blob.handle;
    outValue->kind = typkind_longint;
    outValue->u.longint = 0;
    if (position < 0 || position >= GetHandleSize(h)) return eDS_BadIndex;
    outValue->u.longint = reinterpret_cast<const uint8_t*>(*h)[position];
    return eDS_OK;
}

int32_t SetByteInBlob(champvar* blob, int32_t position, const champvar* value) {
    if (blob->kind != typkind_blob) return eDS_BadKind;
    int64_t number;
    switch (value->kind) {
        case typkind_real: number = Num2Longint(value->u.real); break;
        case typkind_int: number = value->u.integer; break;
        case typkind_longint: number = value->u.longint; break;
        case typkind_hour: number = value->u.hour; break;
        case typkind_long8: number = value->u.long8; break;
        default: return eDS_BadKind;
    }
    Handle h = blob->u.blob.handle;
    if (position < 0 || position >= GetHandleSize(h)) return eDS_BadIndex;
    reinterpret_cast<uint8_t*>(*h)[position] = uint8_t(uint64_t(number));
    return eDS_OK;
}

int32_t SetBlobSize(champvar* blob, int32_t size, bool fill, uint8_t fillByte) {
    if (blob->kind != typkind_blob) return eDS_BadKind;
    if (size < 0) return eDS_Negative;
    Handle h = blob->u.blob.handle;
    if (h != nullptr) {
        if (fill) set2hsize(h, size, fillByte);
        else set2hsize(h, size);
        if (erreure != 0) return eDS_Memory;
    } else if (size > 0) {
        h = fill ? nouvhandle(size, fillByte) : nouvhandle(size);
        if (h == nullptr) {
            blob->u.blob.size = 0;
            return eDS_Memory;
        }
        blob->u.blob.handle = h;
    }
    blob->u.blob.size = size;
    return eDS_OK;
}

int32_t GetCVCharLength(const champvar* value, int32_t* outLength, bool unicode) {
    *outLength = 0;
    uint8_t kind = value->kind;
    if (IsLegacyTextKind(kind)) {
        if (unicode) {
            nuxo::VString text;
            if (!CVToString(value, text)) return eDS_Memory;
            *outLength = text.GetLength();
        } else {
            LegacyCharacters(const_cast<champvar*>(value), *outLength);
        }
        return eDS_OK;
    }
    if (kind != typkind_text) return eDS_BadKind;
    VInlineStringRecord record = value->u.unitext;
    if (unicode) {
        *outLength = record.buffer == nullptr ? 0 : record.length;
        return eDS_OK;
    }
    Handle h = nullptr;
    int16_t code = VStringToZqTextHandle(ToInlineString(record), &h);
    if (code != 0) return code;
    *outLength = GetHandleSize(h);
    effhandle(h);
    return eDS_OK;
}

int32_t GetCVIndexedChar(const champvar* value, int32_t position, champvar* outCharacter, bool unicode) {
    outCharacter->kind = typkind_undefined;
    uint8_t kind = value->kind;
    if (!IsLegacyTextKind(kind) && kind != typkind_text) return eDS_BadKind;
    if (unicode) {
        nuxo::VString text;
        if (!CVToString(value, text)) return eDS_Memory;
        if (position < 1 || position > text.GetLength()) return eDS_BadIndex;
        MakeOneUnitText(text.GetCPointer()[position - 1], outCharacter);
        return eDS_OK;
    }
    if (kind != typkind_text) {
        int32_t length = 0;
        const uint8_t* bytes = LegacyCharacters(const_cast<champvar*>(value), length);
        return ReadLegacyCharacter(bytes, length, position, outCharacter);
    }
    Handle h = nullptr;
    int16_t code = VStringToZqTextHandle(ToInlineString(value->u.unitext), &h);
    if (code != 0) return code;
    code = int16_t(ReadLegacyCharacter(reinterpret_cast<const uint8_t*>(HandleData(h)), GetHandleSize(h), position,
                                       outCharacter));
    effhandle(h);
    return code;
}

int32_t SetCVIndexedChar(champvar* value, int32_t position, const champvar* character, bool unicode) {
    uint8_t kind = value->kind;
    if (!IsLegacyTextKind(kind) && kind != typkind_text) return eDS_BadKind;
    if (unicode) {
        nuxo::VString text;
        if (!CVToString(value, text)) return eDS_Memory;
        if (position < 1 || position > text.GetLength()) return eDS_BadIndex;
        nuxo::VString replacement;
        if (!CVToString(character, replacement) || replacement.GetLength() == 0) return eDS_EmptyChar;
        // The string shares the value's buffer: the change copies it first.
        if (!text.SetUniChar(position, replacement.GetCPointer()[0])) return eDS_Memory;
        if (kind == typkind_text) return TakeBuffer(value, text);
        champvar changed;
        VStringToCV(text, &changed);
        bool stored = copycv_adjustetype(&changed, value, false, true);
        effcv(&changed);
        return stored ? eDS_OK : eDS_Memory;
    }
    uint8_t byte = FirstLegacyCharacter(character);
    if (byte == 0) return eDS_EmptyChar;
    if (kind != typkind_text) {
        int32_t length = 0;
        uint8_t* bytes = LegacyCharacters(value, length);
        if (position < 1 || position > length) return eDS_BadIndex;
        bytes[position - 1] = byte;
        return eDS_OK;
    }
    Handle h = nullptr;
    int16_t code = VStringToZqTextHandle(ToInlineString(value->u.unitext), &h);
    if (code != 0) return code;
    int32_t length = GetHandleSize(h);
    int32_t result = eDS_BadIndex;
    if (position >= 1 && position <= length) {
        (*h)[position - 1] = char(byte);
        nuxo::VString text;
        result = MacStringToVString(*h, length, text) ? TakeBuffer(value, text) : int32_t(eDS_Memory);
    }
    effhandle(h);
    return result;
}
