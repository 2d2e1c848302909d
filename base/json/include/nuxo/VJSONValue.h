// JSON values: the one tagged record that every property, element and parse result is made of.
// A string shares VString's counted text buffer, an object or array is held by one reference, and
// numbers and dates are inline, so copies never copy content. Copies take a fresh stamp from the
// process-wide counter sStamp; moves keep the source's stamp.
#pragma once

#include <atomic>
#include <unordered_set>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"

namespace nuxo {

class VJSONObject;
class VJSONArray;
class VCompareOptions;
class VValueSingle;
class VTime;

// The answer of a delegate operation.
enum EJSONStatus : int32_t { kJSONDone = 0, kJSONNotHandled = 1, kJSONFailed = 2 };

// Error numbers of the JSON layer ('nuxo' signature).
constexpr VError VE_JSON_CYCLE = MakeNuxoError(900);
constexpr VError VE_JSON_BINARY_REFUSED = MakeNuxoError(911);
constexpr VError VE_JSON_NOT_GENERIC = MakeNuxoError(914);
constexpr VError VE_JSON_WRITTEN_TWICE = MakeNuxoError(916);
constexpr VError VE_JSON_UNEXPECTED_TOKEN = MakeNuxoError(551);
constexpr VError VE_JSON_UNTERMINATED_STRING = MakeNuxoError(552);
constexpr VError VE_JSON_EXTRA_COMMA = MakeNuxoError(553);
constexpr VError VE_JSON_UNEXPECTED_END = MakeNuxoError(554);
constexpr VError VE_JSON_TOO_DEEP = MakeNuxoError(108);  // the stack would be exhausted

// The language's rules that shared objects enforce ('ZqRT' signature).
constexpr OsType kZqRTSignature = MakeOsType("ZqRT");
constexpr VError VE_JSON_NOT_IN_USE_OBJECT = MakeVError(kZqRTSignature, -10719);
constexpr VError VE_JSON_NOT_IN_USE = MakeVError(kZqRTSignature, -10720);
constexpr VError VE_JSON_NOT_SHARED = MakeVError(kZqRTSignature, -10721);
constexpr VError VE_JSON_OBJECT_OF_OTHER_GROUP = MakeVError(kZqRTSignature, -10724);
constexpr VError VE_JSON_ARRAY_OF_OTHER_GROUP = MakeVError(kZqRTSignature, -10725);
constexpr VError VE_JSON_SCALAR_IN_STORAGE = MakeVError(kZqRTSignature, -10727);
constexpr VError VE_JSON_NOT_A_CLASS = MakeVError(kZqRTSignature, -10745);
constexpr VError VE_JSON_USED_BY_OTHER_TASK = MakeVError(kZqRTSignature, -10753);

// A change counter that objects and arrays advance on every change; forms attach one to the
// containers they show, to see that they changed.
class VJSONStamp : public VObject, public IRefCountable {
public:
    VJSONStamp() = default;
    void Increment() { fCounter.fetch_add(1, std::memory_order_relaxed); }
    int32_t GetCounter() const { return fCounter.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> fCounter{0};
};

using VJSONArraySet = std::unordered_set<const VJSONArray*>;

class VJSONValue : public VObject {
public:
    // An undefined value.
    VJSONValue() : fType(kJSONUndefined), fStamp(_NextStamp()) { fNumber = 0; }
    // A value of the type with its empty payload; an object or array type makes a new empty one.
    explicit VJSONValue(JSONType inType);
    // Null when the string is null; otherwise shares its counted buffer.
    VJSONValue(const VString& inString);
    VJSONValue(double inNumber) : fType(kJSONNumber), fStamp(_NextStamp()) { fNumber = inNumber; }
    // A boolean is not a number: use sTrue, sFalse or SetBool.
    VJSONValue(bool) = delete;
    // Null for a null pointer; otherwise holds one more reference.
    VJSONValue(VJSONObject* inObject);
    VJSONValue(VJSONArray* inArray);
    VJSONValue(const VJSONValue& inOther);
    VJSONValue(VJSONValue&& inOther) noexcept;
    ~VJSONValue() override { _Dispose(); }

    VJSONValue& operator=(const VJSONValue& inOther);
    VJSONValue& operator=(VJSONValue&& inOther) noexcept;

    // Fills a value that holds nothing yet: shared payload, fresh stamp.
    void _CopyFrom(const VJSONValue& inOther);
    // Gives back the payload without changing the type.
    void _Dispose();

    // Setters give back the old payload and leave the stamp alone.
    void SetNull() { _Dispose(); fType = kJSONNull; }
    void SetUndefined() { _Dispose(); fType = kJSONUndefined; }
    void SetBool(bool inValue) { _Dispose(); fType = inValue ? kJSONTrue : kJSONFalse; }
    void SetNumber(double inNumber) { _Dispose(); fType = kJSONNumber; fNumber = inNumber; }
    void SetString(const VString& inString);
    void SetObject(VJSONObject* inObject);
    void SetArray(VJSONArray* inArray);
    void SetDate(int16_t inYear, int16_t inMonth, int16_t inDay);
    // A null time stamp gives null; any other the date of its UTC date (the time of day is dropped).
    void SetTime(const VTime& inTime);
    // Empties the payload: true becomes false, a string empty, a number 0, an object or array null.
    void Clear();

    JSONType GetType() const { return fType; }
    int32_t GetStamp() const { return fStamp; }
    bool IsNull() const { return fType == kJSONNull; }
    bool IsUndefined() const { return fType == kJSONUndefined; }
    bool IsNullOrUndefined() const { return fType == kJSONNull || fType == kJSONUndefined; }
    bool IsBool() const { return fType == kJSONTrue || fType == kJSONFalse; }
    bool IsString() const { return fType == kJSONString; }
    bool IsNumber() const { return fType == kJSONNumber; }
    bool IsObject() const { return fType == kJSONObject; }
    bool IsArray() const { return fType == kJSONArray; }
    bool IsDate() const { return fType == kJSONDate; }
    // Without a new reference; null for any other type.
    VJSONObject* GetObject() const { return fType == kJSONObject ? fObject : nullptr; }
    VJSONArray* GetArray() const { return fType == kJSONArray ? fArray : nullptr; }
    // The text of a string value, or null when it is empty or not a string.
    const UniChar* GetStringUnits() const { return fType == kJSONString ? fString.fUnits : nullptr; }
    int32_t GetStringLength() const { return fType == kJSONString ? fString.fLength : 0; }
    // Hands the string's counted buffer, with one more reference, to another holder (as
    // VString::RetainBuffer does); null with both outputs 0 for an empty string or another type.
    UniChar* RetainStringBuffer(int32_t* outLength, int32_t* outMaxLength) const;

    bool GetBool() const;
    double GetNumber() const;
    // The value as text; an array gives its elements' texts separated by commas.
    VError GetString(VString& outString, VJSONArraySet* inArraysBeingConverted = nullptr) const;
    // The date word read as year, month and day; zeros and false for any other type.
    bool GetDate(int16_t* outYear, int16_t* outMonth, int16_t* outDay) const;
    // A date gives that UTC date at midnight, a string is read as a time stamp's text; any other
    // type clears the time stamp and makes it null.
    void GetTime(VTime& outTime) const;
    int32_t GetDateWord() const { return fType == kJSONDate ? fDate : 0; }

    VJSONObject* RetainObject() const;
    VJSONArray* RetainArray() const;

    VJSONValue GetProperty(const VString& inName) const;
    void SetProperty(const VString& inName, const VJSONValue& inValue) const;

    // -1, 0 or 1; null and undefined compare equal, different types by type number.
    CompareResult CompareTo(const VJSONValue& inOther, const VCompareOptions& inOptions) const;
    // Structural equality of objects and arrays, safe on cyclic structures.
    bool DeepEqualTo(const VJSONValue& inOther, const VCompareOptions& inOptions) const;

    // What an object value holds at a path (VJSONObjectPaths.cpp): the boolean true, a number
    // truncated toward zero (-2147483648 when it does not fit, 0 when absent), a string (the
    // output is left alone when false). Any value that is not an object gives false, 0, false.
    static bool GetBoolByPath(const VJSONValue& inValue, const VString& inPath);
    static int32_t GetLongByPath(const VJSONValue& inValue, const VString& inPath);
    static bool GetStringByPath(const VJSONValue& inValue, const VString& inPath, VString& outString);

    VError Stringify(VString& outText, uint32_t inOptions = 0) const;
    VError ParseFromString(const VString& inText, bool inConvertDates = false, bool inUnambiguousDates = false);

    // The next stamp of the process-wide counter.
    static int32_t _NextStamp() { return int32_t(sStamp.fetch_add(1, std::memory_order_relaxed) + 1); }

    static std::atomic<uint32_t> sStamp;
    static const VJSONValue sUndefined;
    static const VJSONValue sNull;
    static const VJSONValue sTrue;
    static const VJSONValue sFalse;
    static const VJSONValue sLastType;
    static const VString sUndefinedString;
    static const VString sNullString;
    static const VString sTrueString;
    static const VString sFalseString;
    static const VString sObjectString;

private:
    struct StTypeOnly {};
    VJSONValue(JSONType inType, StTypeOnly) : fType(inType), fStamp(_NextStamp()) { fNumber = 0; }
    void _SetTextFrom(const VString& inString);

    // A string's text: VString's counted buffer, shared by reference count (no buffer when empty).
    struct VJSONText {
        int32_t fLength;
        UniChar* fUnits;
        int32_t fMaxLength;
        void Retain() const;
        void Release() const;
    };

    JSONType fType;
    int32_t fStamp;
    union {
        VJSONText fString;
        double fNumber;
        VJSONObject* fObject;
        VJSONArray* fArray;
        int32_t fDate;  // year * 65536 + month * 256 + day
    };
};

// Deep equality of objects and arrays meets each pair of containers once: a pair met again while
// it is being compared (a cycle) counts as equal.
struct VJSONDeepEqualGuard;

}  // namespace nuxo
