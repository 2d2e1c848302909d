// Array blocks: creation, growth, insertion, deletion, resizing and the kind tables. Element 0 is
// always present in front of the counted elements; inserting at position 1 or above, deleting and
// resizing never touch it, and none of them moves the current index.
#include "ZqArrays.h"

#include <cstring>

#include "ValuesInternal.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VPicture.h"
#include "nuxo/VString.h"
#include "VZqPointer.h"

int32_t FixedElementSize(uint8_t kind) {
    switch (kind) {
        case typkind_array2D: return 16;
        case typkind_arrayReal: return 8;
        case typkind_arrayInteger: return 2;
        case typkind_arrayLongint: return 4;
        case typkind_arrayDate: return 6;
        case typkind_arrayLegacyText: return 10;
        case typkind_arrayPicture: return 8;
        case typkind_arrayLegacyPointer: return 42;
        case typkind_arrayLong8: return 8;
        case typkind_arrayBlob: return 12;
        case typkind_arrayTime: return 4;
        case typkind_arrayText: return 20;
        case typkind_arrayObject: return 8;
        case typkind_arrayPointer: return 8;
        default: return 0;
    }
}

int64_t ArrayBlockBytes(uint8_t kind, int32_t slotSize, int64_t count) {
    if (kind == typkind_arrayString) return (count + 1) * slotSize + 2;
    if (kind == typkind_arrayBoolean) return 2 * ((count + 16) / 16);
    int32_t size = FixedElementSize(kind);
    return size == 0 ? -1 : (count + 1) * size;
}

int32_t RecordElementSize(const champvar_array* rec) {
    uint8_t kind = rec->kind;
    if (kind != typkind_arrayString) return FixedElementSize(kind);
    Handle block = rec->array.block;
    return block == nullptr ? 0 : LoadAt<int16_t>(*block);
}

uint8_t* RecordElementPtr(const champvar_array* rec, int32_t index) {
    Handle block = rec->array.block;
    if (block == nullptr || rec->kind == typkind_arrayBoolean) return nullptr;
    uint8_t* data = reinterpret_cast<uint8_t*>(*block);
    if (rec->kind == typkind_arrayString) return data + 2 + int64_t(index) * LoadAt<int16_t>(data);
    return data + int64_t(index) * FixedElementSize(rec->kind);
}

bool IsArrayKind(uint8_t kind) {
    return (kind >= 13 && kind <= 22) || kind == 26 || kind == 31 || kind == 32 || kind == 34 || kind == 39 || kind == 41;
}

static bool HasCount(uint8_t kind) { return IsArrayKind(kind) || kind == 29; }

int32_t GetArraySize(const champvar* value) { return HasCount(value->kind) ? value->u.array.count : 0; }

bool GetArrayInfo(const champvar* value, int32_t* outCount, int32_t* outCurrent) {
    if (!IsArrayKind(value->kind)) {
        if (outCount != nullptr) *outCount = 0;
        if (outCurrent != nullptr) *outCurrent = 0;
        return false;
    }
    if (outCount != nullptr) *outCount = value->u.array.count;
    if (outCurrent != nullptr) *outCurrent = value->u.array.current;
    return true;
}

int32_t GetArrayCurrentIndex(const champvar* value) { return IsArrayKind(value->kind) ? value->u.array.current : 0; }

void SetArrayCurrentIndex(champvar* value, int32_t index) {
    // 16 bits are stored: stored data and later commands rely on the wrap (40000 reads -25536).
    if (IsArrayKind(value->kind)) value->u.array.current = int16_t(uint16_t(uint32_t(index)));
}

int32_t GetArrayElementSize(const champvar* value) {
    return IsArrayKind(value->kind) ? RecordElementSize(AsArrayRecord(value)) : 0;
}

uint8_t* GetArrayElementPtr(const champvar* value, int32_t index) {
    return IsArrayKind(value->kind) ? RecordElementPtr(AsArrayRecord(value), index) : nullptr;
}

void ReleaseArrayElements(champvar_array* rec, int32_t first, int32_t last) {
    uint8_t kind = rec->kind;
    if (rec->array.block == nullptr) return;
    switch (kind) {
        case typkind_array2D:
        case typkind_arrayLegacyText:
        case typkind_arrayPicture:
        case typkind_arrayBlob:
        case typkind_arrayText:
        case typkind_arrayObject:
        case typkind_arrayPointer: break;
        default: return;
    }
    // A 2D copy that ran out of memory leaves a block of size 0: no element 0 to release.
    int32_t slot = RecordElementSize(rec);
    int64_t held = slot <= 0 ? 0 : GetHandleSize(rec->array.block) / slot;
    if (int64_t(last) >= held) last = int32_t(held - 1);
    for (int32_t i = last; i >= first; --i) {
        uint8_t* p = RecordElementPtr(rec, i);
        switch (kind) {
            case typkind_array2D: effcv(AsValue(reinterpret_cast<champvar_array*>(p))); break;
            case typkind_arrayLegacyText: {
                auto* text = reinterpret_cast<ccrecord*>(p);
                Handle h = text->handle;
                if (h != nullptr) effhandle(h);
                text->handle = nullptr;
                break;
            }
            case typkind_arrayBlob: {
                auto* blob = reinterpret_cast<blobrecord*>(p);
                Handle h = blob->handle;
                if (h != nullptr) effhandle(h);
                blob->handle = nullptr;
                break;
            }
            case typkind_arrayPicture: {
                auto* picture = LoadAt<nuxo::VPicture*>(p);
                delete picture;
                StoreAt<nuxo::VPicture*>(p, nullptr);
                break;
            }
            case typkind_arrayText: ReleaseInlineStringBuffer(*reinterpret_cast<VInlineStringRecord*>(p)); break;
            case typkind_arrayObject: {
                auto* object = LoadAt<nuxo::VJSONObject*>(p);
                StoreAt<nuxo::VJSONObject*>(p, nullptr);
                if (object != nullptr) object->Release();
                break;
            }
            case typkind_arrayPointer: {
                auto* pointer = LoadAt<VZqPointer*>(p);
                StoreAt<VZqPointer*>(p, nullptr);
                if (pointer != nullptr) pointer->Release();
                break;
            }
            default: break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Creation

int32_t NewArrayRecord(champvar_array* rec, uint8_t kind, int16_t width, int32_t count) {
    if (kind == typkind_arrayLegacyPointer) kind = typkind_arrayPointer;
    if (kind == typkind_arrayString && (width < 1 || width > 255)) {
        rec->kind = typkind_undefined;
        return eDS_Negative;
    }
    if (kind == typkind_array2D || !IsArrayKind(kind)) {
        rec->kind = typkind_undefined;
        return eDS_BadKind;
    }
    if (count < 0) {
        rec->kind = typkind_undefined;
        return eDS_Negative;
    }
    int32_t slot = kind == typkind_arrayString ? StringSlotSize(width) : 0;
    int64_t bytes = ArrayBlockBytes(kind, slot, count);
    if (kind == typkind_arrayBoolean && bytes < 4) bytes = 4;
    if (bytes > INT32_MAX) {
        rec->kind = typkind_undefined;
        return eDS_Memory;
    }
    Handle block = nouvhandle(int32_t(bytes), 0);
    if (block == nullptr) {
        rec->kind = typkind_undefined;
        return eDS_Memory;
    }
    rec->array.count = count;
    rec->array.current = 0;
    rec->array.block = block;
    rec->kind = kind;
    if (kind == typkind_arrayString) StoreAt<int16_t>(*block, int16_t(slot));
    if (kind == typkind_arrayText) {
        auto* zero = reinterpret_cast<VInlineStringRecord*>(*block);
        zero->tag = NextInlineStringTag();
    }
    return eDS_OK;
}

int32_t NewArray(champvar* value, uint8_t kind, int16_t width, int32_t count) {
    return NewArrayRecord(AsArrayRecord(value), kind, width, count);
}

int32_t NewRealArray(champvar* value, int32_t count) { return NewArray(value, typkind_arrayReal, 0, count); }
int32_t NewLongArray(champvar* value, int32_t count) { return NewArray(value, typkind_arrayLongint, 0, count); }
int32_t NewDateArray(champvar* value, int32_t count) { return NewArray(value, typkind_arrayDate, 0, count); }
int32_t NewStrArray(champvar* value, int32_t count) { return NewArray(value, typkind_arrayLegacyText, 0, count); }
int32_t NewPictArray(champvar* value, int32_t count) { return NewArray(value, typkind_arrayPicture, 0, count); }
int32_t NewBoolArray(champvar* value, int32_t count) { return NewArray(value, typkind_arrayBoolean, 0, count); }
int32_t NewStrUnicodeArray(champvar* value, int32_t count) { return NewArray(value, typkind_arrayText, 0, count); }
int32_t NewStrFixArray(champvar* value, int16_t width, int32_t count) {
    return NewArray(value, typkind_arrayString, width, count);
}

int32_t New2DArray(champvar* value, uint8_t elementKind, int16_t width) {
    Handle block = nouvhandle(16, 0);
    if (block == nullptr) {
        value->kind = typkind_undefined;
        return eDS_Memory;
    }
    int32_t code = NewArrayRecord(reinterpret_cast<champvar_array*>(*block), elementKind, width, 0);
    if (code != eDS_OK) {
        effhandle(block);
        value->kind = typkind_undefined;
        return code;
    }
    value->u.array.count = 0;
    value->u.array.current = 0;
    value->u.array.block = block;
    value->kind = typkind_array2D;
    return eDS_OK;
}

// ---------------------------------------------------------------------------------------------
// Insertion and deletion

namespace {

int64_t GrownSize(int64_t needed) {
    int64_t unit = needed < 512 ? 64 : needed < 102400 ? 1024 : 8192;
    return (needed + unit - 1) / unit * unit;
}

}  // namespace

int32_t ReserveArrayRecord(champvar_array* rec, int64_t count, bool exact) {
    Handle block = rec->array.block;
    if (block == nullptr) return eDS_Memory;
    int64_t needed = ArrayBlockBytes(rec->kind, RecordElementSize(rec), count);
    if (needed < 0) return eDS_BadKind;
    if (GetHandleSize(block) >= needed) return eDS_OK;
    int64_t size = exact ? needed : GrownSize(needed);
    if (size > INT32_MAX) size = needed;
    if (size > INT32_MAX || count > INT32_MAX) return eDS_Memory;
    return sethsize(block, int32_t(size)) == 0 ? eDS_OK : eDS_Memory;
}

int32_t InsertArrayRecordElems(champvar_array* rec, int32_t position, int32_t n) {
    if (position < 0 || n < 0) return eDS_Negative;
    if (n == 0) return eDS_OK;
    uint8_t kind = rec->kind;
    if (!IsArrayKind(kind)) return eDS_BadKind;
    Handle block = rec->array.block;
    if (block == nullptr) return eDS_Memory;
    int32_t count = rec->array.count;
    if (position > count) position = count + 1;
    int32_t slot = RecordElementSize(rec);
    int32_t code = ReserveArrayRecord(rec, int64_t(count) + n, n > 1 && count == 0 && kind != typkind_arrayBoolean);
    if (code != eDS_OK) return code;
    uint8_t* data = reinterpret_cast<uint8_t*>(*block);
    if (kind == typkind_arrayBoolean) {
        for (int64_t i = count; i >= position; --i) SetBit(data, i + n, GetBit(data, i));
        for (int64_t i = position; i < int64_t(position) + n; ++i) SetBit(data, i, false);
    } else {
        uint8_t* at = RecordElementPtr(rec, position);
        size_t moved = size_t(int64_t(count - position + 1) * slot);
        std::memmove(at + int64_t(n) * slot, at, moved);
        std::memset(at, 0, size_t(int64_t(n) * slot));
    }
    rec->array.count = count + n;
    if (kind != typkind_array2D) return eDS_OK;

    // New rows follow row 0: its kind, its slot size and as many elements as it has.
    auto* row0 = reinterpret_cast<champvar_array*>(RecordElementPtr(rec, position == 0 ? n : 0));
    uint8_t rowKind = row0->kind;
    int16_t rowWidth = rowKind == typkind_arrayString ? int16_t(RecordElementSize(row0) - 1) : 0;
    int32_t rowCount = row0->array.count;
    for (int32_t i = 0; i < n; ++i) {
        auto* row = reinterpret_cast<champvar_array*>(RecordElementPtr(rec, position + i));
        code = NewArrayRecord(row, rowKind, rowWidth, 0);
        if (code == eDS_OK) code = InsertArrayRecordElems(row, 1, rowCount);
        if (code != eDS_OK) {
            for (int32_t j = 0; j <= i; ++j) effcv(AsValue(reinterpret_cast<champvar_array*>(RecordElementPtr(rec, position + j))));
            uint8_t* at = RecordElementPtr(rec, position);
            std::memmove(at, at + int64_t(n) * 16, size_t(int64_t(count - position + 1) * 16));
            rec->array.count = count;
            sethsize(block, int32_t((int64_t(count) + 1) * 16));
            return code;
        }
    }
    return eDS_OK;
}

int32_t InsertArrayElems(champvar* value, int32_t position, int32_t count) {
    return InsertArrayRecordElems(AsArrayRecord(value), position, count);
}

int32_t DeleteArrayRecordElems(champvar_array* rec, int32_t position, int32_t n) {
    if (n == 0) return eDS_OK;
    if (n < 0) return eDS_Negative;
    if (position < 1) return eDS_BadIndex;
    uint8_t kind = rec->kind;
    if (!IsArrayKind(kind)) return eDS_BadKind;
    int32_t count = rec->array.count;
    if (position > count) return eDS_BadIndex;
    if (n > count - position + 1) n = count - position + 1;
    Handle block = rec->array.block;
    if (block == nullptr) return eDS_Memory;
    // Owned storage goes first, in rising order.
    for (int32_t i = position; i < position + n; ++i) ReleaseArrayElements(rec, i, i);
    int32_t slot = RecordElementSize(rec);
    uint8_t* data = reinterpret_cast<uint8_t*>(*block);
    if (kind == typkind_arrayBoolean) {
        for (int64_t i = position; i + n <= count; ++i) SetBit(data, i, GetBit(data, i + n));
    } else {
        uint8_t* at = RecordElementPtr(rec, position);
        std::memmove(at, at + int64_t(n) * slot, size_t(int64_t(count - position - n + 1) * slot));
    }
    rec->array.count = count - n;
    sethsize(block, int32_t(ArrayBlockBytes(kind, slot, count - n)));
    return eDS_OK;
}

int32_t DeleteArrayElems(champvar* value, int32_t position, int32_t count) {
    return DeleteArrayRecordElems(AsArrayRecord(value), position, count);
}

int32_t ResizeArrayCV(champvar* value, uint8_t kind, int16_t width, int32_t newCount, bool clear) {
    if (value->kind == typkind_undefined) {
        uint8_t arrayKind = kind;
        if (!GuessBestArrayKind(&arrayKind, width)) return eDS_BadKind;
        int32_t code = NewArray(value, arrayKind, width, 0);
        if (code != eDS_OK) return code;
        return InsertArrayElems(value, 1, newCount);
    }
    uint8_t own = value->kind;
    if (!IsArrayKind(own) || own == typkind_array2D) return eDS_BadKind;
    if (IsArrayKind(kind)) kind = GuessBestArrayElementKind(kind);
    if (kind != typkind_undefined && !CompatibleKindForArray(value, kind)) return eDS_BadKind;
    if (newCount < 0) return eDS_BadIndex;
    int32_t count = value->u.array.count;
    if (clear) {
        int32_t code = DeleteArrayElems(value, 1, count);
        if (code != eDS_OK) return code;
        return InsertArrayElems(value, 1, newCount);
    }
    if (count >= newCount) return DeleteArrayElems(value, newCount + 1, count - newCount);
    return InsertArrayElems(value, count + 1, newCount - count);
}

void ShrinkArrayRecord(champvar_array* rec) {
    uint8_t kind = rec->kind;
    Handle block = rec->array.block;
    if (!IsArrayKind(kind) || block == nullptr) return;
    int32_t count = rec->array.count;
    if (kind == typkind_array2D) {
        for (int32_t i = count; i >= 0; --i) ShrinkArrayRecord(reinterpret_cast<champvar_array*>(RecordElementPtr(rec, i)));
    }
    sethsize(block, int32_t(ArrayBlockBytes(kind, RecordElementSize(rec), count)));
}

void ShrinkArrayHandleToNbElements(champvar* value) { ShrinkArrayRecord(AsArrayRecord(value)); }

// ---------------------------------------------------------------------------------------------
// Kind tables

bool GuessBestArrayKind(uint8_t* ioKind, int16_t width) {
    uint8_t result;
    switch (*ioKind) {
        case typkind_alpha:
        case typkind_string:
        case typkind_arrayString: result = width > 0 ? typkind_arrayString : typkind_arrayLegacyText; break;
        case typkind_legacyText:
        case typkind_arrayLegacyText: result = typkind_arrayLegacyText; break;
        case typkind_real:
        case typkind_float:
        case typkind_arrayReal: result = typkind_arrayReal; break;
        case typkind_legacyPicture:
        case typkind_picture:
        case typkind_arrayPicture: result = typkind_arrayPicture; break;
        case typkind_date:
        case typkind_arrayDate: result = typkind_arrayDate; break;
        case typkind_bool:
        case typkind_arrayBoolean: result = typkind_arrayBoolean; break;
        case typkind_int:
        case typkind_arrayInteger: result = typkind_arrayInteger; break;
        case typkind_longint:
        case typkind_arrayLongint: result = typkind_arrayLongint; break;
        case typkind_hour:
        case typkind_arrayTime: result = typkind_arrayTime; break;
        case typkind_legacyPointer:
        case typkind_pointer:
        case typkind_arrayLegacyPointer:
        case typkind_arrayPointer: result = typkind_arrayPointer; break;
        case typkind_long8:
        case typkind_arrayLong8: result = typkind_arrayLong8; break;
        case typkind_blob:
        case typkind_arrayBlob: result = typkind_arrayBlob; break;
        case typkind_text:
        case typkind_arrayText: result = typkind_arrayText; break;
        case typkind_object:
        case typkind_arrayObject: result = typkind_arrayObject; break;
        default: return false;
    }
    *ioKind = result;
    return true;
}

uint8_t GuessBestArrayElementKind(uint8_t arrayKind) {
    switch (arrayKind) {
        case typkind_arrayReal: return typkind_real;
        case typkind_arrayInteger: return typkind_int;
        case typkind_arrayLongint: return typkind_longint;
        case typkind_arrayDate: return typkind_date;
        case typkind_arrayLegacyText: return typkind_legacyText;
        case typkind_arrayPicture: return typkind_picture;
        case typkind_arrayLegacyPointer: return typkind_pointer;
        case typkind_arrayString: return typkind_string;
        case typkind_arrayBoolean: return typkind_bool;
        case typkind_arrayLong8: return typkind_long8;
        case typkind_arrayBlob: return typkind_blob;
        case typkind_arrayTime: return typkind_hour;
        case typkind_arrayText: return typkind_text;
        case typkind_arrayObject: return typkind_object;
        case typkind_arrayPointer: return typkind_pointer;
        default: return typkind_undefined;
    }
}

bool CompatibleKindForArray(const champvar* value, uint8_t kind) {
    switch (value->kind) {
        case typkind_arrayReal:
        case typkind_arrayInteger:
        case typkind_arrayLong8:
            return kind == typkind_real || kind == typkind_int || kind == typkind_longint || kind == typkind_long8;
        case typkind_arrayLongint:
        case typkind_arrayTime:
            return kind == typkind_real || kind == typkind_int || kind == typkind_longint || kind == typkind_hour ||
                   kind == typkind_long8;
        case typkind_arrayDate: return kind == typkind_date;
        case typkind_arrayLegacyText:
        case typkind_arrayString:
        case typkind_arrayText:
            return kind == typkind_alpha || kind == typkind_legacyText || kind == typkind_string || kind == typkind_text;
        case typkind_arrayPicture: return kind == typkind_legacyPicture || kind == typkind_picture || kind == typkind_blob;
        case typkind_arrayLegacyPointer:
        case typkind_arrayPointer: return kind == typkind_legacyPointer || kind == typkind_pointer;
        case typkind_arrayBoolean: return kind == typkind_bool;
        case typkind_arrayBlob: return kind == typkind_blob;
        case typkind_arrayObject: return kind == typkind_object;
        default: return false;
    }
}
