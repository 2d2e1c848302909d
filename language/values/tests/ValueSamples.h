// Values of every kind the serial forms hold, the byte helpers of their tables, and a table the
// structure knows, shared by the buffer and stream form tests.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "BufferTestSupport.h"
#include "LanguageDatabase.h"
#include "VZqPointer.h"
#include "ValuesInternal.h"
#include "ValueFixtures.h"
#include "ZqArrays.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VPicture.h"

inline Bytes L32(int32_t v, bool swap) {
    auto u = uint32_t(v);
    Bytes le{uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    return swap ? Bytes(le.rbegin(), le.rend()) : le;
}
inline Bytes L16(int16_t v, bool swap) {
    auto u = uint16_t(v);
    return swap ? Bytes{uint8_t(u >> 8), uint8_t(u)} : Bytes{uint8_t(u), uint8_t(u >> 8)};
}

// A database holding one table, 7, open for field pointers to resolve.
struct StTable {
    struct Table : ILanguageTable {
        int16_t GetTableNo() const override { return 7; }
        int32_t CountFields() const override { return 0; }
        bool FieldExists(int16_t) const override { return false; }
        void GetValidFields(std::vector<int16_t>& outFields) const override { outFields.clear(); }
        bool IsDeleted() const override { return false; }
        bool IsFieldSubTable(int16_t) const override { return false; }
        ILanguageTable* GetSubTable(int16_t) override { return nullptr; }
        void GetName(nuxo::VString& outName) const override { outName = nuxo::VString("T"); }
        void GetFieldName(int16_t, nuxo::VString& outName) const override { outName.Clear(); }
    };
    struct Database : ILanguageDatabase {
        bool WithDotSyntax() const override { return true; }
        bool WithUnicodeTokens() const override { return true; }
        int16_t GetLastTableNo() const override { return 7; }
        ILanguageTable* GetCritHandle(int16_t table) const override { return table == 7 ? &fTable : nullptr; }
        int16_t FindTableNoByEngineName(const nuxo::VString&) const override { return 0; }
        ILanguageConstants* GetConstantsManager() const override { return nullptr; }
        ILanguagePlugins* GetPluginList() const override { return nullptr; }
        ILanguageMethod* RetainRunnableMethodInfo(const nuxo::VString&) const override { return nullptr; }
        void GetMethodNames(std::vector<nuxo::VString>& outNames) const override { outNames.clear(); }
        mutable Table fTable;
    };

    StTable() : previous(gLanguageDatabase) { gLanguageDatabase = &database; }
    ~StTable() { gLanguageDatabase = previous; }
    StTable(const StTable&) = delete;
    StTable& operator=(const StTable&) = delete;

    Database database;
    ILanguageDatabase* previous;
};

using Builder = std::function<void(champvar*)>;

struct Sample {
    const char* name;
    Builder build;
};

inline void SetPointer(champvar* v, VZqPointer* p) {
    v->kind = typkind_pointer;
    v->u.pointer = p;
}

inline const uint8_t kNameTotal[] = "\005total";

// A value of every kind the form holds, arrays with elements of their own.
inline std::vector<Sample> Samples() {
    return {
        {"real", [](champvar* v) { v->kind = typkind_real; v->u.real = -1234.5e-3; }},
        {"legacy text", [](champvar* v) { SetLegacyText(v, "na\x95ve"); }},
        {"empty legacy text", [](champvar* v) { SetLegacyText(v, ""); }},
        {"picture", [](champvar* v) { v->kind = typkind_picture; v->u.picture = new nuxo::VPicture("PNGDATA", 7); }},
        {"null picture", [](champvar* v) { v->kind = typkind_picture; v->u.picture = nullptr; }},
        {"date", [](champvar* v) { v->kind = typkind_date; v->u.date = datum{17, 3, 2026}; }},
        {"undefined", [](champvar* v) { v->kind = typkind_undefined; }},
        {"null", [](champvar* v) { v->kind = typkind_null; }},
        {"boolean", [](champvar* v) { v->kind = typkind_bool; v->u.boolean = 1; }},
        {"integer", [](champvar* v) { v->kind = typkind_int; v->u.integer = -300; }},
        {"longint", [](champvar* v) { v->kind = typkind_longint; v->u.longint = 70000; }},
        {"time", [](champvar* v) { v->kind = typkind_hour; v->u.hour = 3600; }},
        {"long8", [](champvar* v) { v->kind = typkind_long8; v->u.long8 = -(int64_t(1) << 40); }},
        {"fixed string", [](champvar* v) { SetFixed(v, 12, "abc"); }},
        {"blob", [](champvar* v) {
             v->kind = typkind_blob;
             Handle h = nouvhandle(3);
             std::memcpy(*h, "\0\1\2", 3);
             v->u.blob = blobrecord{3, h};
         }},
        {"empty blob", [](champvar* v) { v->kind = typkind_blob; v->u.blob = blobrecord{0, nullptr}; }},
        {"text", [](champvar* v) { SetText(v, nuxo::VString(u"\u00e9t\u00e9 \u2603")); }},
        {"empty text", [](champvar* v) { SetText(v, nuxo::VString()); }},
        {"object", [](champvar* v) {
             v->kind = typkind_object;
             v->u.object = new nuxo::VJSONObject();
             v->u.object->SetProperty(nuxo::VString(u"a"), nuxo::VJSONValue(1.0));
             v->u.object->SetProperty(nuxo::VString(u"b"), nuxo::VJSONValue(nuxo::VString(u"x")));
         }},
        {"null object", [](champvar* v) { v->kind = typkind_object; v->u.object = nullptr; }},
        {"collection", [](champvar* v) {
             v->kind = typkind_collection;
             v->u.collection = new nuxo::VJSONArray();
             v->u.collection->Push(nuxo::VJSONValue(2.0));
         }},
        {"legacy variable pointer", [](champvar* v) {
             pointeurrec r{};
             r.bytes[0] = 1;
             r.bytes[1] = 1;
             std::memcpy(r.bytes + 2, kNameTotal, 6);
             StoreAt<int32_t>(r.bytes + kPointerIndexOffset, 4);
             v->kind = typkind_legacyPointer;
             v->u.legacyPointer = nouvhandle(42);
             std::memcpy(*v->u.legacyPointer, r.bytes, 42);
         }},
        {"legacy field pointer", [](champvar* v) {
             pointeurrec r{};
             StoreAt<int16_t>(r.bytes + 2, 3);
             StoreAt<int16_t>(r.bytes + 4, 7);
             v->kind = typkind_legacyPointer;
             v->u.legacyPointer = nouvhandle(42);
             std::memcpy(*v->u.legacyPointer, r.bytes, 42);
         }},
        {"variable pointer", [](champvar* v) {
             SetPointer(v, VZqPointer::CreateVariablePointer(1, kNameTotal, 2, -1, nullptr));
         }},
        {"field pointer", [](champvar* v) { SetPointer(v, VZqPointer::CreateFieldPointer(7, 3)); }},
        {"null pointer", [](champvar* v) { SetPointer(v, nullptr); }},
        {"real array", [](champvar* v) {
             NewRealArray(v, 2);
             StoreAt(GetArrayElementPtr(v, 1), 0.25);
             StoreAt(GetArrayElementPtr(v, 2), -3.0);
         }},
        {"integer array", [](champvar* v) {
             NewArray(v, typkind_arrayInteger, 0, 2);
             StoreAt<int16_t>(GetArrayElementPtr(v, 2), -2);
             SetArrayCurrentIndex(v, 2);
         }},
        {"longint array", [](champvar* v) {
             NewLongArray(v, 3);
             SetLongAt(v, 3, 0x01020304);
         }},
        {"time array", [](champvar* v) {
             NewArray(v, typkind_arrayTime, 0, 1);
             SetLongAt(v, 1, 60);
         }},
        {"date array", [](champvar* v) {
             NewDateArray(v, 1);
             StoreAt(GetArrayElementPtr(v, 1), datum{1, 2, 2003});
         }},
        {"legacy text array", [](champvar* v) {
             NewStrArray(v, 2);
             champvar text{};
             SetLegacyText(&text, "abc");
             StoreAt(GetArrayElementPtr(v, 2), text.u.text);
         }},
        {"picture array", [](champvar* v) {
             NewPictArray(v, 1);
             StoreAt(GetArrayElementPtr(v, 1), new nuxo::VPicture("GIF", 3));
         }},
        {"string array", [](champvar* v) {
             NewStrFixArray(v, 11, 2);
             std::memcpy(GetArrayElementPtr(v, 1), "\002hi", 3);
         }},
        {"boolean array", [](champvar* v) {
             NewBoolArray(v, 9);
             reinterpret_cast<uint8_t*>(*AsArrayRecord(v)->array.block)[1] |= 2;
         }},
        {"blob array", [](champvar* v) {
             NewArray(v, typkind_arrayBlob, 0, 1);
             Handle h = nouvhandle(2);
             std::memcpy(*h, "zz", 2);
             StoreAt(GetArrayElementPtr(v, 1), blobrecord{2, h});
         }},
        {"text array", [](champvar* v) {
             NewStrUnicodeArray(v, 2);
             champvar text{};
             SetText(&text, nuxo::VString(u"\u4e2d"));
             StoreAt(GetArrayElementPtr(v, 1), text.u.unitext);
         }},
        {"object array", [](champvar* v) {
             NewArray(v, typkind_arrayObject, 0, 2);
             auto* object = new nuxo::VJSONObject();
             object->SetProperty(nuxo::VString(u"k"), nuxo::VJSONValue(nuxo::VString(u"v")));
             StoreAt(GetArrayElementPtr(v, 2), object);
         }},
        {"empty longint array", [](champvar* v) { NewLongArray(v, 0); }},
        {"2D longint array", [](champvar* v) {
             New2DArray(v, typkind_arrayLongint, 0);
             InsertArrayElems(v, 1, 2);
             for (int32_t i = 1; i <= 2; ++i) {
                 champvar* row = AsValue(reinterpret_cast<champvar_array*>(GetArrayElementPtr(v, i)));
                 ResizeArrayCV(row, typkind_arrayLongint, 0, i, true);
                 SetLongAt(row, i, 10 * i);
             }
         }},
        {"2D text array", [](champvar* v) {
             New2DArray(v, typkind_arrayText, 0);
             InsertArrayElems(v, 1, 1);
             champvar* row = AsValue(reinterpret_cast<champvar_array*>(GetArrayElementPtr(v, 1)));
             ResizeArrayCV(row, typkind_arrayText, 0, 1, true);
             champvar text{};
             SetText(&text, nuxo::VString(u"row"));
             StoreAt(GetArrayElementPtr(row, 1), text.u.unitext);
         }},
    };
}

