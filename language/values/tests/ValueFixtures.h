// Small builders of language values for the tests.
#pragma once

#include <cstring>
#include <string>

#include "LegacyHandles.h"
#include "ZqArrays.h"
#include "calculs.h"
#include "nuxo/VInlineString.h"
#include "nuxo/VString.h"

// Packed fields are read by value: the test macros bind references, which a packed field's
// address may not allow.
template <class T>
T Copy(T value) {
    return value;
}

// Plain values of one kind, by value (nothing to dispose). In a namespace of their own: some tests
// name helpers of theirs alike.
namespace value_fixtures {

inline champvar Kind(uint8_t kind) {
    champvar v{};
    v.kind = kind;
    return v;
}
inline champvar Real(double r) {
    champvar v = Kind(typkind_real);
    v.u.real = r;
    return v;
}
// Also a time, or another kind held as a longint.
inline champvar Long(int32_t l, uint8_t kind = typkind_longint) {
    champvar v = Kind(kind);
    v.u.longint = l;
    return v;
}
inline champvar Long8(int64_t l) {
    champvar v = Kind(typkind_long8);
    v.u.long8 = l;
    return v;
}
inline champvar Bool(bool b) {
    champvar v = Kind(typkind_bool);
    v.u.boolean = b ? 1 : 0;
    return v;
}
inline champvar Date(int day, int month, int year) {
    champvar v = Kind(typkind_date);
    v.u.date = datum{int16_t(day), int16_t(month), int16_t(year)};
    return v;
}
inline champvar Time(int32_t seconds) { return Long(seconds, typkind_hour); }

}  // namespace value_fixtures

// Owns one value and disposes it at the end of the test.
struct StValue {
    champvar v;
    StValue() {
        std::memset(&v, 0, sizeof v);
        v.kind = typkind_undefined;
    }
    ~StValue() { effcv(&v); }
    StValue(const StValue&) = delete;
    StValue& operator=(const StValue&) = delete;
    champvar* get() { return &v; }
};

inline void SetLegacyText(champvar* value, const std::string& text) {
    value->kind = typkind_legacyText;
    Handle h = text.empty() ? nullptr : nouvhandle(int32_t(text.size()));
    if (h != nullptr) std::memcpy(*h, text.data(), text.size());
    value->u.text = ccrecord{text.size() > 32000 ? uint16_t(0xFFFF) : uint16_t(text.size()), h};
}

inline void SetText(champvar* value, const nuxo::VString& text) {
    value->kind = typkind_text;
    int32_t length = 0, capacity = 0;
    UniChar* buffer = text.RetainBuffer(&length, &capacity);
    value->u.unitext = VInlineStringRecord{length, buffer, uint32_t(capacity), NextInlineStringTag()};
}

inline nuxo::VString TextOf(const champvar* value) {
    nuxo::VInlineString inlineText = ToInlineString(value->u.unitext);
    return nuxo::VString(inlineText);
}

inline void SetAlpha(champvar* value, const std::string& text) {
    value->kind = typkind_alpha;
    value->u.alpha[0] = uint8_t(text.size());
    std::memcpy(value->u.alpha + 1, text.data(), text.size());
}

inline void SetFixed(champvar* value, int16_t width, const std::string& text) {
    value->kind = typkind_string;
    value->u.string.width = width;
    value->u.string.text[0] = uint8_t(text.size());
    std::memcpy(value->u.string.text + 1, text.data(), text.size());
}

inline std::string PascalOf(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

inline int32_t LongAt(const champvar* array, int32_t index) {
    int32_t v;
    std::memcpy(&v, GetArrayElementPtr(array, index), 4);
    return v;
}
inline void SetLongAt(champvar* array, int32_t index, int32_t v) { std::memcpy(GetArrayElementPtr(array, index), &v, 4); }
