// The lifecycle of language values: empty values, dispose, erase, clear, shallow and deep copies,
// copy in place, clone and reference equality. Handles have one owner each and are duplicated by
// deep copies; Unicode buffers, objects, collections and pointers are shared by counting. A failed
// copy always leaves the destination a value that can be disposed.
#include <atomic>
#include <cstring>
#include <type_traits>

#include "LegacyText.h"
#include "ValuesInternal.h"
#include "VZqPointer.h"
#include "ZqArrays.h"
#include "calculs.h"
#include "nuxo/VInlineString.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONCloner.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VMemory.h"
#include "nuxo/VPicture.h"
#include "nuxo/VString.h"

namespace {

std::atomic<uint32_t> sInlineStringTag{0};

std::atomic_ref<int32_t> BufferCounter(UniChar* buffer, uint32_t capacity) {
    int64_t index = (int64_t(capacity) + 2) & ~int64_t(1);
    return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(buffer + index));
}

}  // namespace

uint32_t NextInlineStringTag() { return sInlineStringTag.fetch_add(1, std::memory_order_relaxed); }

nuxo::VInlineString ToInlineString(const VInlineStringRecord& record) {
    nuxo::VInlineString text;
    text.fLength = record.length;
    text.fBuffer = record.buffer;
    text.fCapacity = int32_t(record.capacity);
    text.fTag = record.tag;
    return text;
}

void ReleaseInlineStringBuffer(const VInlineStringRecord& record) {
    UniChar* buffer = record.buffer;
    if (buffer != nullptr && BufferCounter(buffer, record.capacity).fetch_sub(1) == 1) nuxo::VMemory::DisposePtr(buffer);
}

void RetainInlineStringBuffer(const VInlineStringRecord& record) {
    UniChar* buffer = record.buffer;
    if (buffer != nullptr) BufferCounter(buffer, record.capacity).fetch_add(1);
}

int32_t GetInlineStringRefCount(const VInlineStringRecord& record) {
    UniChar* buffer = record.buffer;
    return buffer == nullptr ? 0 : BufferCounter(buffer, record.capacity).load();
}

void MakeEmptyInlineString(VInlineStringRecord& record) {
    record.length = 0;
    record.buffer = nullptr;
    record.capacity = 0;
    record.tag = NextInlineStringTag();
}

UniChar* NewInlineStringBuffer(int32_t capacity) {
    if (capacity < 0) return nullptr;
    int64_t units = ((int64_t(capacity) + 2) & ~int64_t(1)) + 2;
    auto* buffer = static_cast<UniChar*>(nuxo::VMemory::NewPtr(sizeof(UniChar) * size_t(units), nuxo::kMemTagRetainedString));
    if (buffer != nullptr) {
        buffer[capacity] = 0;
        BufferCounter(buffer, uint32_t(capacity)).store(1);
    }
    return buffer;
}

bool CopyInlineString(VInlineStringRecord& record) {
    UniChar* old = record.buffer;
    int32_t length = old == nullptr || record.length < 0 ? 0 : record.length;
    UniChar* buffer = NewInlineStringBuffer(length);
    if (buffer != nullptr && length > 0) std::memcpy(buffer, old, sizeof(UniChar) * size_t(length));
    ReleaseInlineStringBuffer(record);
    record.buffer = buffer;
    record.length = buffer == nullptr ? 0 : length;
    record.capacity = buffer == nullptr ? 0 : uint32_t(length);
    record.tag = NextInlineStringTag();
    return buffer != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Kinds

uint8_t GetCVKind(const champvar* value, int16_t* outWidth) {
    uint8_t kind = value->kind;
    if (outWidth != nullptr) {
        switch (kind) {
            case typkind_alpha: *outWidth = 255; break;
            case typkind_string: *outWidth = value->u.string.width; break;
            case typkind_arrayString: *outWidth = int16_t(GetArrayElementSize(value) - 1); break;
            default: *outWidth = 0; break;
        }
    }
    return kind;
}

bool SameCVKind(uint8_t kind1, int16_t width1, uint8_t kind2, int16_t width2) {
    if (kind1 == typkind_arrayString) return kind2 == typkind_arrayString && width1 / 2 == width2 / 2;
    if (kind1 == typkind_string) return kind2 == typkind_string && width1 == width2;
    return kind1 == kind2;
}

bool SameCVKind(const champvar* value1, const champvar* value2) {
    uint8_t kind = value1->kind;
    if (kind != value2->kind) return false;
    if (kind == typkind_arrayString) return GetArrayElementSize(value1) == GetArrayElementSize(value2);
    if (kind == typkind_string) return value1->u.string.width == value2->u.string.width;
    return true;
}

bool IsNumericalKind(uint8_t kind) {
    return kind == typkind_real || kind == typkind_int || kind == typkind_longint || kind == typkind_long8 ||
           kind == typkind_float;
}

bool IsRealKind(uint8_t kind) { return kind == typkind_real || kind == typkind_float; }

bool IsAlphaKind(uint8_t kind) {
    return kind == typkind_alpha || kind == typkind_legacyText || kind == typkind_string || kind == typkind_text;
}

// ---------------------------------------------------------------------------------------------
// Empty, dispose, erase, clear

void BuildEmptyCV(uint8_t kind, int16_t width, champvar* value) {
    value->kind = kind;
    switch (kind) {
        case typkind_alpha:
        case typkind_bool: value->u.bytes[0] = 0; break;
        case typkind_real:
        case typkind_legacyPointer:
        case typkind_long8:
        case typkind_object:
        case typkind_pointer:
        case typkind_collection: std::memset(value->u.bytes, 0, 8); break;
        case typkind_legacyText: value->u.text = ccrecord{0, nullptr}; break;
        case typkind_legacyPicture:
        case typkind_picture:
            value->kind = typkind_picture;
            value->u.picture = nullptr;
            break;
        case typkind_date: value->u.date = datum{0, 0, 0}; break;
        case typkind_int: value->u.integer = 0; break;
        case typkind_longint: value->u.longint = 0; break;
        case typkind_hour: value->u.hour = 0; break;
        case typkind_variant: value->kind = typkind_undefined; break;
        case typkind_undefined:
        case typkind_null:
        case typkind_array2D: break;
        case typkind_string:
            value->u.string.width = width;
            value->u.string.text[0] = 0;
            break;
        case typkind_blob: value->u.blob = blobrecord{0, nullptr}; break;
        case typkind_text: MakeEmptyInlineString(value->u.unitext); break;
        default:
            if (IsArrayKind(kind)) {
                // A string array of a width outside 1..255 becomes undefined inside NewArray.
                if (NewArray(value, kind, width, 0) != eDS_OK) value->kind = typkind_undefined;
            } else {
                std::memset(value, 0, sizeof(champvar));
            }
            break;
    }
}

void DisposeCV(champvar* value) {
    switch (value->kind) {
        case typkind_legacyText: {
            Handle h = value->u.text.handle;
            if (h != nullptr) effhandle(h);
            break;
        }
        case typkind_legacyPointer: {
            Handle h = value->u.legacyPointer;
            if (h != nullptr) effhandle(h);
            break;
        }
        case typkind_blob: {
            Handle h = value->u.blob.handle;
            if (h != nullptr) effhandle(h);
            break;
        }
        case typkind_picture: delete value->u.picture; break;
        case typkind_text: ReleaseInlineStringBuffer(value->u.unitext); break;
        case typkind_object:
            if (nuxo::VJSONObject* object = value->u.object) object->Release();
            break;
        case typkind_collection:
            if (nuxo::VJSONArray* array = value->u.collection) array->Release();
            break;
        case typkind_pointer:
            if (VZqPointer* pointer = value->u.pointer) pointer->Release();
            break;
        default:
            if (IsArrayKind(value->kind)) {
                champvar_array* rec = AsArrayRecord(value);
                Handle block = rec->array.block;
                if (block == nullptr) break;
                int32_t count = rec->array.count;
                if (count >= 0) ReleaseArrayElements(rec, 0, count);
                effhandle(block);
            }
            break;
    }
}

void effcv(champvar* value) {
    DisposeCV(value);
    switch (value->kind) {
        case typkind_legacyText: value->u.text = ccrecord{0, nullptr}; break;
        case typkind_picture:
        case typkind_legacyPointer:
        case typkind_object:
        case typkind_pointer:
        case typkind_collection: std::memset(value->u.bytes, 0, 8); break;
        case typkind_blob: value->u.blob = blobrecord{0, nullptr}; break;
        case typkind_text: MakeEmptyInlineString(value->u.unitext); break;
        default:
            if (IsArrayKind(value->kind)) {
                // Only the header: rows of 2D arrays are 16-byte records inside a block.
                champvar_array* rec = AsArrayRecord(value);
                rec->array.count = 0;
                rec->array.block = nullptr;
            }
            break;
    }
    value->kind = typkind_undefined;
}

void ClearCV(champvar* value) {
    uint8_t kind = value->kind;
    switch (kind) {
        case typkind_alpha:
        case typkind_bool: value->u.bytes[0] = 0; break;
        case typkind_real: value->u.real = 0; break;
        case typkind_long8: value->u.long8 = 0; break;
        case typkind_int: value->u.integer = 0; break;
        case typkind_longint: value->u.longint = 0; break;
        case typkind_hour: value->u.hour = 0; break;
        case typkind_date: value->u.date = datum{0, 0, 0}; break;
        case typkind_string: value->u.string.text[0] = 0; break;
        case typkind_legacyText:
        case typkind_legacyPointer:
        case typkind_blob:
        case typkind_picture:
        case typkind_text:
            DisposeCV(value);
            if (kind == typkind_legacyText) value->u.text = ccrecord{0, nullptr};
            else if (kind == typkind_blob) value->u.blob = blobrecord{0, nullptr};
            else if (kind == typkind_text) MakeEmptyInlineString(value->u.unitext);
            else std::memset(value->u.bytes, 0, 8);
            break;
        case typkind_object: {
            nuxo::VJSONObject* object = value->u.object;
            value->u.object = nullptr;
            if (object != nullptr) object->Release();
            break;
        }
        case typkind_collection: {
            nuxo::VJSONArray* array = value->u.collection;
            value->u.collection = nullptr;
            if (array != nullptr) array->Release();
            break;
        }
        case typkind_pointer: {
            VZqPointer* pointer = value->u.pointer;
            value->u.pointer = nullptr;
            if (pointer != nullptr) pointer->Release();
            break;
        }
        case typkind_array2D: {
            champvar_array* rec = AsArrayRecord(value);
            if (rec->array.count == 0) break;
            if (DeleteArrayElems(value, 1, rec->array.count) == eDS_OK && rec->array.block != nullptr)
                ClearCV(AsValue(reinterpret_cast<champvar_array*>(RecordElementPtr(rec, 0))));
            break;
        }
        default:
            if (IsArrayKind(kind)) {
                champvar_array* rec = AsArrayRecord(value);
                if (rec->array.count > 0) DeleteArrayElems(value, 1, rec->array.count);
                if (rec->array.block == nullptr) break;
                uint8_t* zero = RecordElementPtr(rec, 0);
                switch (kind) {
                    case typkind_arrayLegacyText:
                    case typkind_arrayPicture:
                    case typkind_arrayBlob:
                    case typkind_arrayObject:
                    case typkind_arrayPointer: ReleaseArrayElements(rec, 0, 0); break;
                    case typkind_arrayText: {
                        auto* text = reinterpret_cast<VInlineStringRecord*>(zero);
                        ReleaseInlineStringBuffer(*text);
                        MakeEmptyInlineString(*text);
                        break;
                    }
                    default: break;
                }
                if (kind == typkind_arrayLegacyText) reinterpret_cast<ccrecord*>(zero)->length = 0;
                if (kind == typkind_arrayBlob) reinterpret_cast<blobrecord*>(zero)->size = 0;
            }
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Copies

void copy2cv(const champvar* source, champvar* destination) {
    uint8_t kind = source->kind;
    destination->kind = kind;
    switch (kind) {
        case typkind_alpha: std::memcpy(destination->u.alpha, source->u.alpha, size_t(source->u.alpha[0]) + 1); break;
        case typkind_real:
        case typkind_long8: destination->u.long8 = source->u.long8; break;
        case typkind_legacyText: destination->u.text = source->u.text; break;
        case typkind_date: destination->u.date = source->u.date; break;
        case typkind_bool: destination->u.boolean = source->u.boolean; break;
        case typkind_int: destination->u.integer = source->u.integer; break;
        case typkind_longint:
        case typkind_hour: destination->u.longint = source->u.longint; break;
        case typkind_picture:
        case typkind_legacyPointer:
        case typkind_object:
        case typkind_pointer:
        case typkind_collection: std::memcpy(destination->u.bytes, source->u.bytes, 8); break;
        case typkind_string: {
            int16_t width = source->u.string.width;
            uint8_t length = source->u.string.text[0];
            if (width >= 0 && length > width) length = uint8_t(width);
            destination->u.string.width = width;
            destination->u.string.text[0] = length;
            std::memcpy(destination->u.string.text + 1, source->u.string.text + 1, length);
            break;
        }
        case typkind_blob: destination->u.blob = source->u.blob; break;
        case typkind_text: destination->u.unitext = source->u.unitext; break;
        default:
            if (IsArrayKind(kind)) AsArrayRecord(destination)->array = AsArrayRecord(source)->array;
            break;
    }
}

namespace {

void EmptyBlock(champvar_array* rec) {
    rec->array.count = 0;
    rec->array.current = 0;
    rec->array.block = nouvhandle(0);
}

bool CopyArray(const champvar_array* source, champvar_array* destination) {
    uint8_t kind = source->kind;
    destination->kind = kind;
    destination->array.count = source->array.count;
    destination->array.current = source->array.current;
    Handle block = source->array.block;
    destination->array.block = nullptr;
    if (block == nullptr) return true;
    switch (kind) {
        case typkind_arrayReal:
        case typkind_arrayInteger:
        case typkind_arrayLongint:
        case typkind_arrayDate:
        case typkind_arrayLegacyPointer:
        case typkind_arrayBoolean:
        case typkind_arrayLong8:
        case typkind_arrayTime:
        case typkind_arrayString: {
            Handle copy = nullptr;
            if (handletohandle(block, &copy) == 0) {
                destination->array.block = copy;
                return true;
            }
            destination->array.count = 0;
            destination->array.current = 0;
            if (kind == typkind_arrayString) {
                Handle h = nouvhandle(4, 0);
                if (h != nullptr) StoreAt<int16_t>(*h, LoadAt<int16_t>(*block));
                destination->array.block = h;
            } else {
                destination->array.block = nouvhandle(0);
            }
            return false;
        }
        default: break;
    }
    Handle copy = nouvhandle(GetHandleSize(block));
    if (copy == nullptr) {
        EmptyBlock(destination);
        return false;
    }
    std::memset(*copy, 0, size_t(GetHandleSize(copy)));
    destination->array.block = copy;
    int32_t count = source->array.count;
    for (int32_t i = 0; i <= count; ++i) {
        uint8_t* s = RecordElementPtr(source, i);
        uint8_t* d = RecordElementPtr(destination, i);
        bool ok = true;
        switch (kind) {
            case typkind_array2D: {
                auto* row = reinterpret_cast<champvar_array*>(d);
                row->kind = typkind_undefined;
                ok = copycv(AsValue(reinterpret_cast<const champvar_array*>(s)), AsValue(row));
                break;
            }
            case typkind_arrayLegacyText: {
                auto* t = reinterpret_cast<ccrecord*>(d);
                *t = ccrecord{0, nullptr};
                ok = t->Assign(*reinterpret_cast<const ccrecord*>(s));
                break;
            }
            case typkind_arrayPicture: {
                auto* picture = LoadAt<nuxo::VPicture*>(s);
                if (picture != nullptr) StoreAt(d, new nuxo::VPicture(*picture));
                break;
            }
            case typkind_arrayBlob: {
                auto* from = reinterpret_cast<const blobrecord*>(s);
                auto* to = reinterpret_cast<blobrecord*>(d);
                Handle h = nullptr;
                ok = handletohandle(from->handle, &h) == 0;
                to->handle = h;
                to->size = GetHandleSize(h);
                break;
            }
            case typkind_arrayText: {
                auto* to = reinterpret_cast<VInlineStringRecord*>(d);
                *to = *reinterpret_cast<const VInlineStringRecord*>(s);
                RetainInlineStringBuffer(*to);
                to->tag = NextInlineStringTag();
                break;
            }
            case typkind_arrayObject: {
                auto* object = LoadAt<nuxo::VJSONObject*>(s);
                if (object != nullptr) object->Retain();
                StoreAt(d, object);
                break;
            }
            case typkind_arrayPointer: {
                auto* pointer = LoadAt<VZqPointer*>(s);
                if (pointer != nullptr) pointer->Retain();
                StoreAt(d, pointer);
                break;
            }
            default: break;
        }
        if (ok) continue;
        if (kind == typkind_array2D) {
            for (int32_t j = 0; j <= i; ++j) effcv(AsValue(reinterpret_cast<champvar_array*>(RecordElementPtr(destination, j))));
            sethsize(copy, 0);
            destination->array.count = 0;
            destination->array.current = 0;
        } else {
            // Elements past the failed one are still zero: deleting them frees nothing.
            DeleteArrayRecordElems(destination, 1, destination->array.count);
        }
        return false;
    }
    return true;
}

}  // namespace

bool copycv(const champvar* source, champvar* destination) {
    uint8_t kind = source->kind;
    if (destination->kind == kind && kind != typkind_undefined && kind != typkind_null) {
        if (kind != typkind_string || destination->u.string.width == source->u.string.width) {
            if (kind != typkind_arrayString || SameCVKind(source, destination))
                return copycv_update(source, destination);
        }
    }
    effcv(destination);
    destination->kind = kind;
    switch (kind) {
        case typkind_alpha:
        case typkind_real:
        case typkind_date:
        case typkind_bool:
        case typkind_int:
        case typkind_longint:
        case typkind_hour:
        case typkind_string:
        case typkind_long8: copy2cv(source, destination); return true;
        case typkind_legacyText: {
            destination->u.text = ccrecord{0, nullptr};
            Handle h = source->u.text.handle;
            if (h == nullptr) return true;
            int32_t size = source->u.text.GetLength();
            Handle copy = nullptr;
            if (handletohandle(h, &copy) != 0) return false;
            destination->u.text = ccrecord{size <= kMaxLegacyTextLength ? uint16_t(size) : uint16_t(0xFFFF), copy};
            return true;
        }
        case typkind_picture: {
            nuxo::VPicture* picture = source->u.picture;
            destination->u.picture = picture == nullptr ? nullptr : new nuxo::VPicture(*picture);
            return true;
        }
        case typkind_legacyPointer: {
            Handle copy = nullptr;
            bool ok = handletohandle(source->u.legacyPointer, &copy) == 0;
            destination->u.legacyPointer = copy;
            return ok;
        }
        case typkind_blob: {
            Handle copy = nullptr;
            bool ok = handletohandle(source->u.blob.handle, &copy) == 0;
            destination->u.blob = blobrecord{GetHandleSize(copy), copy};
            return ok;
        }
        case typkind_text: {
            VInlineStringRecord text = source->u.unitext;
            RetainInlineStringBuffer(text);
            text.tag = NextInlineStringTag();
            destination->u.unitext = text;
            return true;
        }
        case typkind_object:
            destination->u.object = source->u.object;
            if (nuxo::VJSONObject* object = source->u.object) object->Retain();
            return true;
        case typkind_collection:
            destination->u.collection = source->u.collection;
            if (nuxo::VJSONArray* array = source->u.collection) array->Retain();
            return true;
        case typkind_pointer:
            destination->u.pointer = source->u.pointer;
            if (VZqPointer* pointer = source->u.pointer) pointer->Retain();
            return true;
        default:
            if (IsArrayKind(kind)) return CopyArray(AsArrayRecord(source), AsArrayRecord(destination));
            return true;
    }
}

namespace {

// Copies the source handle's bytes into the destination's own handle. False when memory ran out,
// the destination handle then left as it was.
bool CopyHandleInto(Handle source, int32_t size, Handle* ioDestination) {
    Handle destination = *ioDestination;
    if (source == nullptr || size <= 0) {
        if (destination != nullptr) effhandle(ioDestination);
        return true;
    }
    if (destination == nullptr) {
        destination = nouvhandle(size);
        if (destination == nullptr) return false;
    } else if (sethsize(destination, size) != 0) {
        return false;
    }
    std::memcpy(*destination, *source, size_t(size));
    *ioDestination = destination;
    return true;
}

}  // namespace

bool copycv_update(const champvar* source, champvar* destination) {
    uint8_t kind = source->kind;
    if (destination->kind != kind) return false;
    switch (kind) {
        case typkind_alpha:
        case typkind_real:
        case typkind_date:
        case typkind_bool:
        case typkind_int:
        case typkind_longint:
        case typkind_hour:
        case typkind_long8: copy2cv(source, destination); return true;
        case typkind_legacyText: {
            Handle h = destination->u.text.handle;
            Handle s = source->u.text.handle;
            if (h != s) {
                // A failed copy keeps the old content and length, and says so.
                if (!CopyHandleInto(s, source->u.text.GetLength(), &h)) return false;
                destination->u.text.handle = h;
            }
            destination->u.text.length = s == nullptr ? 0 : source->u.text.length;
            return true;
        }
        case typkind_legacyPointer: {
            Handle h = destination->u.legacyPointer;
            Handle s = source->u.legacyPointer;
            if (h == s) return true;
            if (!CopyHandleInto(s, GetHandleSize(s), &h)) return false;
            destination->u.legacyPointer = h;
            return true;
        }
        case typkind_blob: {
            Handle h = destination->u.blob.handle;
            Handle s = source->u.blob.handle;
            if (h != s) {
                if (!CopyHandleInto(s, GetHandleSize(s), &h)) return false;
                destination->u.blob.handle = h;
            }
            destination->u.blob.size = s == nullptr ? 0 : source->u.blob.size;
            return true;
        }
        case typkind_picture: {
            nuxo::VPicture* s = source->u.picture;
            nuxo::VPicture* d = destination->u.picture;
            if (s == d) return true;
            if (s == nullptr) {
                delete d;
                destination->u.picture = nullptr;
            } else if (d == nullptr) {
                destination->u.picture = new nuxo::VPicture(*s);
            } else {
                d->FromVPicture_Retain(s, false, false);
            }
            return true;
        }
        case typkind_string:
            if (destination->u.string.width != source->u.string.width) return false;
            copy2cv(source, destination);
            return true;
        case typkind_text: {
            VInlineStringRecord s = source->u.unitext;
            VInlineStringRecord d = destination->u.unitext;
            if (s.buffer != d.buffer) {
                RetainInlineStringBuffer(s);
                ReleaseInlineStringBuffer(d);
                d.buffer = s.buffer;
                d.capacity = s.capacity;
            }
            d.length = s.length;
            destination->u.unitext = d;
            return true;
        }
        case typkind_object: {
            nuxo::VJSONObject* s = source->u.object;
            nuxo::VJSONObject* d = destination->u.object;
            if (s != d) {
                if (s != nullptr) s->Retain();
                destination->u.object = s;
                if (d != nullptr) d->Release();
            }
            return true;
        }
        case typkind_collection: {
            nuxo::VJSONArray* s = source->u.collection;
            nuxo::VJSONArray* d = destination->u.collection;
            if (s != d) {
                if (s != nullptr) s->Retain();
                destination->u.collection = s;
                if (d != nullptr) d->Release();
            }
            return true;
        }
        case typkind_pointer: {
            VZqPointer* s = source->u.pointer;
            VZqPointer* d = destination->u.pointer;
            if (s != d) {
                if (s != nullptr) s->Retain();
                destination->u.pointer = s;
                if (d != nullptr) d->Release();
            }
            return true;
        }
        case typkind_undefined:
        case typkind_null: return true;
        default:
            if (!IsArrayKind(kind)) return false;
            if (kind == typkind_arrayString && GetArrayElementSize(source) != GetArrayElementSize(destination)) return false;
            if (AsArrayRecord(source)->array.block == AsArrayRecord(destination)->array.block) {
                destination->u.array.count = source->u.array.count;
                destination->u.array.current = source->u.array.current;
                return true;
            }
            effcv(destination);
            return CopyArray(AsArrayRecord(source), AsArrayRecord(destination));
    }
}

namespace {

// Replaces an object or collection reference by its clone; false when cloning failed.
template <class T>
bool CloneReference(T*& ioReference, nuxo::VJSONCloner& cloner) {
    T* old = ioReference;
    if (old == nullptr) return true;
    nuxo::VJSONValue result;
    nuxo::VError error;
    if constexpr (std::is_same_v<T, nuxo::VJSONObject>) error = cloner.CloneObject(old, result);
    else error = cloner.CloneArray(old, result);
    T* clone = nullptr;
    if constexpr (std::is_same_v<T, nuxo::VJSONObject>) clone = result.GetObject();
    else clone = result.GetArray();
    if (clone != nullptr) clone->Retain();
    ioReference = clone;
    old->Release();
    return error == nuxo::VE_OK && clone != nullptr;
}

bool CloneObjectArray(champvar_array* rec, nuxo::VJSONCloner& cloner) {
    if (rec->array.block == nullptr) return true;
    for (int32_t i = 0; i <= rec->array.count; ++i) {
        uint8_t* p = RecordElementPtr(rec, i);
        auto* object = LoadAt<nuxo::VJSONObject*>(p);
        bool ok = CloneReference(object, cloner);
        StoreAt(p, object);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool copycv_clone(const champvar* source, champvar* destination, bool copyShared) {
    destination->kind = typkind_undefined;
    if (!copycv(source, destination)) return false;
    nuxo::VJSONCloner cloner(copyShared ? nuxo::kJSONCloneCopyAll : nuxo::kJSONCloneKeepShared);
    switch (destination->kind) {
        case typkind_object: {
            nuxo::VJSONObject* object = destination->u.object;
            bool ok = CloneReference(object, cloner);
            destination->u.object = object;
            return ok;
        }
        case typkind_collection: {
            nuxo::VJSONArray* array = destination->u.collection;
            bool ok = CloneReference(array, cloner);
            destination->u.collection = array;
            return ok;
        }
        case typkind_arrayObject: return CloneObjectArray(AsArrayRecord(destination), cloner);
        case typkind_array2D: {
            champvar_array* rec = AsArrayRecord(destination);
            if (rec->array.block == nullptr) return true;
            auto* row0 = reinterpret_cast<champvar_array*>(RecordElementPtr(rec, 0));
            if (row0->kind != typkind_arrayObject) return true;
            for (int32_t i = 0; i <= rec->array.count; ++i)
                if (!CloneObjectArray(reinterpret_cast<champvar_array*>(RecordElementPtr(rec, i)), cloner)) return false;
            return true;
        }
        default: return true;
    }
}

bool EqualCVReferences(const champvar* value1, const champvar* value2) {
    uint8_t kind = value1->kind;
    if (kind != value2->kind) return false;
    switch (kind) {
        case typkind_legacyText: return value1->u.text.handle == value2->u.text.handle;
        case typkind_picture:
        case typkind_legacyPointer:
        case typkind_object:
        case typkind_pointer:
        case typkind_collection: return std::memcmp(value1->u.bytes, value2->u.bytes, 8) == 0;
        case typkind_blob: return value1->u.blob.handle == value2->u.blob.handle;
        case typkind_text: return value1->u.unitext.tag == value2->u.unitext.tag;
        default:
            if (IsArrayKind(kind)) return value1->u.array.block == value2->u.array.block;
            return false;
    }
}
