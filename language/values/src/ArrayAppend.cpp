// Appending to arrays. Each member checks the array's kind, makes room for one more element by
// the growth rule (the block is resized only when count + 1 elements besides element 0 no longer
// fit), writes the element and only then raises the count, so a failure leaves the array as it was.
#include "ArrayAppend.h"

#include <cstring>

#include "CVConversions.h"
#include "LegacyText.h"
#include "VUniToMacConverter.h"
#include "VZqPointer.h"
#include "ValuesInternal.h"
#include "ZqArrays.h"
#include "nuxo/VInlineString.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VPicture.h"
#include "nuxo/VString.h"

namespace {

// Writes element count + 1 through write(element bytes, index) and appends it when write answers 0.
// The bytes are null for boolean arrays.
template <class Write>
int32_t Append(champvar* array, Write&& write) {
    int32_t count = array->u.array.count;
    int32_t code = ReserveArrayRecord(AsArrayRecord(array), int64_t(count) + 1, false);
    if (code != eDS_OK) return code;
    int32_t index = count + 1;
    code = write(GetArrayElementPtr(array, index), index);
    if (code == eDS_OK) array->u.array.count = index;
    return code;
}

template <class T>
int32_t AppendNumber(champvar* array, T value) {
    return Append(array, [value](uint8_t* p, int32_t) {
        StoreAt<T>(p, value);
        return int32_t(eDS_OK);
    });
}

int32_t AppendBit(champvar* array, bool on) {
    return Append(array, [array, on](uint8_t*, int32_t index) {
        SetBit(reinterpret_cast<uint8_t*>(*array->u.array.block), index, on);
        return int32_t(eDS_OK);
    });
}

bool HasBlock(const champvar* array) { return IsArrayKind(array->kind) && array->u.array.block != nullptr; }

// A string array's slot: a text shorter than the slot is stored whole, a longer one is cut to
// slot - 1 bytes without ending inside a double-byte character.
int32_t AppendToStringArray(champvar* array, const void* characters, int32_t length) {
    int32_t slot = GetArrayElementSize(array);
    if (characters == nullptr || length < 0) length = 0;
    // The cut looks at the characters after it, to know whether it falls inside one.
    uint8_t pascal[256];
    int32_t held = length < 255 ? length : 255;
    pascal[0] = uint8_t(held);
    if (held > 0) std::memcpy(pascal + 1, characters, size_t(held));
    if (length >= slot) _truncate(pascal, slot - 1);
    return Append(array, [&pascal](uint8_t* p, int32_t) {
        std::memcpy(p, pascal, size_t(pascal[0]) + 1);
        return int32_t(eDS_OK);
    });
}

// A legacy text element that takes the handle over (null: an empty text); the handle is freed when
// the element cannot be appended.
int32_t AppendLegacyTextHandle(champvar* array, Handle handle) {
    int32_t code = Append(array, [handle](uint8_t* p, int32_t) {
        ccrecord record{0, nullptr};
        ccrecord_FromHandle(handle, &record);
        std::memcpy(p, &record, sizeof record);
        return int32_t(eDS_OK);
    });
    if (code != eDS_OK) effhandle(handle);
    return code;
}

// A text element sharing the buffer (one more reference taken once the element is in place).
int32_t AppendInlineText(champvar* array, const VInlineStringRecord& text) {
    return Append(array, [&text](uint8_t* p, int32_t) {
        VInlineStringRecord element{text.length, text.buffer, text.capacity, NextInlineStringTag()};
        if (element.buffer == nullptr) element.length = 0;
        RetainInlineStringBuffer(element);
        std::memcpy(p, &element, sizeof element);
        return int32_t(eDS_OK);
    });
}

int32_t AppendLegacyPointer(champvar* array, const pointeurrec& record) {
    return Append(array, [&record](uint8_t* p, int32_t) {
        std::memcpy(p, &record, sizeof record);
        return int32_t(eDS_OK);
    });
}

// Takes over one reference on the pointer (may be null); released when it cannot be appended.
int32_t AppendPointerReference(champvar* array, VZqPointer* pointer) {
    int32_t code = Append(array, [pointer](uint8_t* p, int32_t) {
        StoreAt<VZqPointer*>(p, pointer);
        return int32_t(eDS_OK);
    });
    if (code != eDS_OK && pointer != nullptr) pointer->Release();
    return code;
}

}  // namespace

int32_t AddBoolToArray(champvar* array, bool value) {
    if (!HasBlock(array)) return eDS_BadKind;
    switch (array->kind) {
        case typkind_arrayReal: return AppendNumber<double>(array, value ? 1.0 : 0.0);
        case typkind_arrayInteger: return AppendNumber<int16_t>(array, value ? 1 : 0);
        case typkind_arrayLongint: return AppendNumber<int32_t>(array, value ? 1 : 0);
        case typkind_arrayBoolean: return AppendBit(array, value);
        default: return eDS_BadKind;
    }
}

int32_t AddShortToArray(champvar* array, int16_t value) {
    if (!HasBlock(array)) return eDS_BadKind;
    switch (array->kind) {
        case typkind_arrayReal: return AppendNumber<double>(array, value);
        case typkind_arrayInteger: return AppendNumber<int16_t>(array, value);
        case typkind_arrayLongint: return AppendNumber<int32_t>(array, value);
        case typkind_arrayBoolean: return AppendBit(array, value != 0);
        default: return eDS_BadKind;
    }
}

int32_t AddLongToArray(champvar* array, int32_t value) {
    if (!HasBlock(array)) return eDS_BadKind;
    switch (array->kind) {
        case typkind_arrayReal: return AppendNumber<double>(array, value);
        case typkind_arrayInteger: return AppendNumber<int16_t>(array, Low16(value));
        case typkind_arrayLongint:
        case typkind_arrayTime: return AppendNumber<int32_t>(array, value);
        case typkind_arrayBoolean: return AppendBit(array, value != 0);
        default: return eDS_BadKind;
    }
}

int32_t AddRealToArray(champvar* array, double value) {
    if (!HasBlock(array)) return eDS_BadKind;
    switch (array->kind) {
        case typkind_arrayReal: return AppendNumber<double>(array, value);
        case typkind_arrayInteger: return AppendNumber<int16_t>(array, Low16(Num2Longint(value)));
        case typkind_arrayLongint:
        case typkind_arrayTime: return AppendNumber<int32_t>(array, Num2Longint(value));
        case typkind_arrayBoolean: return AppendBit(array, Num2Longint(value) != 0);
        default: return eDS_BadKind;
    }
}

int32_t AddLong8ToArray(champvar* array, int64_t value) {
    if (!HasBlock(array)) return eDS_BadKind;
    switch (array->kind) {
        case typkind_arrayReal: return AppendNumber<double>(array, double(value));
        case typkind_arrayInteger: return AppendNumber<int16_t>(array, Low16(value));
        case typkind_arrayLongint: return AppendNumber<int32_t>(array, Low32(value));
        case typkind_arrayLong8: return AppendNumber<int64_t>(array, value);
        case typkind_arrayBoolean: return AppendBit(array, value != 0);
        default: return eDS_BadKind;
    }
}

int32_t AddTimeToArray(champvar* array, int32_t seconds) {
    if (!HasBlock(array)) return eDS_BadKind;
    if (array->kind != typkind_arrayLongint && array->kind != typkind_arrayTime) return eDS_BadKind;
    return AppendNumber<int32_t>(array, seconds);
}

int32_t AddDateToArray(champvar* array, const datum& date) {
    if (!HasBlock(array) || array->kind != typkind_arrayDate) return eDS_BadKind;
    datum copy = date;
    return Append(array, [&copy](uint8_t* p, int32_t) {
        std::memcpy(p, &copy, sizeof copy);
        return int32_t(eDS_OK);
    });
}

int32_t AddStringToArray(champvar* array, const nuxo::VString& text) {
    if (!HasBlock(array)) return eDS_BadKind;
    switch (array->kind) {
        case typkind_arrayLegacyText: {
            Handle handle = nullptr;
            int16_t code = VStringToZqTextHandle(text, &handle);
            if (code != 0) return code;
            return AppendLegacyTextHandle(array, handle);
        }
        case typkind_arrayString: {
            uint8_t pascal[256];
            VStringToMacPString(text, pascal, 256);
            return AppendToStringArray(array, pascal + 1, pascal[0]);
        }
        case typkind_arrayText: {
            int32_t length = 0;
            int32_t capacity = 0;
            UniChar* buffer = text.RetainBuffer(&length, &capacity);
            if (buffer == nullptr && length > 0) return eDS_Memory;
            VInlineStringRecord shared{length, buffer, uint32_t(capacity), 0};
            int32_t code = AppendInlineText(array, shared);
            ReleaseInlineStringBuffer(shared);
            return code;
        }
        default: return eDS_BadKind;
    }
}

int32_t AddMacPStringToArray(champvar* array, const uint8_t* pascal) {
    return AddMacStringToArray(array, pascal == nullptr ? nullptr : pascal + 1, pascal == nullptr ? 0 : pascal[0]);
}

int32_t AddMacStringToArray(champvar* array, const void* characters, int32_t length) {
    if (!HasBlock(array)) return eDS_BadKind;
    if (characters == nullptr || length < 0) length = 0;
    switch (array->kind) {
        case typkind_arrayText: {
            nuxo::VString text;
            if (length > 0 && !MacStringToVString(characters, length, text)) return eDS_Memory;
            return AddStringToArray(array, text);
        }
        case typkind_arrayString: return AppendToStringArray(array, characters, length);
        case typkind_arrayLegacyText:
            return Append(array, [characters, length](uint8_t* p, int32_t) {
                ccrecord record{0, nullptr};
                // Characters that cannot get a handle of their own leave an empty text.
                if (!record.Assign(characters, length)) record = ccrecord{0, nullptr};
                std::memcpy(p, &record, sizeof record);
                return int32_t(eDS_OK);
            });
        default: return eDS_BadKind;
    }
}

int32_t AddObjectToArray(champvar* array, nuxo::VJSONObject* object) {
    if (!HasBlock(array) || array->kind != typkind_arrayObject) return eDS_BadKind;
    return Append(array, [object](uint8_t* p, int32_t) {
        if (object != nullptr) object->Retain();
        StoreAt<nuxo::VJSONObject*>(p, object);
        return int32_t(eDS_OK);
    });
}

int32_t AddPictToArray(champvar* array, const nuxo::VPicture& picture) {
    if (!HasBlock(array) || array->kind != typkind_arrayPicture) return eDS_BadKind;
    return Append(array, [&picture](uint8_t* p, int32_t) {
        StoreAt<nuxo::VPicture*>(p, new nuxo::VPicture(picture));
        return int32_t(eDS_OK);
    });
}

int32_t AddBlobToArray(champvar* array, Handle bytes) {
    if (!HasBlock(array)) return eDS_BadKind;
    switch (array->kind) {
        case typkind_arrayPicture: {
            nuxo::VPicture picture;
            if (bytes != nullptr) picture.FromBytes(*bytes, nuxo::VSize(GetHandleSize(bytes)));
            return AddPictToArray(array, picture);
        }
        case typkind_arrayBlob:
            return Append(array, [bytes](uint8_t* p, int32_t) {
                Handle copy = nullptr;
                if (handletohandle(bytes, &copy) != 0) return int32_t(eDS_Memory);
                blobrecord record{GetHandleSize(copy), copy};
                std::memcpy(p, &record, sizeof record);
                return int32_t(eDS_OK);
            });
        default: return eDS_BadKind;
    }
}

int32_t AddPointerToArray(champvar* array, VZqPointer* pointer) {
    if (!HasBlock(array)) return eDS_BadKind;
    switch (array->kind) {
        case typkind_arrayLegacyPointer: {
            pointeurrec record;
            std::memset(&record, 0, sizeof record);
            if (pointer != nullptr) pointer->GetLegacyPointer(record);
            return AppendLegacyPointer(array, record);
        }
        case typkind_arrayPointer:
            if (pointer != nullptr) pointer->Retain();
            return AppendPointerReference(array, pointer);
        default: return eDS_BadKind;
    }
}

int32_t AddPointerToArray(champvar* array, const pointeurrec& record) {
    if (!HasBlock(array)) return eDS_BadKind;
    switch (array->kind) {
        case typkind_arrayLegacyPointer: return AppendLegacyPointer(array, record);
        case typkind_arrayPointer: return AppendPointerReference(array, VZqPointer::CreateFromLegacy(record));
        default: return eDS_BadKind;
    }
}

int32_t AddCVToArray(champvar* array, const champvar* value) {
    switch (value->kind) {
        case typkind_alpha: return AddMacPStringToArray(array, value->u.alpha);
        case typkind_string: return AddMacPStringToArray(array, value->u.string.text);
        case typkind_real: return AddRealToArray(array, value->u.real);
        case typkind_int: return AddShortToArray(array, value->u.integer);
        case typkind_longint: return AddLongToArray(array, value->u.longint);
        case typkind_hour: return AddTimeToArray(array, value->u.hour);
        case typkind_long8: return AddLong8ToArray(array, value->u.long8);
        case typkind_bool: return AddBoolToArray(array, value->u.boolean != 0);
        case typkind_legacyText: {
            Handle h = value->u.text.handle;
            if (h == nullptr) return AddMacStringToArray(array, nullptr, 0);
            return AddMacStringToArray(array, *h, value->u.text.GetLength());
        }
        case typkind_date: return AddDateToArray(array, value->u.date);
        case typkind_picture: {
            if (!HasBlock(array) || array->kind != typkind_arrayPicture) return eDS_BadKind;
            nuxo::VPicture temporary;
            temporary.FromVPicture_Retain(value->u.picture, false, false);
            return AddPictToArray(array, temporary);
        }
        case typkind_legacyPointer: return AddPointerToArray(array, LegacyPointerRecord(value->u.legacyPointer));
        case typkind_blob: return AddBlobToArray(array, value->u.blob.handle);
        case typkind_text: {
            if (!HasBlock(array)) return eDS_BadKind;
            VInlineStringRecord text = value->u.unitext;
            switch (array->kind) {
                case typkind_arrayLegacyText: {
                    Handle handle = nullptr;
                    int16_t code = VStringToZqTextHandle(ToInlineString(text), &handle);
                    if (code != 0) return code;
                    return AppendLegacyTextHandle(array, handle);
                }
                case typkind_arrayString: {
                    uint8_t pascal[256];
                    VStringToMacPString(ToInlineString(text), pascal, 256);
                    return AppendToStringArray(array, pascal + 1, pascal[0]);
                }
                case typkind_arrayText: return AppendInlineText(array, text);
                default: return eDS_BadKind;
            }
        }
        case typkind_object: return AddObjectToArray(array, value->u.object);
        case typkind_pointer: return AddPointerToArray(array, value->u.pointer);
        default: return eDS_BadKind;
    }
}
