// Reading and writing single array elements. Reads hand out views of the element's storage and
// never allocate, except for legacy pointer elements (a new record handle the caller owns). Writes
// convert on request and either copy the source's storage or take it over ("give"); with give the
// source is never the caller's to dispose again, whatever the outcome.
#include <cstring>

#include "CVAdjustCopy.h"
#include "CVConversions.h"
#include "LegacyServices.h"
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

// Releases what a handed-over source owns.
void DisposeGiven(champvar* source) {
    champvar scratch;
    copy2cv(source, &scratch);
    effcv(&scratch);
    source->kind = typkind_undefined;
}

int32_t Fail(champvar* source, bool give, int32_t code) {
    if (give) DisposeGiven(source);
    return code;
}

champvar_array* RowAt(const champvar* array, int32_t index) {
    return reinterpret_cast<champvar_array*>(GetArrayElementPtr(array, index));
}

bool InRange(const champvar* array, int32_t index) { return index >= 0 && index <= GetArraySize(array); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading

int32_t GetArrayCVElem(const champvar* array, int32_t index, int32_t index2, champvar* outValue, bool* outOwned,
                       bool integerAs16Bit) {
    if (outOwned != nullptr) *outOwned = false;
    outValue->kind = typkind_undefined;
    if (index < 0 || index > GetArraySize(array)) return eDS_BadIndex;
    uint8_t kind = array->kind;
    if (!IsArrayKind(kind) || array->u.array.block == nullptr) return eDS_BadKind;
    if (kind == typkind_array2D) {
        const champvar* row = AsValue(RowAt(array, index));
        if (index2 == -1) {
            copy2cv(row, outValue);
            return eDS_OK;
        }
        return GetArrayCVElem(row, index2, -1, outValue, outOwned, true);
    }
    const uint8_t* p = GetArrayElementPtr(array, index);
    switch (kind) {
        case typkind_arrayReal: outValue->u.real = LoadAt<double>(p); outValue->kind = typkind_real; break;
        case typkind_arrayInteger:
            if (integerAs16Bit) {
                outValue->u.integer = LoadAt<int16_t>(p);
                outValue->kind = typkind_int;
            } else {
                outValue->u.longint = LoadAt<int16_t>(p);
                outValue->kind = typkind_longint;
            }
            break;
        case typkind_arrayLongint: outValue->u.longint = LoadAt<int32_t>(p); outValue->kind = typkind_longint; break;
        case typkind_arrayDate: std::memcpy(&outValue->u.date, p, 6); outValue->kind = typkind_date; break;
        case typkind_arrayLegacyText: std::memcpy(&outValue->u.text, p, 10); outValue->kind = typkind_legacyText; break;
        case typkind_arrayPicture: outValue->u.picture = LoadAt<nuxo::VPicture*>(p); outValue->kind = typkind_picture; break;
        case typkind_arrayString: {
            int32_t slot = GetArrayElementSize(array);
            outValue->u.string.width = int16_t(slot);
            uint8_t length = p[0] < slot ? p[0] : uint8_t(slot - 1);
            outValue->u.string.text[0] = length;
            std::memcpy(outValue->u.string.text + 1, p + 1, length);
            outValue->kind = typkind_string;
            break;
        }
        case typkind_arrayBoolean: {
            const uint8_t* bits = reinterpret_cast<const uint8_t*>(*array->u.array.block);
            outValue->u.boolean = GetBit(bits, index) ? 1 : 0;
            outValue->kind = typkind_bool;
            break;
        }
        case typkind_arrayLong8: outValue->u.long8 = LoadAt<int64_t>(p); outValue->kind = typkind_long8; break;
        case typkind_arrayBlob: std::memcpy(&outValue->u.blob, p, 12); outValue->kind = typkind_blob; break;
        case typkind_arrayTime: outValue->u.hour = LoadAt<int32_t>(p); outValue->kind = typkind_hour; break;
        case typkind_arrayText: std::memcpy(&outValue->u.unitext, p, 20); outValue->kind = typkind_text; break;
        case typkind_arrayObject: outValue->u.object = LoadAt<nuxo::VJSONObject*>(p); outValue->kind = typkind_object; break;
        case typkind_arrayPointer: outValue->u.pointer = LoadAt<VZqPointer*>(p); outValue->kind = typkind_pointer; break;
        case typkind_arrayLegacyPointer: {
            Handle h = nouvhandle(int32_t(sizeof(pointeurrec)));
            if (h == nullptr) return eDS_Memory;
            std::memcpy(*h, p, sizeof(pointeurrec));
            outValue->u.legacyPointer = h;
            outValue->kind = typkind_legacyPointer;
            if (outOwned != nullptr) *outOwned = true;
            else effcv(outValue);  // nobody would free it
            break;
        }
        default: return eDS_BadKind;
    }
    return eDS_OK;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Stores the value (of the element kind) into element p; takes over the value's storage with
// give. Sets outTaken when the element now owns what the value owned.
int32_t StoreElement(champvar* array, int32_t index, champvar* v, bool give, bool& outTaken) {
    outTaken = false;
    uint8_t kind = array->kind;
    uint8_t* p = GetArrayElementPtr(array, index);
    switch (kind) {
        case typkind_arrayReal: StoreAt<double>(p, v->u.real); return eDS_OK;
        case typkind_arrayInteger: StoreAt<int16_t>(p, v->u.integer); return eDS_OK;
        case typkind_arrayLongint: StoreAt<int32_t>(p, v->u.longint); return eDS_OK;
        case typkind_arrayTime: StoreAt<int32_t>(p, v->u.hour); return eDS_OK;
        case typkind_arrayLong8: StoreAt<int64_t>(p, v->u.long8); return eDS_OK;
        case typkind_arrayDate: std::memcpy(p, &v->u.date, 6); return eDS_OK;
        case typkind_arrayBoolean:
            SetBit(reinterpret_cast<uint8_t*>(*array->u.array.block), index, v->u.boolean != 0);
            return eDS_OK;
        case typkind_arrayString: {
            int32_t slot = GetArrayElementSize(array);
            uint8_t length = v->u.string.text[0];
            if (length >= slot) length = uint8_t(slot - 1);
            p[0] = length;
            std::memcpy(p + 1, v->u.string.text + 1, length);
            _truncate(p, length);
            return eDS_OK;
        }
        case typkind_arrayLegacyPointer: {
            pointeurrec record = LegacyPointerRecord(v->u.legacyPointer);
            std::memcpy(p, &record, sizeof record);
            return eDS_OK;
        }
        case typkind_arrayLegacyText:
        case typkind_arrayBlob: {
            bool text = kind == typkind_arrayLegacyText;
            Handle own = text ? reinterpret_cast<ccrecord*>(p)->handle : reinterpret_cast<blobrecord*>(p)->handle;
            Handle s = text ? v->u.text.handle : v->u.blob.handle;
            if (own == s) {
                outTaken = true;
                return eDS_OK;
            }
            if (give) {
                if (own != nullptr) effhandle(own);
                if (text) std::memcpy(p, &v->u.text, 10);
                else std::memcpy(p, &v->u.blob, 12);
                outTaken = true;
                return eDS_OK;
            }
            int32_t size = text ? v->u.text.GetLength() : GetHandleSize(s);
            if (s == nullptr || size <= 0) {
                if (own != nullptr) effhandle(own);
                own = nullptr;
            } else if (own == nullptr) {
                own = nouvhandle(size);
                if (own == nullptr) return eDS_Memory;
                std::memcpy(*own, *s, size_t(size));
            } else {
                if (sethsize(own, size) != 0) return eDS_Memory;
                std::memcpy(*own, *s, size_t(size));
            }
            if (text) {
                auto* r = reinterpret_cast<ccrecord*>(p);
                r->handle = own;
                r->length = own == nullptr ? 0 : v->u.text.length;
            } else {
                auto* r = reinterpret_cast<blobrecord*>(p);
                r->handle = own;
                r->size = own == nullptr ? 0 : v->u.blob.size;
            }
            return eDS_OK;
        }
        case typkind_arrayText: {
            auto* e = reinterpret_cast<VInlineStringRecord*>(p);
            VInlineStringRecord s = v->u.unitext;
            if (e->buffer != s.buffer) {
                RetainInlineStringBuffer(s);
                ReleaseInlineStringBuffer(*e);
                e->buffer = s.buffer;
                e->capacity = s.capacity;
            }
            e->length = s.length;
            if (give) ReleaseInlineStringBuffer(s);
            outTaken = give;
            return eDS_OK;
        }
        case typkind_arrayObject: {
            auto* old = LoadAt<nuxo::VJSONObject*>(p);
            nuxo::VJSONObject* s = v->kind == typkind_object ? v->u.object : nullptr;
            if (old != s) {
                if (s != nullptr) s->Retain();
                StoreAt(p, s);
                if (old != nullptr) old->Release();
            }
            if (give && s != nullptr) s->Release();
            outTaken = give;
            return eDS_OK;
        }
        case typkind_arrayPointer: {
            auto* old = LoadAt<VZqPointer*>(p);
            VZqPointer* s = v->u.pointer;
            if (old != s) {
                if (s != nullptr) s->Retain();
                StoreAt(p, s);
                if (old != nullptr) old->Release();
            }
            if (give && s != nullptr) s->Release();
            outTaken = give;
            return eDS_OK;
        }
        case typkind_arrayPicture: {
            auto* element = LoadAt<nuxo::VPicture*>(p);
            nuxo::VPicture* s = v->u.picture;
            if (element == nullptr) {
                element = new nuxo::VPicture();
                StoreAt(p, element);
            }
            if (element == s) {
                outTaken = true;
            } else if (s != nullptr && element->IsSamePictData(s)) {
                element->CopyDrawingSettings(*s);
                // The element keeps its own object; a handed-over one is not leaked.
                if (give) delete s;
                outTaken = give;
            } else if (!give) {
                element->FromVPicture_Retain(s, false, false);
            } else {
                if (s != nullptr) {
                    delete element;
                    StoreAt(p, s);
                }
                outTaken = true;
            }
            return eDS_OK;
        }
        default: return eDS_BadKind;
    }
}

int32_t ReplaceRow(champvar* array, int32_t index, champvar* source, uint32_t flags) {
    bool give = (flags & kSetElemGive) != 0;
    bool adapt = (flags & kSetElemAdapt) != 0;
    champvar* row = AsValue(RowAt(array, index));
    if (!IsArrayKind(source->kind) || source->kind == typkind_array2D) return Fail(source, give, eDS_BadKind);
    bool sameKind = SameCVKind(row, source);
    if (sameKind && source->u.array.block == row->u.array.block) {
        row->u.array.count = source->u.array.count;
        row->u.array.current = source->u.array.current;
        return eDS_OK;
    }
    if (sameKind) {
        if (give) {
            DisposeCV(row);
            AsArrayRecord(row)->kind = source->kind;
            AsArrayRecord(row)->array = source->u.array;
            source->kind = typkind_undefined;
            return eDS_OK;
        }
        return copycv(source, row) ? eDS_OK : eDS_Memory;
    }
    if (!adapt) return Fail(source, give, eDS_BadKind);
    int32_t code = _CopyAndAdjustTypeArrayElements(source, row);
    if (give) DisposeGiven(source);
    return code;
}

}  // namespace

int32_t SetArrayCVElem(champvar* array, int32_t index, int32_t index2, champvar* source, uint32_t flags) {
    bool give = (flags & kSetElemGive) != 0;
    bool adapt = (flags & kSetElemAdapt) != 0;
    uint8_t kind = array->kind;
    if (!InRange(array, index)) return Fail(source, give, eDS_BadIndex);
    if (!IsArrayKind(kind) || array->u.array.block == nullptr) return Fail(source, give, eDS_BadKind);
    if (kind == typkind_array2D) {
        if (index2 != -1) return SetArrayCVElem(AsValue(RowAt(array, index)), index2, -1, source, flags);
        return ReplaceRow(array, index, source, flags);
    }

    uint8_t elementKind = kind == typkind_arrayLegacyPointer ? uint8_t(typkind_legacyPointer) : GuessBestArrayElementKind(kind);
    champvar converted;
    converted.kind = typkind_undefined;
    champvar* v = source;
    bool isConverted = false;
    if (source->kind != elementKind) {
        if (!adapt) return Fail(source, give, eDS_BadKind);
        if (kind == typkind_arrayLegacyPointer) {
            converted.kind = typkind_legacyPointer;
            converted.u.legacyPointer = nullptr;
            // An undefined source, or one that does not convert, stores the nil record.
            copycv_adjustetype(source, &converted, false, true);
        } else if (kind == typkind_arrayBlob || kind == typkind_arrayObject) {
            bool accepted = source->kind == typkind_undefined || (kind == typkind_arrayObject && source->kind == typkind_null);
            if (!accepted) return Fail(source, give, eDS_BadKind);
            BuildEmptyCV(elementKind, 0, &converted);
        } else {
            int16_t width = kind == typkind_arrayString ? int16_t(GetArrayElementSize(array) - 1) : 0;
            if (!copycv_adjustetype_uninitialized(source, &converted, elementKind, width, flags))
                return Fail(source, give, eDS_BadKind);
        }
        v = &converted;
        isConverted = true;
    }

    bool taken = false;
    int32_t code = StoreElement(array, index, v, isConverted ? true : give, taken);
    if (isConverted) {
        if (!taken) effcv(&converted);
        if (give) DisposeGiven(source);
    } else if (give) {
        if (code != eDS_OK) {
            DisposeGiven(source);
        } else if (!taken && source->kind == typkind_legacyPointer) {
            DisposeGiven(source);  // the record was copied: its handle goes
        } else {
            source->kind = typkind_undefined;
        }
    }
    return code;
}

int32_t _CopyAndAdjustTypeArrayElements(const champvar* source, champvar* destination) {
    int32_t code = DeleteArrayElems(destination, 1, GetArraySize(destination));
    if (code != eDS_OK) return code;
    destination->u.array.current = source->u.array.current;
    int32_t count = GetArraySize(source);
    code = InsertArrayElems(destination, 1, count);
    if (code != eDS_OK) return code;
    for (int32_t i = 0; i <= count; ++i) {
        champvar element;
        bool owned = false;
        code = GetArrayCVElem(source, i, -1, &element, &owned, true);
        if (code != eDS_OK) return code;
        code = SetArrayCVElem(destination, i, -1, &element, owned ? kSetElemAdapt | kSetElemGive : uint32_t(kSetElemAdapt));
        if (code != eDS_OK) return code;
    }
    return eDS_OK;
}
