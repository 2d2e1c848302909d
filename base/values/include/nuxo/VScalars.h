// The six fixed-size scalar kinds (boolean, byte, word, long, long8, real) and the info template that
// times and durations share with them. Each value holds one native number inline; conversions
// between kinds truncate to the target's width (two's complement), and a real that does not fit an
// integer width gives that width's smallest integer. Stream forms are fixed-width numbers in the
// stream's byte order; the pointer form is the bare native number.
#pragma once

#include <cstring>
#include <type_traits>

#include "nuxo/VValue.h"

namespace nuxo {

// Info of a kind whose raw data is one native number of type S. LoadFromPtr copies the number as it
// lies in memory (no swap); the comparisons of raw data compare the numbers (reals within 1e-6
// unless the diacritical flag asks for exact equality).
template <class T, ValueKind kKind, class S>
class VValueInfo_scalar : public VValueInfo {
public:
    using StorageType = S;

    VValueInfo_scalar() : VValueInfo(kKind) {}
    VValue* Generate() const override { return new T(); }
    VValue* Generate(VBlob*) const override { return new T(); }
    VValue* LoadFromPtr(const void* ptr, bool = false) const override {
        return new T(static_cast<const S*>(ptr), false);
    }
    void* ByteSwapPtr(void* ptr, bool) const override {
        auto* bytes = static_cast<unsigned char*>(ptr);
        for (VSize i = 0; i < sizeof(S) / 2; ++i) {
            unsigned char b = bytes[i];
            bytes[i] = bytes[sizeof(S) - 1 - i];
            bytes[sizeof(S) - 1 - i] = b;
        }
        return bytes + sizeof(S);
    }
    CompareResult CompareTwoPtrToData(const void* a, const void* b, bool diacritical = false) const override {
        S x = Read(a), y = Read(b);
        if constexpr (std::is_floating_point_v<S>) {
            bool equal = diacritical ? x == y : (x > y ? x - y : y - x) < 1e-6;
            if (equal) return CR_EQUAL;
        } else if (x == y) {
            return CR_EQUAL;
        }
        return x > y ? CR_BIGGER : CR_SMALLER;
    }
    CompareResult CompareTwoPtrToDataBegining(const void* a, const void* b, bool diacritical = false) const override {
        return CompareTwoPtrToData(a, b, diacritical);
    }
    CompareResult CompareTwoPtrToDataWithOptions(const void* a, const void* b,
                                                 const VCompareOptions&) const override {
        return CompareTwoPtrToData(a, b, false);
    }
    VSize GetSizeOfValueDataPtr(const void*) const override { return sizeof(S); }
    VSize GetAvgSpace() const override { return sizeof(S); }

    // The raw data may be unaligned (packed dictionaries).
    static S Read(const void* ptr) {
        S value;
        std::memcpy(&value, ptr, sizeof(S));
        return value;
    }
};

// What the six scalar kinds share: the stored number, the same-kind comparisons, the pointer and
// stream forms, and the conversions of the number to and from the other widths. S is uint8_t for
// the boolean, int8_t, int16_t, int32_t, int64_t and double for the others.
template <class S>
class VScalarValue : public VValueSingle {
public:
    using StorageType = S;

    // The stored number, without conversion.
    S GetValueRaw() const { return fValue; }

    void Clear() override;
    bool CanBeEvaluated() const override { return true; }

    uint8_t GetBoolean() const override;
    char GetByte() const override;
    int16_t GetWord() const override;
    int32_t GetLong() const override;
    int64_t GetLong8() const override;
    double GetReal() const override;
    void FromBoolean(uint8_t value) override;
    void FromByte(char value) override;
    void FromWord(int16_t value) override;
    void FromLong(int32_t value) override;
    void FromLong8(int64_t value) override;
    void FromReal(double value) override;

    // JSON null makes the value null. The integer kinds store the number rounded toward minus
    // infinity when it fits their width and 0 otherwise; a real keeps its number when made null.
    VError FromJSONValue(const VJSONValue& json) override;
    // JSON null for a null value, else a number (a boolean for the boolean kind).
    VError GetJSONValue(VJSONValue& outJson, uint32_t options = 0) const override;

    bool FromValueSameKind(const VValue* other) override;
    CompareResult CompareToSameKind(const VValue* other, bool diacritical = false) const override;
    bool EqualToSameKind(const VValue* other, bool diacritical = false) const override;
    CompareResult CompareToSameKindPtr(const void* ptr, bool diacritical = false) const override;
    bool EqualToSameKindPtr(const void* ptr, bool diacritical = false) const override;
    CompareResult CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    bool EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    CompareResult CompareToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const override;
    bool EqualToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const override;

    void* LoadFromPtr(const void* ptr, bool refOnly = false) override;
    void* WriteToPtr(void* ptr, bool refOnly = false, VSize maxBytes = 0) const override;
    VSize GetSpace(uint64_t& ioScratch, VSize maxBytes = 0) const override;
    // Reading changes neither flag; both return the stream's error.
    VError ReadFromStream(VStream* stream, int32_t parameter = 0) override;
    VError WriteToStream(VStream* stream, int32_t parameter = 0) const override;
    VSize GetStreamSpace() const override;

protected:
    VScalarValue() = default;
    // With initialise set the value is 0 and the pointer is not read.
    VScalarValue(const S* ptr, bool initialise);

    // Stores a number: not null, dirty.
    void _Set(S value);
    // Stores a number taken from another value, with that value's null bit; dirty.
    void _SetFrom(S value, bool isNull);
    // Makes the clone of a value: same number and flags, plus dirty.
    template <class T>
    static T* _CloneOf(const T& value) {
        T* clone = new T(value);
        clone->fFlags |= kDirtyFlag;
        return clone;
    }

    // The storage's same-kind order; reals use the epsilon (or exact equality when it is negative).
    CompareResult _Compare(S other, double epsilon) const;

    S fValue = 0;
};

extern template class VScalarValue<uint8_t>;
extern template class VScalarValue<int8_t>;
extern template class VScalarValue<int16_t>;
extern template class VScalarValue<int32_t>;
extern template class VScalarValue<int64_t>;
extern template class VScalarValue<double>;

// Kind 1. Holds a byte that is 0 or 1 as a rule: FromBoolean and FromByte keep any byte as given,
// and every reader takes a non-zero byte for true.
class VBoolean : public VScalarValue<uint8_t> {
public:
    VBoolean() = default;
    VBoolean(const uint8_t* ptr, bool initialise) : VScalarValue(ptr, initialise) {}

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    void GetValue(VValueSingle& outValue) const override;
    void GetString(VString& outText) const override;
    void GetDuration(VDuration& outDuration) const override;
    void FromValue(const VValueSingle& value) override;
    void FromDuration(const VDuration& value) override;
    void FromString(const VString& value) override;
    CompareResult CompareTo(const VValueSingle& other, bool diacritical = false) const override;

    // "true" or "false".
    void GetXMLString(VString& outText, uint32_t options = 0) const override;
    // Accepts "0", "1", "true" and "false" (ASCII letters in any case); anything else returns false
    // and changes nothing.
    bool FromXMLString(const VString& text) override;
    VError GetJSONString(VString& outJson, uint32_t options = 0) const override;
    // As FromXMLString; an unreadable text gives false, not null.
    VError FromJSONString(const VString& json, uint32_t options = 0) override;
};

// Kind 2: a signed byte; its stream form is a 16-bit word.
class VByte : public VScalarValue<int8_t> {
public:
    VByte() = default;
    VByte(const int8_t* ptr, bool initialise) : VScalarValue(ptr, initialise) {}

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    void GetValue(VValueSingle& outValue) const override;
    void GetString(VString& outText) const override;
    void GetDuration(VDuration& outDuration) const override;
    void FromValue(const VValueSingle& value) override;
    void FromDuration(const VDuration& value) override;
    void FromString(const VString& value) override;
    CompareResult CompareTo(const VValueSingle& other, bool diacritical = false) const override;
};

// Kind 3: a signed 16-bit number.
class VWord : public VScalarValue<int16_t> {
public:
    VWord() = default;
    VWord(const int16_t* ptr, bool initialise) : VScalarValue(ptr, initialise) {}

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    void GetValue(VValueSingle& outValue) const override;
    void GetString(VString& outText) const override;
    void GetDuration(VDuration& outDuration) const override;
    void FromValue(const VValueSingle& value) override;
    void FromDuration(const VDuration& value) override;
    void FromString(const VString& value) override;
    CompareResult CompareTo(const VValueSingle& other, bool diacritical = false) const override;
};

// Kind 4: a signed 32-bit number.
class VLong : public VScalarValue<int32_t> {
public:
    VLong() = default;
    VLong(const int32_t* ptr, bool initialise) : VScalarValue(ptr, initialise) {}

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    void GetValue(VValueSingle& outValue) const override;
    void GetString(VString& outText) const override;
    void GetDuration(VDuration& outDuration) const override;
    void FromValue(const VValueSingle& value) override;
    void FromDuration(const VDuration& value) override;
    void FromString(const VString& value) override;
    CompareResult CompareTo(const VValueSingle& other, bool diacritical = false) const override;
};

// Kind 5: a signed 64-bit number.
class VLong8 : public VScalarValue<int64_t> {
public:
    VLong8() = default;
    VLong8(const int64_t* ptr, bool initialise) : VScalarValue(ptr, initialise) {}

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    void GetValue(VValueSingle& outValue) const override;
    void GetString(VString& outText) const override;
    void GetDuration(VDuration& outDuration) const override;
    void FromValue(const VValueSingle& value) override;
    void FromDuration(const VDuration& value) override;
    // A null text makes the value null and keeps its number.
    void FromString(const VString& value) override;
    CompareResult CompareTo(const VValueSingle& other, bool diacritical = false) const override;
};

// Kind 6: an IEEE 754 double. Reals compare equal within an epsilon (1e-6 unless the options give
// another); a NaN equals nothing and compares smaller. Its XML and JSON texts use the C conventions
// ("." as the decimal point) whatever the locale.
class VReal : public VScalarValue<double> {
public:
    class VValueInfo_real;

    VReal() = default;
    VReal(const double* ptr, bool initialise) : VScalarValue(ptr, initialise) {}

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    void GetValue(VValueSingle& outValue) const override;
    void GetString(VString& outText) const override;
    void GetDuration(VDuration& outDuration) const override;
    void FromValue(const VValueSingle& value) override;
    void FromDuration(const VDuration& value) override;
    // A null text makes the value null and keeps its number.
    void FromString(const VString& value) override;
    CompareResult CompareTo(const VValueSingle& other, bool diacritical = false) const override;

    void GetXMLString(VString& outText, uint32_t options = 0) const override;
    // The whole text must be a number ("," is taken for "."); the empty text reads as 0. On failure
    // returns false and changes nothing.
    bool FromXMLString(const VString& text) override;
    // "null" for infinities and NaN.
    VError GetJSONString(VString& outJson, uint32_t options = 0) const override;
    // As FromXMLString; an unreadable text gives 0, not null.
    VError FromJSONString(const VString& json, uint32_t options = 0) override;

    // "%.14G" in the C conventions, with "NaN" for NaN; infinities give "INF" and "-INF".
    static void RealToXMLString(double value, VString& outText);
};

// The real kind's info: its comparison with options orders NaN below every number and equal to NaN.
class VReal::VValueInfo_real : public VValueInfo_scalar<VReal, VK_REAL, double> {
public:
    CompareResult CompareTwoPtrToDataWithOptions(const void* a, const void* b,
                                                 const VCompareOptions& options) const override;
};

// The nearest double of a packed decimal number: a native signed 32-bit exponent, a sign byte (0xFF
// negative, 0 zero, other positive), a native signed 32-bit digit count (unaligned), then two
// digits per byte (each byte 0 to 99). Digits past the first 1000 are dropped; a digit count below 1
// with a non-zero sign, or a byte above 99, gives 0.
double MAPM_FloatToReal(const void* packed);

}  // namespace nuxo
