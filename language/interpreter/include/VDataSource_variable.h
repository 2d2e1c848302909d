// A data source bound to the variable a pointer designates, and the store of variables it reads.
// The interpreter's variable tables implement the store; a context without one knows no variable.
#pragma once

#include <cstdint>

#include "calculs.h"

class VDBLanguageContext;

class IZqVariableStore {
public:
    virtual ~IZqVariableStore() = default;
    // Copies the variable's current value (or the element the indices designate, -1 for none) into
    // outValue, which the caller then owns; 0, or a non-zero code when it cannot be read.
    virtual int32_t GetVariableValue(uint8_t scope, const uint8_t* name, int32_t index1, int32_t index2,
                                     champvar* outValue) = 0;
};

class VDataSource_variable {
public:
    // Binds to the pointer's variable (none when it is not a variable pointer); holds a reference.
    VDataSource_variable(VDBLanguageContext* context, VZqPointer* pointer, int32_t options);
    ~VDataSource_variable();
    VDataSource_variable(const VDataSource_variable&) = delete;
    VDataSource_variable& operator=(const VDataSource_variable&) = delete;

    // The variable's current value, a copy the caller owns; a non-zero code and an undefined value
    // when there is no such variable.
    int32_t GetValue(champvar* outValue);

private:
    VDBLanguageContext* fContext;
    VZqPointer* fPointer;
};

// The code when a variable cannot be read.
constexpr int32_t kVariableNotFound = -43;
