// Kind-keeping assignments. copycv_adjustetype converts into an initialised destination whose kind
// is fixed and leaves it unchanged on failure; copycv_adjustetype_uninitialized builds a new value
// of a requested kind and leaves undefined on failure; DataSourceSetValue chooses between copying
// in place, adapting, changing the kind and adopting a handed-over value.
#include "CVAdjustCopy.h"

#include <cstring>

#include "CVConversions.h"
#include "LegacyText.h"
#include "VUniToMacConverter.h"
#include "VZqPointer.h"
#include "ValuesInternal.h"
#include "ZqArrays.h"
#include "nuxo/VInlineString.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VPicture.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"

namespace {

bool IsNumberArray(uint8_t k) {
    return k == typkind_arrayReal || k == typkind_arrayInteger || k == typkind_arrayLongint || k == typkind_arrayLong8;
}
bool IsTextArray(uint8_t k) { return k == typkind_arrayLegacyText || k == typkind_arrayString || k == typkind_arrayText; }
bool IsPointerArray(uint8_t k) { return k == typkind_arrayLegacyPointer || k == typkind_arrayPointer; }

// Real, boolean, integer, longint, hour and long8 sources as the numeric destination's kind.
bool AdjustNumber(const champvar* source, champvar* destination, bool acceptBool, bool acceptHour = true) {
    uint8_t s = source->kind;
    // A boolean always goes into a boolean; acceptBool is about numbers.
    if (s == typkind_bool && !acceptBool && destination->kind != typkind_bool) return false;
    if (s == typkind_hour && !acceptHour) return false;
    switch (destination->kind) {
        case typkind_real: {
            double r;
            if (s == typkind_date || !CVToReal(source, &r, acceptBool)) return false;
            destination->u.real = r;
            return true;
        }
        case typkind_int: {
            int16_t w;
            if (s == typkind_hour) w = int16_t(uint16_t(uint32_t(source->u.hour)));
            else if (!CVToWord(source, &w, acceptBool)) return false;
            destination->u.integer = w;
            return true;
        }
        case typkind_longint:
        case typkind_hour: {
            int32_t l;
            if (!CVToLong(source, &l, acceptBool, nullptr)) return false;
            destination->u.longint = l;
            return true;
        }
        case typkind_long8: {
            int64_t l;
            if (s == typkind_hour) l = source->u.hour;
            else if (!CVToLong8(source, &l, acceptBool)) return false;
            destination->u.long8 = l;
            return true;
        }
        case typkind_bool: {
            bool b = false;
            switch (s) {
                case typkind_bool: b = source->u.boolean != 0; break;
                case typkind_real:
                    if (!acceptBool) return false;
                    b = Num2Longint(source->u.real) != 0;
                    break;
                case typkind_int:
                    if (!acceptBool) return false;
                    b = source->u.integer != 0;
                    break;
                case typkind_longint:
                case typkind_hour:
                    if (!acceptBool) return false;
                    b = source->u.longint != 0;
                    break;
                case typkind_long8:
                    if (!acceptBool) return false;
                    b = source->u.long8 != 0;
                    break;
                default: return false;
            }
            destination->u.boolean = b ? 1 : 0;
            return true;
        }
        default: return false;
    }
}

// An array of the source's family copied element by element into the destination's kind.
bool ElementByElement(const champvar* source, champvar* destination) {
    return _CopyAndAdjustTypeArrayElements(source, destination) == eDS_OK;
}

bool AdjustInitialised(const champvar* source, champvar* destination, bool acceptBool, bool allowTruncate) {
    uint8_t s = source->kind;
    uint8_t d = destination->kind;
    switch (d) {
        case typkind_alpha: {
            if (!IsAlphaKind(s)) return false;
            uint8_t buffer[256];
            if (!CVToMacPString(source, buffer, 256, allowTruncate)) return false;
            std::memcpy(destination->u.alpha, buffer, size_t(buffer[0]) + 1);
            return true;
        }
        case typkind_string: {
            if (!IsAlphaKind(s)) return false;
            int16_t width = destination->u.string.width;
            int32_t capacity = width >= 255 || width < 0 ? 256 : width + 1;
            uint8_t buffer[256];
            if (!CVToMacPString(source, buffer, capacity, allowTruncate)) return false;
            std::memcpy(destination->u.string.text, buffer, size_t(buffer[0]) + 1);
            return true;
        }
        case typkind_real:
        case typkind_bool:
        case typkind_int:
        case typkind_longint:
        case typkind_hour:
        case typkind_long8: return AdjustNumber(source, destination, acceptBool);
        case typkind_legacyText: {
            if (s == typkind_legacyText) return copycv(source, destination);
            if (s == typkind_alpha || s == typkind_string) {
                const uint8_t* bytes = nullptr;
                int32_t length = 0;
                LegacyBytes(source, bytes, length);
                Handle h = nullptr;
                if (length > 0) {
                    h = nouvhandle(length);
                    if (h == nullptr) return false;
                    std::memcpy(*h, bytes, size_t(length));
                }
                effcv(destination);
                destination->kind = typkind_legacyText;
                destination->u.text = ccrecord{uint16_t(length), h};
                return true;
            }
            if (s == typkind_text) {
                Handle old = destination->u.text.handle;
                if (old != nullptr) effhandle(old);
                destination->u.text = ccrecord{0, nullptr};
                VInlineStringRecord text = source->u.unitext;
                Handle h = nullptr;
                // A failed conversion leaves the text empty and still succeeds.
                if (text.buffer != nullptr && VStringToZqTextHandle(ToInlineString(text), &h) == 0)
                    ccrecord_FromHandle(h, &destination->u.text);
                return true;
            }
            return false;
        }
        case typkind_text: {
            VInlineStringRecord dt = destination->u.unitext;
            if (s == typkind_text) {
                VInlineStringRecord st = source->u.unitext;
                if (st.buffer != dt.buffer) {
                    RetainInlineStringBuffer(st);
                    ReleaseInlineStringBuffer(dt);
                    dt.buffer = st.buffer;
                    dt.capacity = st.capacity;
                }
                dt.length = st.length;
                destination->u.unitext = dt;
                return true;
            }
            if (s == typkind_alpha || s == typkind_legacyText || s == typkind_string) {
                nuxo::VString text;
                CVToString(source, text);
                int32_t length = 0, capacity = 0;
                UniChar* buffer = text.RetainBuffer(&length, &capacity);
                ReleaseInlineStringBuffer(dt);
                dt.buffer = buffer;
                dt.length = buffer == nullptr ? 0 : length;
                dt.capacity = uint32_t(capacity);
                destination->u.unitext = dt;
                return true;
            }
            return false;
        }
        case typkind_picture:
            if (s == typkind_picture) return copycv(source, destination);
            if (s == typkind_null) {
                delete destination->u.picture;
                destination->u.picture = nullptr;
                return true;
            }
            return false;
        case typkind_object:
        case typkind_collection:
            if (s == d) return copycv(source, destination);
            if (s == typkind_null) {
                if (d == typkind_object) {
                    nuxo::VJSONObject* old = destination->u.object;
                    destination->u.object = nullptr;
                    if (old != nullptr) old->Release();
                } else {
                    nuxo::VJSONArray* old = destination->u.collection;
                    destination->u.collection = nullptr;
                    if (old != nullptr) old->Release();
                }
                return true;
            }
            return false;
        case typkind_pointer: {
            if (s != typkind_pointer && s != typkind_legacyPointer && s != typkind_null) return false;
            VZqPointer* pointer = destination->u.pointer;
            if (s == typkind_null) {
                destination->u.pointer = nullptr;
                if (pointer != nullptr) pointer->Release();
                return true;
            }
            CVToPointer(source, pointer);
            destination->u.pointer = pointer;
            return true;
        }
        case typkind_legacyPointer: {
            if (s == typkind_legacyPointer) return copycv(source, destination);
            if (s != typkind_pointer && s != typkind_null) return false;
            VZqPointer* pointer = s == typkind_pointer ? source->u.pointer : nullptr;
            Handle h = destination->u.legacyPointer;
            if (pointer == nullptr) {
                if (h != nullptr) effhandle(h);
                destination->u.legacyPointer = nullptr;
                return true;
            }
            if (h == nullptr) {
                h = nouvhandle(int32_t(sizeof(pointeurrec)));
                if (h == nullptr) return false;
                destination->u.legacyPointer = h;
            } else if (GetHandleSize(h) < int32_t(sizeof(pointeurrec)) && sethsize(h, int32_t(sizeof(pointeurrec))) != 0) {
                return false;
            }
            pointeurrec record;
            pointer->GetLegacyPointer(record);
            std::memcpy(*h, &record, sizeof record);
            return true;
        }
        default: break;
    }
    if (IsNumberArray(d)) {
        if (s == d) return copycv(source, destination);
        return IsNumberArray(s) && ElementByElement(source, destination);
    }
    if (IsTextArray(d)) {
        if (s == d && SameCVKind(source, destination)) return copycv(source, destination);
        return IsTextArray(s) && ElementByElement(source, destination);
    }
    if (IsPointerArray(d)) {
        if (s == d) return copycv(source, destination);
        return IsPointerArray(s) && ElementByElement(source, destination);
    }
    if (s == d || d == typkind_variant || d == typkind_undefined) return copycv(source, destination);
    return false;
}

}  // namespace

bool copycv_adjustetype(const champvar* source, champvar* destination, bool acceptBool, bool allowTruncate) {
    if (AdjustInitialised(source, destination, acceptBool, allowTruncate)) return true;
    if (source->kind == typkind_undefined && !IsArrayKind(destination->kind)) {
        ClearCV(destination);
        return true;
    }
    return false;
}

namespace {

bool BuildUninitialised(const champvar* source, champvar* destination, uint8_t kind, int16_t width, uint32_t options) {
    uint8_t s = source->kind;
    bool acceptBool = (options & kAdjustBoolAndNumbers) != 0;
    destination->kind = kind;
    switch (kind) {
        case typkind_alpha:
        case typkind_string: {
            int32_t limit = kind == typkind_alpha ? 255 : (width > 255 ? 255 : width);
            if (limit < 0) return false;
            uint8_t* out = kind == typkind_alpha ? destination->u.alpha : destination->u.string.text;
            if (kind == typkind_string) destination->u.string.width = int16_t(limit);
            if (s == typkind_text) {
                VStringToMacPString(ToInlineString(source->u.unitext), out, limit + 1);
                if (out[0] >= limit) _truncate(out, out[0]);
                return true;
            }
            const uint8_t* bytes = nullptr;
            int32_t length = 0;
            if (!LegacyBytes(source, bytes, length)) return false;
            if (length > limit) length = limit;
            if (length > 0) std::memmove(out + 1, bytes, size_t(length));
            out[0] = uint8_t(length);
            return true;
        }
        case typkind_legacyText: {
            destination->u.text = ccrecord{0, nullptr};
            if (s == typkind_alpha || s == typkind_string) {
                const uint8_t* bytes = nullptr;
                int32_t length = 0;
                LegacyBytes(source, bytes, length);
                if (length == 0) return true;
                Handle h = nouvhandle(length);
                if (h == nullptr) return false;
                std::memcpy(*h, bytes, size_t(length));
                destination->u.text = ccrecord{uint16_t(length), h};
                return true;
            }
            if (s == typkind_legacyText) {
                Handle h = source->u.text.handle;
                if (h == nullptr) return true;
                Handle copy = nullptr;
                if (handletohandle(h, &copy) != 0) return false;
                int32_t size = GetHandleSize(copy);
                destination->u.text = ccrecord{size <= kMaxLegacyTextLength ? uint16_t(size) : uint16_t(0xFFFF), copy};
                return true;
            }
            if (s == typkind_text) {
                Handle h = nullptr;
                if (VStringToZqTextHandle(ToInlineString(source->u.unitext), &h) != 0) return false;
                return ccrecord_FromHandle(h, &destination->u.text);
            }
            return false;
        }
        case typkind_text: {
            if (s == typkind_text) {
                VInlineStringRecord text = source->u.unitext;
                RetainInlineStringBuffer(text);
                text.tag = NextInlineStringTag();
                destination->u.unitext = text;
                return true;
            }
            if (s != typkind_alpha && s != typkind_legacyText && s != typkind_string) return false;
            nuxo::VString text;
            CVToString(source, text);
            VStringToCV(text, destination);
            return true;
        }
        case typkind_real:
        case typkind_int:
        case typkind_longint:
        case typkind_long8:
        case typkind_bool:
            std::memset(destination->u.bytes, 0, 8);
            if (kind == typkind_bool && s == typkind_hour) return false;
            return AdjustNumber(source, destination, acceptBool);
        case typkind_hour:
            if (s == typkind_bool) return false;
            destination->u.hour = 0;
            return AdjustNumber(source, destination, false);
        case typkind_date: {
            if (s == typkind_date) {
                destination->u.date = source->u.date;
                return true;
            }
            if (s != typkind_text || (options & (kAdjustTextToLocalDate | kAdjustTextToUTCDate)) == 0) return false;
            nuxo::VTime time;
            nuxo::VString text(ToInlineString(source->u.unitext));
            int16_t y = 0, m = 0, d = 0, h, mi, se, ms;
            if (time.FromJSONString(text) == nuxo::VE_OK && !time.IsNull()) {
                if ((options & kAdjustTextToLocalDate) != 0) time.GetLocalTime(y, m, d, h, mi, se, ms);
                else time.GetUTCTime(y, m, d, h, mi, se, ms);
            }
            destination->u.date = datum{d, m, y};
            return true;
        }
        case typkind_picture:
            destination->u.picture = nullptr;
            if (s == typkind_picture) {
                destination->kind = typkind_undefined;
                return copycv(source, destination);
            }
            if (s == typkind_null) return true;
            if (s == typkind_blob && (options & kAdjustBlobToPicture) != 0) {
                Handle h = source->u.blob.handle;
                int32_t size = GetHandleSize(h);
                if (size > 0) destination->u.picture = new nuxo::VPicture(*h, nuxo::VSize(size));
                return true;
            }
            return false;
        case typkind_object:
            destination->u.object = nullptr;
            if (s == typkind_null) return true;
            if (s != typkind_object) return false;
            destination->u.object = source->u.object;
            if (destination->u.object != nullptr) destination->u.object->Retain();
            return true;
        case typkind_collection:
            destination->u.collection = nullptr;
            if (s != typkind_collection) return false;
            destination->u.collection = source->u.collection;
            if (destination->u.collection != nullptr) destination->u.collection->Retain();
            return true;
        case typkind_pointer: {
            destination->u.pointer = nullptr;
            if (s == typkind_null) return true;
            if (s != typkind_pointer && s != typkind_legacyPointer) return false;
            VZqPointer* pointer = nullptr;
            CVToPointer(source, pointer);
            destination->u.pointer = pointer;
            return true;
        }
        case typkind_legacyPointer:
            destination->u.legacyPointer = nullptr;
            return copycv_adjustetype(source, destination, false, true);
        case typkind_null: return s == typkind_null;
        default: break;
    }
    if (IsTextArray(kind) || IsPointerArray(kind)) {
        bool sameFamily = IsTextArray(kind) ? IsTextArray(s) : IsPointerArray(s);
        if (s == kind && (kind != typkind_arrayString || GetArrayElementSize(source) == StringSlotSize(width))) {
            destination->kind = typkind_undefined;
            return copycv(source, destination);
        }
        if (!sameFamily) return false;
        if (NewArray(destination, kind, width, 0) != eDS_OK) return false;
        if (ElementByElement(source, destination)) return true;
        effcv(destination);
        return false;
    }
    if (s == kind) {
        destination->kind = typkind_undefined;
        return copycv(source, destination);
    }
    return false;
}

}  // namespace

bool copycv_adjustetype_uninitialized(const champvar* source, champvar* destination, uint8_t kind, int16_t width,
                                      uint32_t options) {
    if (BuildUninitialised(source, destination, kind, width, options)) return true;
    // What a failed row built is erased: the destination never holds half a value.
    effcv(destination);
    if (source->kind == typkind_undefined && !IsArrayKind(kind)) {
        BuildEmptyCV(kind, width, destination);
        return destination->kind != typkind_undefined;
    }
    return false;
}

int32_t DataSourceSetValue(champvar* destination, champvar* source, bool allowKindChange, uint32_t options) {
    bool give = (options & kSetValueGive) != 0;
    bool taken = false;
    int32_t result = eDS_OK;
    if (SameCVKind(destination, source)) {
        if (!give) return copycv_update(source, destination) ? eDS_OK : eDS_Memory;
        if (!EqualCVReferences(destination, source)) effcv(destination);
        copy2cv(source, destination);
        source->kind = typkind_undefined;
        return eDS_OK;
    }
    bool adapted = false;
    if ((options & kSetValueAdapt) != 0) {
        if (copycv_adjustetype(source, destination, (options & kSetValueAcceptBool) != 0, !allowKindChange)) {
            adapted = true;
        } else {
            result = eDS_BadKind;
        }
    }
    if (!adapted) {
        if (!allowKindChange) {
            result = eDS_BadKind;
        } else if (give) {
            effcv(destination);
            copy2cv(source, destination);
            taken = true;
            result = eDS_OK;
        } else {
            result = copycv(source, destination) ? eDS_OK : eDS_Memory;
        }
    }
    if (give && !taken) {
        champvar scratch;
        copy2cv(source, &scratch);
        effcv(&scratch);
    }
    if (give) source->kind = typkind_undefined;
    return result;
}

namespace {

// The kind an 8-bit text kind (or Unicode text kind) takes under the policy; the kind itself when
// it stays.
uint8_t UnicodePolicyKind(bool unicode, uint8_t kind) {
    if (unicode) {
        if (kind == typkind_alpha || kind == typkind_legacyText || kind == typkind_string) return typkind_text;
        if (kind == typkind_arrayLegacyText || kind == typkind_arrayString) return typkind_arrayText;
    } else {
        if (kind == typkind_text) return typkind_legacyText;
        if (kind == typkind_arrayText) return typkind_arrayLegacyText;
    }
    return kind;
}

uint8_t RowZeroKind(const champvar* value) {
    if (value->kind != typkind_array2D || value->u.array.block == nullptr) return typkind_undefined;
    return reinterpret_cast<const champvar_array*>(*value->u.array.block)->kind;
}

bool ConformScalarOrArray(champvar* value, bool owned, uint8_t target) {
    champvar converted;
    if (!copycv_adjustetype_uninitialized(value, &converted, target, 0, 0)) return false;
    converted.flags = value->flags;
    if (owned) DisposeCV(value);
    std::memcpy(static_cast<void*>(value), &converted, sizeof converted);
    return true;
}

// A row of a 2D array is an array record, smaller than a value: converted through a whole value.
bool ConformRow(bool unicode, champvar_array* row, bool owned) {
    champvar whole;
    std::memset(&whole, 0, sizeof whole);
    std::memcpy(static_cast<void*>(&whole), row, sizeof *row);
    uint8_t target = UnicodePolicyKind(unicode, whole.kind);
    if (target == whole.kind) return true;
    if (!ConformScalarOrArray(&whole, owned, target)) return false;
    std::memcpy(static_cast<void*>(row), &whole, sizeof *row);
    return true;
}

// Every row converted; without owned the row block is duplicated first, so that the rows the value
// started from stay as they were (and stay so when memory runs out).
bool ConformRows(bool unicode, champvar* value, bool owned) {
    Handle rows = value->u.array.block;
    if (!owned) {
        Handle copy = nullptr;
        if (handletohandle(rows, &copy) != 0) return false;
        value->u.array.block = copy;
    }
    auto* records = reinterpret_cast<champvar_array*>(*value->u.array.block);
    int32_t count = value->u.array.count;
    for (int32_t i = 0; i <= count; ++i) {
        if (ConformRow(unicode, records + i, owned)) continue;
        if (owned) {
            effcv(value);  // rows of two kinds are not an array any more
            value->kind = typkind_undefined;
        } else {
            for (int32_t j = 0; j < i; ++j) effcv(AsValue(records + j));
            effhandle(value->u.array.block);
            value->u.array.block = rows;
        }
        return false;
    }
    return true;
}

}  // namespace

bool TestConformToUnicodePolicy(bool unicode, const champvar* value) {
    uint8_t kind = value->kind == typkind_array2D ? RowZeroKind(value) : value->kind;
    return UnicodePolicyKind(unicode, kind) != kind;
}

bool ConformToUnicodePolicy(bool unicode, champvar* value, bool owned, bool* outChanged) {
    if (outChanged != nullptr) *outChanged = false;
    uint8_t k = value->kind;
    if (k == typkind_array2D) {
        uint8_t rowKind = RowZeroKind(value);
        if (UnicodePolicyKind(unicode, rowKind) == rowKind) return true;
        if (!ConformRows(unicode, value, owned)) return false;
        if (outChanged != nullptr) *outChanged = true;
        return true;
    }
    uint8_t target = UnicodePolicyKind(unicode, k);
    if (target == k) return true;
    if (!ConformScalarOrArray(value, owned, target)) return false;
    if (outChanged != nullptr) *outChanged = true;
    return true;
}
