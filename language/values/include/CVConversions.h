// Reading language values as integers, reals, booleans and texts, and the two bridges between
// language values and base-library values. Reads never change the source. Float-to-integer rules
// are coded explicitly: nothing casts an out-of-range real.
#pragma once

#include <cstdint>

#include "calculs.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VValue.h"

namespace nuxo {
class VString;
class VValueSingle;
}  // namespace nuxo

// The real rounded to nearest, ties to even, as a 64-bit integer (INT64_MIN for a NaN or a real
// outside the 64-bit range) of which the low 32 (or 16) bits are the result.
int32_t Num2Longint(double real);
int16_t Num2Integer(double real);
// The same 64-bit rounding, before the cut.
int64_t Num2Long8(double real);
// Truncation toward zero; a NaN or a real outside the width gives the lowest integer of it.
int32_t TruncToLong(double real);
int64_t TruncToLong8(double real);

int32_t cv2long(const champvar* value);
bool CVToLong(const champvar* value, int32_t* out, bool acceptBool = false, bool* overflow = nullptr);
bool CVToWord(const champvar* value, int16_t* out, bool acceptBool = false);
bool CVToReal(const champvar* value, double* out, bool acceptBool = false);
bool CVToLong8(const champvar* value, int64_t* out, bool acceptBool = false);
bool CVToBool(const champvar* value, bool* out, bool acceptNumbers = false);

bool CVToString(const champvar* value, nuxo::VString& out);
bool CVToMacPString(const champvar* value, uint8_t* buffer, int32_t capacity, bool allowTruncate);
bool CVToMacTextHandle(const champvar* value, Handle* out);
// Makes the record a text sharing the string's buffer, with a new tag; the record is not disposed.
void VStringToCV(const nuxo::VString& text, champvar* value);

// Releases what the reference held and stores a new reference, or null (false) for other kinds.
bool CVToPointer(const champvar* value, VZqPointer*& ioPointer);

int32_t CVToVValue(const champvar* value, nuxo::VValueSingle** out);
int32_t CVToVValue(const champvar* value, nuxo::VValueSingle& target);
int32_t VValueToCV(const nuxo::VValueSingle& source, champvar* value);

namespace nuxo {

constexpr ValueKind VK_JSON_OBJECT = 21;

// A base value that holds a JSON object (or null): how an object travels where base values go.
class VJSONObjectValue : public VValueSingle {
public:
    VJSONObjectValue() = default;
    VJSONObjectValue(const VJSONObjectValue& other) : VValueSingle(other), fValue(other.fValue) {}
    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override { return new VJSONObjectValue(*this); }
    void Clear() override { fValue.SetNull(); }
    bool FromValueSameKind(const VValue* other) override;
    CompareResult CompareTo(const VValueSingle& other, bool diacritical = false) const override;
    // Only objects and null are kept; anything else gives null.
    VError FromJSONValue(const VJSONValue& json) override;
    VError GetJSONValue(VJSONValue& outJson, uint32_t options = 0) const override;

private:
    VJSONValue fValue{kJSONNull};
};

}  // namespace nuxo
