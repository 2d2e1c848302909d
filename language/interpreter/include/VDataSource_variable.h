// The variable source reaches a language variable (or one of its array elements) through its
// language context, by scope, name and frame.
#pragma once

#include <cstdint>

#include "VDataSource.h"

class VDBLanguageContext;
class VZqPointer;
struct champoper_runtime;
struct vardef;

// The store a bare language context reads its variables from (tests and value conversions that
// run outside any process); the interpreter's variable stores implement it too.
class IZqVariableStore {
public:
    virtual ~IZqVariableStore() = default;
    // Copies the variable's current value (or the element the indices designate, -1 for none) into
    // outValue, which the caller then owns; 0, or a non-zero code when it cannot be read.
    virtual int32_t GetVariableValue(uint8_t scope, const uint8_t* name, int32_t index1, int32_t index2,
                                     champvar* outValue) = 0;
};

// The code when a variable cannot be read.
constexpr int32_t kVariableNotFound = kDataSourceNoValue;

class VDataSource_variable : public VDataSource {
public:
    // By scope and name: a token string (length byte, UTF-8), a C string (its first 255 bytes) or
    // a text (converted to a token string).
    VDataSource_variable(VDBLanguageContext* context, uint8_t scope, const uint8_t* name, uint32_t options);
    VDataSource_variable(VDBLanguageContext* context, uint8_t scope, const char* name, uint32_t options);
    VDataSource_variable(VDBLanguageContext* context, uint8_t scope, const nuxo::VString& name, uint32_t options);
    // An element: index1 -2 is the array's current element.
    VDataSource_variable(VDBLanguageContext* context, uint8_t scope, const uint8_t* name, int32_t index1,
                         int32_t index2, uint32_t options);
    // By definition (scope, name and indexes; a first index of -2 is the current element).
    VDataSource_variable(VDBLanguageContext* context, const vardef& variable, uint32_t options);
    // From a run-time variable token (types 9 and 42): its definition and stack frame.
    VDataSource_variable(VDBLanguageContext* context, const champoper_runtime* token, uint32_t options);
    // The variable a pointer designates; a pointer to no variable gives scope 1 and no name.
    VDataSource_variable(VDBLanguageContext* context, class VZqPointer* pointer, uint32_t options);
    VDataSource_variable(const VDataSource_variable& other);
    ~VDataSource_variable() override;

    int32_t GetValue(champvar* outValue) const override;
    int32_t SetValue(const champvar& value, uint32_t flags) override;
    VDataSource* Clone() const override { return new VDataSource_variable(*this); }
    int32_t GetValueKind(int16_t* outKind, int16_t* outWidth = nullptr) const override;
    int32_t GetDefinedKind(int16_t* outKind, int16_t* outWidth = nullptr) const override;
    bool CanChangeKind() const override;
    VDBLanguageContext* GetLanguageContext() const override { return fContext; }
    uint32_t GetStamp() const override;
    void TouchStamp() override;
    // A pointer to the variable, or to its element (the current one read now); null when the
    // variable does not exist, or is not an array for a current-element source.
    VZqPointer* RetainSourcePointer() const override;
    // One variable token with the definition.
    calcrec** CreateFormula() const override;

    uint8_t GetScope() const { return fScope; }
    const uint8_t* GetName() const { return fName; }
    uint32_t GetFrame() const { return fFrame; }

private:
    bool _IsElement() const { return fIndex1 != -1 || fCurrentElement; }
    // Reads the whole variable into the cache; whether it exists.
    bool _Read(uint32_t* outAttributes = nullptr, uint32_t* outStamp = nullptr) const;
    int32_t _Index(const champvar& array) const { return fCurrentElement ? array.u.array.current : fIndex1; }

    VDBLanguageContext* fContext;
    uint8_t fScope = 1;
    uint8_t fName[256] = {};
    int32_t fIndex1 = -1;
    int32_t fIndex2 = -1;
    uint32_t fFrame = 0;
    bool fCurrentElement = false;
    // The variable's value as last read (owned), and an element built from it (owned).
    mutable champvar fCache;
    mutable champvar fElementCache;
};
