// The language's pointer: a reference to a variable (or an element of one) by scope and name, or
// to a table or field by numbers. It never holds an address: the variable is looked up again each
// time. A pointer never changes after construction; it is shared by reference counting and may
// stand behind a JSON object.
#pragma once

#include <cstdint>

#include "nuxo/VJSONObject.h"
#include "nuxo/VObject.h"
#include "pointeurrec.h"

class VDBLanguageContext;

class VZqPointer : public nuxo::VObject, public nuxo::IJSONObject {
public:
    // A new pointer (one reference) from a legacy record, or null for the nil record.
    static VZqPointer* CreateFromLegacy(const pointeurrec& record);
    // Exactly the given fields; null for an empty name. The name is a token string (a length byte
    // and at most 255 bytes of UTF-8).
    static VZqPointer* CreateVariablePointerWithStackFrame(uint8_t scope, const uint8_t* name, int32_t index1,
                                                           int32_t index2, uint32_t stackFrame);
    // Without a context: null for an empty name or a scope above 2; stack frame 0.
    static VZqPointer* CreateVariablePointer(uint8_t scope, const uint8_t* name, int32_t index1, int32_t index2,
                                             VDBLanguageContext* context);
    // A table (field 0) or field pointer by numbers; null for table 0.
    static VZqPointer* CreateFieldPointer(int16_t table, int16_t field, int16_t pathLength = 0,
                                          const int16_t* path = nullptr);
    // A new JSON object whose implementation is a pointer made from the record; null for nil.
    static nuxo::VJSONObject* CreateJSONObject(const pointeurrec& record);
    // The pointer behind a JSON object, or null.
    static VZqPointer* CastJSONObject(const nuxo::VJSONObject* object);
    // Both null, or the same target. Without a context variables are compared by scope and name
    // (the collator's comparison without diacritics), as for variables that do not exist yet.
    static bool Equal(VDBLanguageContext* context, const VZqPointer* a, const VZqPointer* b);

    // The 42-byte record; a variable name longer than 31 bytes gives the nil record.
    void GetLegacyPointer(pointeurrec& outRecord) const;

    bool IsVariable() const { return fIsVariable; }
    uint8_t GetScope() const { return fScope; }
    int32_t GetIndex1() const { return fIndex1; }
    int32_t GetIndex2() const { return fIndex2; }
    uint32_t GetStackFrame() const { return fStackFrame; }
    const uint8_t* GetName() const { return fName; }
    int16_t GetTableNumber() const { return fTable; }
    int16_t GetFieldNumber() const { return fField; }

    // A coded name (compiled code's) cannot be read without a language context.
    bool HasCodedName() const { return fIsVariable && fName[0] >= 5 && fName[1] < 8; }

    nuxo::EJSONStatus IJSON_GetProperty(const nuxo::VJSONObject*, const nuxo::VString&, nuxo::VJSONValue&) const override {
        return nuxo::kJSONNotHandled;
    }
    bool IJSON_Clear(nuxo::VJSONObject*) override { return true; }
    bool IJSON_IsEmpty(const nuxo::VJSONObject*) const override { return false; }

private:
    VZqPointer() = default;

    bool fIsVariable = false;
    uint8_t fScope = 0;
    int32_t fIndex1 = -1;
    int32_t fIndex2 = -1;
    uint32_t fStackFrame = 0;
    uint8_t fName[256] = {};
    int16_t fTable = 0;
    int16_t fField = 0;
    int16_t fPathLength = 0;
    int16_t fPath[5] = {};
};
