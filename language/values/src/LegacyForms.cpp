// Legacy forms of values around plug-in calls and in old data: pointer objects and their 42-byte
// records, pictures and their handles, arrays of 10-byte reals, and the Unicode buffers handed to
// plug-ins, which must own exactly their text.
#include "LegacyForms.h"

#include <cstring>

#include "ExtendedReals.h"
#include "VZqPointer.h"
#include "nuxo/VPicture.h"
#include "ValuesInternal.h"
#include "ZqArrays.h"

namespace {

// Converts a pointer array record into a legacy pointer array record, or the reverse.
int32_t ConvertPointerArrayRecord(champvar_array* rec, bool toLegacy, bool disposeOld) {
    int32_t count = rec->array.count;
    Handle old = rec->array.block;
    int32_t size = toLegacy ? 42 : 8;
    Handle block = nouvhandle(int32_t((int64_t(count) + 1) * size), 0);
    if (block == nullptr) return eDS_Memory;
    const uint8_t* from = reinterpret_cast<const uint8_t*>(HandleData(old));
    uint8_t* to = reinterpret_cast<uint8_t*>(*block);
    for (int32_t i = 1; i <= count && from != nullptr; ++i) {
        if (toLegacy) {
            pointeurrec record;
            std::memset(&record, 0, sizeof record);
            if (auto* pointer = LoadAt<VZqPointer*>(from + 8 * int64_t(i))) pointer->GetLegacyPointer(record);
            else GetNullPointer(&record);
            std::memcpy(to + 42 * int64_t(i), &record, sizeof record);
        } else {
            StoreAt<VZqPointer*>(to + 8 * int64_t(i), VZqPointer::CreateFromLegacy(LoadAt<pointeurrec>(from + 42 * int64_t(i))));
        }
    }
    if (disposeOld) {
        ReleaseArrayElements(rec, 0, count);
        effhandle(old);
    }
    rec->kind = toLegacy ? typkind_arrayLegacyPointer : typkind_arrayPointer;
    rec->array.block = block;
    return eDS_OK;
}

// A 2D array whose row 0 is of the kind: every row converted, in a duplicate of the row block
// unless the old form is disposed of.
template <class ConvertRow>
int32_t ConvertRows(champvar* value, bool disposeOld, ConvertRow convert) {
    Handle rows = value->u.array.block;
    Handle copy = nullptr;
    if (handletohandle(rows, &copy) != 0) return eDS_Memory;
    if (disposeOld) effhandle(rows);
    value->u.array.block = copy;
    int32_t count = value->u.array.count;
    for (int32_t i = 0; i <= count; ++i) {
        int32_t code = convert(reinterpret_cast<champvar_array*>(*copy) + i);
        if (code != eDS_OK) return code;
    }
    return eDS_OK;
}

uint8_t RowKind(const champvar* value) {
    if (value->kind != typkind_array2D || value->u.array.block == nullptr) return typkind_undefined;
    return reinterpret_cast<const champvar_array*>(*value->u.array.block)->kind;
}

int32_t ConvertPointers(champvar* value, bool toLegacy, bool disposeOld, bool* outConverted) {
    if (outConverted != nullptr) *outConverted = false;
    uint8_t single = toLegacy ? typkind_pointer : typkind_legacyPointer;
    uint8_t array = toLegacy ? typkind_arrayPointer : typkind_arrayLegacyPointer;
    if (value->kind == single) {
        int32_t code = eDS_OK;
        if (toLegacy) {
            VZqPointer* pointer = value->u.pointer;
            Handle h = nullptr;
            if (pointer != nullptr) {
                h = nouvhandle(42);
                if (h == nullptr) code = eDS_Memory;
                else pointer->GetLegacyPointer(*reinterpret_cast<pointeurrec*>(*h));
                if (disposeOld) pointer->Release();
            }
            value->kind = typkind_legacyPointer;
            value->u.legacyPointer = h;
        } else {
            Handle h = value->u.legacyPointer;
            VZqPointer* pointer = h == nullptr ? nullptr : VZqPointer::CreateFromLegacy(LegacyPointerRecord(h));
            if (disposeOld) effhandle(h);
            value->kind = typkind_pointer;
            value->u.pointer = pointer;
        }
        if (outConverted != nullptr) *outConverted = true;
        return code;
    }
    if (value->kind == array) return ConvertPointerArrayRecord(AsArrayRecord(value), toLegacy, disposeOld);
    if (RowKind(value) == array) {
        if (outConverted != nullptr) *outConverted = true;
        return ConvertRows(value, disposeOld,
                           [&](champvar_array* row) { return ConvertPointerArrayRecord(row, toLegacy, disposeOld); });
    }
    return eDS_OK;
}

// A picture's handle form: its stored bytes. A null picture gives a null handle; false when
// memory ran out.
bool PictureToHandle(const nuxo::VPicture* picture, Handle& outHandle) {
    outHandle = nullptr;
    if (picture == nullptr) return true;
    int64_t size = picture->GetDataSize();
    if (size < 0 || size > INT32_MAX) return false;
    Handle handle = nouvhandle(int32_t(size));
    if (handle == nullptr) return false;
    if (size > 0) std::memcpy(*handle, picture->GetDataPtr(), size_t(size));
    outHandle = handle;
    return true;
}

nuxo::VPicture* PictureFromHandle(Handle handle) {
    if (handle == nullptr) return new nuxo::VPicture();
    return new nuxo::VPicture(*handle, nuxo::VSize(GetHandleSize(handle)));
}

void FreeArrayBlock(champvar_array* rec) {
    ReleaseArrayElements(rec, 0, rec->array.count);
    effhandle(rec->array.block);
    rec->array.block = nullptr;
}

// Picture objects of a picture array record into a new block of handles in another record (or the
// same). On failure the destination is undefined (and with disposeOld the source is freed all the
// same, so nothing is lost track of).
int32_t PicturesToHandles(champvar_array* from, champvar_array* to, bool disposeOld) {
    int32_t count = from->array.count;
    int16_t current = from->array.current;
    const uint8_t* old = reinterpret_cast<const uint8_t*>(HandleData(from->array.block));
    Handle block = nouvhandle(int32_t((int64_t(count) + 1) * 8), 0);
    bool ok = block != nullptr;
    for (int32_t i = 0; ok && old != nullptr && i <= count; ++i) {
        Handle handle = nullptr;
        ok = PictureToHandle(LoadAt<nuxo::VPicture*>(old + 8 * int64_t(i)), handle);
        if (ok) StoreAt<Handle>(reinterpret_cast<uint8_t*>(*block) + 8 * int64_t(i), handle);
    }
    if (!ok && block != nullptr) {
        for (int32_t i = 0; i <= count; ++i) {
            Handle handle = LoadAt<Handle>(reinterpret_cast<uint8_t*>(*block) + 8 * int64_t(i));
            if (handle != nullptr) effhandle(handle);
        }
        effhandle(block);
    }
    if (disposeOld) FreeArrayBlock(from);
    if (!ok) {
        to->kind = typkind_undefined;
        return eDS_Memory;
    }
    to->kind = typkind_arrayPicture;
    to->array = arrayheader{count, block, current};
    return eDS_OK;
}

// The inverse: handles of a picture array record into new picture objects.
int32_t HandlesToPictures(champvar_array* from, champvar_array* to, bool disposeOld) {
    int32_t count = from->array.count;
    int16_t current = from->array.current;
    Handle oldBlock = from->array.block;
    const uint8_t* old = reinterpret_cast<const uint8_t*>(HandleData(oldBlock));
    Handle block = nouvhandle(int32_t((int64_t(count) + 1) * 8), 0);
    if (block == nullptr) {
        to->kind = typkind_undefined;
        return eDS_Memory;
    }
    for (int32_t i = 0; i <= count; ++i) {
        Handle handle = old != nullptr ? LoadAt<Handle>(old + 8 * int64_t(i)) : nullptr;
        StoreAt<nuxo::VPicture*>(reinterpret_cast<uint8_t*>(*block) + 8 * int64_t(i), PictureFromHandle(handle));
    }
    if (disposeOld) {
        for (int32_t i = 0; old != nullptr && i <= count; ++i) {
            Handle handle = LoadAt<Handle>(old + 8 * int64_t(i));
            if (handle != nullptr) effhandle(handle);
        }
        effhandle(oldBlock);
        from->array.block = nullptr;
        from->array.count = 0;
    }
    to->kind = typkind_arrayPicture;
    to->array = arrayheader{count, block, current};
    return eDS_OK;
}

// A handle of reals of one width into a new handle of the other; the old handle stays.
int32_t ConvertRealHandle(Handle* ioReals, bool toEight) {
    Handle old = *ioReals;
    if (old == nullptr) return eDS_OK;
    int32_t from = toEight ? 10 : 8;
    int32_t to = toEight ? 8 : 10;
    // Every element is converted: the count is not cut to 16 bits.
    int64_t count = GetHandleSize(old) / from;
    if (count * to > INT32_MAX) return eDS_Memory;
    Handle converted = nouvhandle(int32_t(count * to));
    if (converted == nullptr) return eDS_Memory;
    const uint8_t* source = reinterpret_cast<const uint8_t*>(*old);
    uint8_t* target = reinterpret_cast<uint8_t*>(*converted);
    for (int64_t i = 0; i < count; ++i) {
        if (toEight) {
            double real = 0;
            Convert10To8(source + 10 * i, &real);
            StoreAt(target + 8 * i, real);
        } else {
            Convert8To10(LoadAt<double>(source + 8 * i), target + 10 * i);
        }
    }
    *ioReals = converted;
    return eDS_OK;
}

int32_t ConvertRealRows(Handle* ioRows, bool toEight) {
    Handle rows = *ioRows;
    if (rows == nullptr || GetHandleSize(rows) < int32_t(sizeof(champvar_array))) return eDS_OK;
    auto* old = reinterpret_cast<champvar_array*>(*rows);
    if (old[0].kind != typkind_arrayReal) return eDS_OK;
    int32_t size = GetHandleSize(rows);
    int32_t count = size / int32_t(sizeof(champvar_array));
    Handle copy = nouvhandle(size, 0);
    if (copy == nullptr) return eDS_Memory;
    auto* rowsCopy = reinterpret_cast<champvar_array*>(*copy);
    for (int32_t i = 0; i < count; ++i) {
        champvar_array row = reinterpret_cast<champvar_array*>(*rows)[i];
        Handle elements = row.array.block;
        if (ConvertRealHandle(&elements, toEight) != eDS_OK) {
            for (int32_t j = 0; j < i; ++j)
                if (rowsCopy[j].array.block != nullptr) effhandle(rowsCopy[j].array.block);
            effhandle(copy);
            return eDS_Memory;
        }
        row.array.block = elements;
        rowsCopy[i] = row;
    }
    *ioRows = copy;
    return eDS_OK;
}

bool NeedsOwnBuffer(const VInlineStringRecord& text) {
    return text.buffer != nullptr && (GetInlineStringRefCount(text) > 1 || text.capacity != uint32_t(text.length));
}

bool PrepareTextArrayRecord(champvar_array* rec) {
    bool ok = true;
    for (int32_t i = 0; i <= rec->array.count; ++i) {
        auto* text = reinterpret_cast<VInlineStringRecord*>(RecordElementPtr(rec, i));
        VInlineStringRecord copy = *text;
        if (NeedsOwnBuffer(copy)) {
            ok = CopyInlineString(copy) && ok;
            *text = copy;
        }
    }
    return ok;
}

}  // namespace

int32_t ConvertVZqPointerToPointeurrec(champvar* value, bool disposeOld, bool* outConverted) {
    return ConvertPointers(value, true, disposeOld, outConverted);
}

int32_t ConvertPointeurrecToVZqPointer(champvar* value, bool disposeOld, bool* outConverted) {
    return ConvertPointers(value, false, disposeOld, outConverted);
}

bool TestConvertVZqPointerToPointeurrec(const champvar* value) {
    return value->kind == typkind_pointer || value->kind == typkind_arrayPointer || RowKind(value) == typkind_arrayPointer;
}

bool PrepareCVForExport(champvar* value) {
    switch (value->kind) {
        case typkind_text: {
            VInlineStringRecord text = value->u.unitext;
            if (!NeedsOwnBuffer(text)) return true;
            bool ok = CopyInlineString(text);
            value->u.unitext = text;
            return ok;
        }
        case typkind_arrayText: return value->u.array.block == nullptr || PrepareTextArrayRecord(AsArrayRecord(value));
        case typkind_array2D: {
            if (RowKind(value) != typkind_arrayText) return true;
            bool ok = true;
            for (int32_t i = 0; i <= value->u.array.count; ++i)
                ok = PrepareTextArrayRecord(reinterpret_cast<champvar_array*>(*value->u.array.block) + i) && ok;
            return ok;
        }
        default: return true;
    }
}

void CheckInlineStringAfterPluginCall(VInlineStringRecord& text) {
    if (text.buffer == nullptr) {
        text.length = 0;
        return;
    }
    if (text.length < 0) text.length = 0;
    if (uint32_t(text.length) > text.capacity) text.length = int32_t(text.capacity);
    if (text.buffer[text.length] != 0) text.buffer[text.length] = 0;
}

int32_t ConvertVPictureToPicHandle(champvar* value, bool disposeOld, bool* outConverted) {
    if (outConverted != nullptr) *outConverted = false;
    if (value->kind == typkind_picture) {
        nuxo::VPicture* picture = value->u.picture;
        Handle handle = nullptr;
        bool ok = PictureToHandle(picture, handle);
        if (disposeOld) delete picture;
        value->u.blob = blobrecord{GetHandleSize(handle), handle};
        if (outConverted != nullptr) *outConverted = true;
        return ok ? eDS_OK : eDS_Memory;
    }
    if (value->kind == typkind_arrayPicture) {
        if (outConverted != nullptr) *outConverted = true;
        return PicturesToHandles(AsArrayRecord(value), AsArrayRecord(value), disposeOld);
    }
    if (RowKind(value) == typkind_arrayPicture) {
        if (outConverted != nullptr) *outConverted = true;
        return ConvertRows(value, disposeOld, [&](champvar_array* row) { return PicturesToHandles(row, row, disposeOld); });
    }
    return eDS_OK;
}

int32_t ConvertVPictureArrayToPicHandleArray(champvar* source, champvar* destination, bool disposeOld) {
    if (source->kind != typkind_arrayPicture) return eDS_BadKind;
    return PicturesToHandles(AsArrayRecord(source), AsArrayRecord(destination), disposeOld);
}

int32_t ConvertPicHandleToVPicture(champvar* value, bool /*option1*/, bool disposeOld, bool /*option2*/,
                                   bool* outConverted) {
    if (outConverted != nullptr) *outConverted = false;
    if (value->kind == typkind_picture) {
        Handle handle = value->u.blob.handle;
        value->u.picture = handle == nullptr ? nullptr : PictureFromHandle(handle);
        if (disposeOld && handle != nullptr) effhandle(handle);
        if (outConverted != nullptr) *outConverted = true;
        return eDS_OK;
    }
    if (value->kind == typkind_arrayPicture) {
        if (outConverted != nullptr) *outConverted = true;
        return HandlesToPictures(AsArrayRecord(value), AsArrayRecord(value), disposeOld);
    }
    if (RowKind(value) == typkind_arrayPicture) {
        if (outConverted != nullptr) *outConverted = true;
        return ConvertRows(value, disposeOld, [&](champvar_array* row) { return HandlesToPictures(row, row, disposeOld); });
    }
    return eDS_OK;
}

int32_t ConvertPicHandleArrayToVPictureArray(champvar* source, champvar* destination, bool disposeOld) {
    if (source->kind != typkind_arrayPicture) return eDS_BadKind;
    return HandlesToPictures(AsArrayRecord(source), AsArrayRecord(destination), disposeOld);
}

bool TestConvertVPictureToPicHandle(const champvar* value) {
    return value->kind == typkind_picture || value->kind == typkind_arrayPicture || RowKind(value) == typkind_arrayPicture;
}

int32_t ConvertArray10To8(Handle* ioReals) { return ConvertRealHandle(ioReals, true); }
int32_t ConvertArray8To10(Handle* ioReals) { return ConvertRealHandle(ioReals, false); }
int32_t ConvertArray2D10To8(Handle* ioRows) { return ConvertRealRows(ioRows, true); }
int32_t ConvertArray2D8To10(Handle* ioRows) { return ConvertRealRows(ioRows, false); }
