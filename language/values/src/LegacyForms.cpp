// Legacy forms of values around plug-in calls: pointer objects and their 42-byte records, and the
// Unicode buffers handed to plug-ins, which must own exactly their text.
#include "LegacyForms.h"

#include <cstring>

#include "VZqPointer.h"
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
