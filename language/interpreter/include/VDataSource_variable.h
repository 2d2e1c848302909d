// Data sources bind what shows or changes a value (a form object, a command parameter, a watch)
// to that value, whatever holds it. The base implements the typed accessors over the value pair
// that each kind supplies; the variable source reaches a language variable (or one of its array
// elements) through its language context, by scope, name and frame.
#pragma once

#include <cstdint>

#include "calculs.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"

class VDBLanguageContext;
class VZqPointer;
namespace nuxo {
class VJSONArray;
class VJSONObject;
class VJSONValue;
class VPicture;
}  // namespace nuxo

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

// Status codes of data sources beside the value operations' (EDataSourceError).
constexpr int32_t kDataSourceOK = eDS_OK;
constexpr int32_t kDataSourceNoValue = -1;
constexpr int32_t kDataSourceKindMismatch = eDS_BadKind;
constexpr int32_t kDataSourceNotAllowed = eDS_Negative;
constexpr int32_t kDataSourceReadOnly = -6;
constexpr int32_t kDataSourceBadIndex = eDS_BadIndex;

// Options of a source, which are also the flags of SetValue.
enum : uint32_t {
    kDataSourceTouch = 0x01,        // count a change even when the value is equal
    kDataSourceGive = 0x02,         // the value's payload is handed over
    kDataSourceAdapt = 0x04,        // converted to the target's kind
    kDataSourceBoolNumbers = 0x08,  // booleans and numbers convert into each other
};

// The code when a variable cannot be read.
constexpr int32_t kVariableNotFound = kDataSourceNoValue;

class VDataSource : public nuxo::VObject, public nuxo::IRefCountable {
public:
    explicit VDataSource(uint32_t options) : fOptions(options) {}
    VDataSource(const VDataSource& other) : nuxo::VObject(), nuxo::IRefCountable(), fOptions(other.fOptions) {}
    VDataSource& operator=(const VDataSource&) = delete;
    ~VDataSource() override = default;

    uint32_t GetOptions() const { return fOptions; }

    // A view of the value: the caller reads it and never disposes it; valid until the next
    // operation on the source.
    virtual int32_t GetValue(champvar* outValue) const;
    virtual int32_t SetValue(const champvar& value, uint32_t flags);
    virtual VDataSource* Clone() const = 0;
    virtual int32_t GetValueKind(int16_t* outKind, int16_t* outWidth = nullptr) const;
    virtual int32_t GetDefinedKind(int16_t* outKind, int16_t* outWidth = nullptr) const {
        return GetValueKind(outKind, outWidth);
    }
    virtual bool CanChangeKind() const { return false; }
    virtual bool CanChangeValue() const { return true; }
    virtual VDBLanguageContext* GetLanguageContext() const { return nullptr; }
    virtual uint32_t GetStamp() const { return 0; }
    virtual void TouchStamp() {}

    int32_t GetLong(int32_t* outValue) const;
    int32_t SetLong(int32_t value);
    int32_t GetReal(double* outValue) const;
    int32_t SetReal(double value);
    int32_t GetBool(bool* outValue) const;
    int32_t SetBool(bool value);
    // On failure the text is cleared and the result is -2.
    int32_t GetString(nuxo::VString& outText) const;
    int32_t SetString(const nuxo::VString& text);
    int32_t GetLong8(int64_t* outValue) const;
    int32_t SetLong8(int64_t value);
    // Dates and times read only from their own kinds (a zero date or 0 and -2 otherwise).
    int32_t GetDate(datum* outDate) const;
    int32_t SetDate(const datum& date);
    int32_t GetTime(int32_t* outSeconds) const;
    int32_t SetTime(int32_t seconds);
    // Either pointer kind; the reference is released and replaced (null on failure).
    int32_t GetPointer(nuxo::VRefPtr<VZqPointer>& outPointer) const;
    // Pointers, objects and collections are stored with the options alone: the target takes its
    // own reference and the caller keeps its own.
    int32_t SetPointer(VZqPointer* pointer);
    // A retained object (null for a null object); -2 for another kind.
    int32_t RetainJSONObject(nuxo::VJSONObject** outObject) const;
    int32_t SetJSONObject(nuxo::VJSONObject* object);
    int32_t RetainJSONArray(nuxo::VJSONArray** outArray) const;
    int32_t SetJSONArray(nuxo::VJSONArray* array);
    // Blobs: the bytes copied into the buffer (emptied for a blob without bytes; freed, with -2,
    // for another kind; -3 when it cannot be sized); a handle handed over; bytes copied (none: an
    // empty blob; -3 beyond 2,147,483,647 bytes or without memory).
    int32_t GetBlob(nuxo::VMemoryBuffer<>& outBuffer) const;
    int32_t SetBlob(Handle handle);
    int32_t SetBlobData(const void* bytes, size_t length);
    // Pictures only: the caller's picture becomes a copy (unchanged for a value without picture).
    int32_t GetVPicture(nuxo::VPicture& outPicture) const;
    int32_t SetVPicture(const nuxo::VPicture& picture);
    // The text form as a Pascal string of at most room - 1 bytes (empty on failure).
    int32_t GetMacPString(uint8_t* outString, size_t room) const;
    // A fixed-width string of width 255.
    int32_t SetMacPString(const uint8_t* string);
    // The value as a legacy text handle the caller owns; -2 when it has no text form.
    int32_t GetMacTextHandle(Handle* outHandle) const;
    // The value as JSON with the source's conversion options; undefined on failure.
    int32_t GetJSONValue(nuxo::VJSONValue& outJSON) const;
    // Stores the JSON value as a value of the kind (12: the value's own kind, or the JSON's for an
    // undefined or missing value); a target that cannot change kind takes only a compatible kind.
    int32_t SetJSONValue(const nuxo::VJSONValue& json, uint8_t kind);

private:
    uint32_t fOptions;
};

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
