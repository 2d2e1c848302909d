// What the buffer and stream forms of values share: the kinds that travel as arrays, the room
// their elements take on the wire and in the element block, the rule for 2D rows, and the three
// forms of a legacy pointer record.
#pragma once

#include <cstdint>
#include <cstring>

#include "ValuesInternal.h"
#include "calculs.h"

// The array kinds both forms carry (13 to 19, 21, 22, 31, 32, 34, 39).
inline bool IsSerialArrayKind(uint8_t kind) {
    return (kind >= typkind_array2D && kind <= typkind_arrayPicture) || kind == typkind_arrayString ||
           kind == typkind_arrayBoolean || kind == typkind_arrayBlob || kind == typkind_arrayTime ||
           kind == typkind_arrayText || kind == typkind_arrayObject;
}

// A row of a 2D array is a one-dimensional array: its slot holds an array header alone.
inline bool IsOneDimensionalArrayKind(uint8_t kind) { return kind != typkind_array2D && IsSerialArrayKind(kind); }

// The least bytes one element takes in either form, its slot in the element block, and whether
// the block starts zero-filled (elements that own something). String and boolean arrays are
// sized apart.
struct ElementForm {
    int32_t least;
    int32_t slot;
    bool zeroFilled;
};

inline ElementForm FormOf(uint8_t kind) {
    switch (kind) {
        case typkind_array2D: return {9, 16, true};
        case typkind_arrayReal: return {10, 8, false};
        case typkind_arrayInteger: return {2, 2, false};
        case typkind_arrayLongint:
        case typkind_arrayTime: return {4, 4, false};
        case typkind_arrayDate: return {6, 6, false};
        case typkind_arrayLegacyText: return {2, 10, true};
        case typkind_arrayPicture: return {4, 8, true};
        case typkind_arrayBlob: return {4, 12, true};
        case typkind_arrayText: return {4, 20, true};
        case typkind_arrayObject: return {4, 8, true};
        case typkind_arrayString: return {0, 0, false};
        default: return {1, 1, false};
    }
}

// A string array's element size: even, 2 to 256.
inline bool IsValidStringSlot(int32_t z) { return z >= 2 && z <= 256 && z % 2 == 0; }

// A legacy pointer handle as it is written: the null form (no handle, a variable without a name,
// a field record of table 0 and field 0), a variable (name cut to 31 characters) or a field.
struct LegacyPointerForm {
    enum { kNull, kVariable, kField } kind;
    uint8_t scope;
    int32_t index;
    uint8_t name[32];
    int16_t table;
    int16_t field;
};

inline LegacyPointerForm GetLegacyPointerForm(Handle h) {
    pointeurrec record = LegacyPointerRecord(h);
    const uint8_t* r = record.bytes;
    LegacyPointerForm form{};
    form.field = LoadAt<int16_t>(r + 2);
    form.table = LoadAt<int16_t>(r + 4);
    bool variable = r[0] != 0;
    if (h == nullptr || (variable && r[kPointerNameOffset] == 0) || (!variable && form.table == 0 && form.field == 0)) {
        form.kind = LegacyPointerForm::kNull;
    } else if (variable) {
        form.kind = LegacyPointerForm::kVariable;
        form.scope = r[1];
        form.index = LoadAt<int32_t>(r + kPointerIndexOffset);
        form.name[0] = r[kPointerNameOffset] > 31 ? 31 : r[kPointerNameOffset];
        std::memcpy(form.name + 1, r + kPointerNameOffset + 1, form.name[0]);
    } else {
        form.kind = LegacyPointerForm::kField;
    }
    return form;
}

// A new 42-byte legacy record (null without memory): a variable (marker 1, scope, name, index in
// memory order) or a field (marker 0, field and table numbers).
inline Handle NewLegacyVariableRecord(uint8_t scope, const uint8_t* name, int32_t index) {
    Handle h = nouvhandle(int32_t(sizeof(pointeurrec)), 0);
    if (h == nullptr) return nullptr;
    auto* r = reinterpret_cast<uint8_t*>(*h);
    r[0] = 1;
    r[1] = scope;
    std::memcpy(r + kPointerNameOffset, name, size_t(name[0]) + 1);
    StoreAt<int32_t>(r + kPointerIndexOffset, index);
    return h;
}

inline Handle NewLegacyFieldRecord(int16_t table, int16_t field) {
    Handle h = nouvhandle(int32_t(sizeof(pointeurrec)), 0);
    if (h == nullptr) return nullptr;
    StoreAt<int16_t>(*h + 2, field);
    StoreAt<int16_t>(*h + 4, table);
    return h;
}
