// Data sources over values that someone else keeps: a language value read and written in place
// (a command's fill-in argument, a result), the same read-only (a value argument), and a method
// parameter of an execution block.
#pragma once

#include <cstdint>

#include "VDataSource_variable.h"

class calcblock;

// Over a value the caller keeps alive longer than the source.
class VDataSource_value : public VDataSource {
public:
    VDataSource_value(uint32_t options, champvar* value, bool canChangeKind)
        : VDataSource(options), fValue(value), fCanChangeKind(canChangeKind) {}

    int32_t GetValue(champvar* outValue) const override;
    int32_t SetValue(const champvar& value, uint32_t flags) override;
    VDataSource* Clone() const override { return new VDataSource_value(GetOptions(), fValue, fCanChangeKind); }
    int32_t GetValueKind(int16_t* outKind, int16_t* outWidth = nullptr) const override;
    // With the flag, always; otherwise only a variant or undefined value takes a new kind.
    bool CanChangeKind() const override;

private:
    champvar* fValue;
    bool fCanChangeKind;
};

// The same, read-only: writes give -6.
class VDataSource_const_value : public VDataSource {
public:
    VDataSource_const_value(uint32_t options, const champvar* value) : VDataSource(options), fValue(value) {}

    int32_t GetValue(champvar* outValue) const override;
    int32_t SetValue(const champvar&, uint32_t) override { return kDataSourceReadOnly; }
    VDataSource* Clone() const override { return new VDataSource_const_value(GetOptions(), fValue); }
    bool CanChangeValue() const override { return false; }

private:
    const champvar* fValue;
};

// Parameter `number` of a block (0 its result). A parameter whose flag byte is set was declared:
// it keeps its kind and converts what it receives.
class VDataSource_parameter : public VDataSource {
public:
    VDataSource_parameter(calcblock* block, int32_t number, uint32_t options)
        : VDataSource(options), fBlock(block), fNumber(number) {}

    int32_t GetValue(champvar* outValue) const override;
    int32_t SetValue(const champvar& value, uint32_t flags) override;
    VDataSource* Clone() const override { return new VDataSource_parameter(fBlock, fNumber, GetOptions()); }
    // A declared parameter's kind; 12 (any kind) for one that was not declared.
    int32_t GetDefinedKind(int16_t* outKind, int16_t* outWidth = nullptr) const override;
    bool CanChangeKind() const override;
    VDBLanguageContext* GetLanguageContext() const override;

    // Gives the parameter a kind: an array kind gives -5 and a missing parameter -1; kind 12 makes
    // it undeclared and keeps its value; any other kind converts the value (or replaces it by the
    // empty value of the kind when it does not convert) and declares it.
    int32_t Redefine(uint8_t kind, int16_t width);
    // One parameter token with the number.
    calcrec** CreateFormula() const override;

private:
    champvar* _Parameter() const;

    calcblock* fBlock;
    int32_t fNumber;
};

// Parameter `number` of the method that runs in a stack frame of a context, found again at each
// access, so that the source outlives the frame and fails cleanly (-1) once it is gone.
class VDataSource_contextParameter : public VDataSource {
public:
    VDataSource_contextParameter(VDBLanguageContext* context, uint32_t frame, int32_t number, uint32_t options)
        : VDataSource(options), fContext(context), fFrame(frame), fNumber(number) {}

    VDataSource* Clone() const override {
        return new VDataSource_contextParameter(fContext, fFrame, fNumber, GetOptions());
    }
    int32_t GetValue(champvar* outValue) const override;
    int32_t SetValue(const champvar& value, uint32_t flags) override;
    bool CanChangeKind() const override;
    VDBLanguageContext* GetLanguageContext() const override { return fContext; }
    calcrec** CreateFormula() const override;
    void Recompute(uint32_t frame) override { fFrame = frame; }

private:
    champvar* _Parameter() const;

    VDBLanguageContext* fContext;  // not retained
    uint32_t fFrame;
    int32_t fNumber;
};
