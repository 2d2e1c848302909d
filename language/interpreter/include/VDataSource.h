// Data sources bind what shows or changes a value (a form object, a command parameter, a watch)
// to that value, whatever holds it: a variable, an array element, a field of the current record,
// a parameter, an expression, an object attribute, a constant. The base implements every typed
// accessor once over the value pair each kind supplies (GetValue, SetValue); a kind overrides only
// what it does better. Sources are reference counted and used from their process's task only.
#pragma once

#include <cstdint>
#include <vector>

#include "calculs.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"

class VDBLanguageContext;
class VZqPointer;
struct calcrec;
namespace nuxo {
class VJSONArray;
class VJSONObject;
class VJSONValue;
class VPicture;
class VTime;
class VValueSingle;
}  // namespace nuxo

// Status codes of data sources beside the value operations' (EDataSourceError).
constexpr int32_t kDataSourceOK = eDS_OK;
constexpr int32_t kDataSourceNoValue = -1;
constexpr int32_t kDataSourceKindMismatch = eDS_BadKind;
constexpr int32_t kDataSourceNoResult = eDS_BadValue;
constexpr int32_t kDataSourceNotAllowed = eDS_Negative;
constexpr int32_t kDataSourceReadOnly = -6;
constexpr int32_t kDataSourceBadIndex = eDS_BadIndex;

// Options of a source, which are also the flags of SetValue (one bit space).
enum : uint32_t {
    kDataSourceTouch = 0x01,          // count a change even when the value is equal
    kDataSourceGive = 0x02,           // the value's payload is handed over
    kDataSourceAdapt = 0x04,          // converted to the target's kind
    kDataSourceBoolNumbers = 0x08,    // booleans and numbers convert into each other
    kDataSourceLocalDates = 0x20,     // with 0x200, JSON dates as local dates; field times local
    kDataSourceTouchParent = 0x100,   // a store into a member touches the source of its container
    kDataSourceDatesAsText = 0x200,   // JSON conversions write dates as text
    kDataSourceMilliseconds = 0x400,  // JSON conversions write times in milliseconds
};

class VDataSource : public nuxo::VObject, public nuxo::IRefCountable {
public:
    explicit VDataSource(uint32_t options) : fOptions(options) {}
    VDataSource(const VDataSource& other) : nuxo::VObject(), nuxo::IRefCountable(), fOptions(other.fOptions) {}
    VDataSource& operator=(const VDataSource&) = delete;
    ~VDataSource() override = default;

    uint32_t GetOptions() const { return fOptions; }

    // ---- typed accessors: read the value and convert it, or build a value and store it with the
    // options + 2. Getters leave a defined output on failure (0, false, an empty string...).
    virtual int32_t GetLong(int32_t* outValue) const;
    virtual int32_t SetLong(int32_t value);
    virtual int32_t GetLong8(int64_t* outValue) const;
    virtual int32_t SetLong8(int64_t value);
    // The low 16 bits of the long integer conversion.
    virtual int32_t GetWord(int16_t* outValue) const;
    virtual int32_t SetWord(int16_t value);
    virtual int32_t GetReal(double* outValue) const;
    virtual int32_t SetReal(double value);
    virtual int32_t GetBool(bool* outValue) const;
    virtual int32_t SetBool(bool value);
    // On failure the text is cleared and the result is -2.
    virtual int32_t GetString(nuxo::VString& outText) const;
    virtual int32_t SetString(const nuxo::VString& text);
    // Dates and times read only from their own kinds (a zero date or 0 and -2 otherwise).
    virtual int32_t GetDate(datum* outDate) const;
    virtual int32_t SetDate(const datum& date);
    // A date as a UTC time at midnight; storing keeps the time's UTC day, month and year.
    virtual int32_t GetVTime(nuxo::VTime& outTime) const;
    virtual int32_t SetVTime(const nuxo::VTime& time);
    virtual int32_t GetTime(int32_t* outSeconds) const;
    virtual int32_t SetTime(int32_t seconds);
    // Legacy picture handles hold the picture's stored bytes; no picture gives a null handle.
    virtual int32_t GetPicHandle(Handle* outHandle, bool unused = false) const;
    virtual int32_t SetPicHandle(Handle handle, bool unused = false);
    // Pictures only: the caller's picture becomes a copy (unchanged for a value without picture).
    virtual int32_t GetVPicture(nuxo::VPicture& outPicture) const;
    virtual int32_t SetVPicture(const nuxo::VPicture& picture);
    virtual int32_t SetEmptyVPicture();
    // A blob over the handle, handed over (the target owns it afterwards).
    virtual int32_t SetBlob(Handle handle);
    // The bytes copied (none: an empty blob without handle; -3 beyond 2,147,483,647 bytes).
    virtual int32_t SetBlobData(const void* bytes, size_t length);
    virtual int32_t GetBlobSize(size_t* outSize) const;
    virtual int32_t SetBlobSize(size_t size, bool fill, char fillByte);
    // The value as JSON with the source's conversion options; undefined on failure.
    virtual int32_t GetJSONValue(nuxo::VJSONValue& outJSON) const;
    // Stores the JSON value as a value of the kind (12: the value's own kind, or the JSON's for an
    // undefined or missing value); a target that cannot change kind takes only a compatible kind.
    virtual int32_t SetJSONValue(const nuxo::VJSONValue& json, uint8_t kind);
    // A base-library value the caller owns (-4 when none was made).
    virtual int32_t GetVValue(const nuxo::VValueSingle** outValue) const;
    // A base-library value and whether the caller owns it (the base always builds one).
    virtual int32_t GetVValueVolatile(const nuxo::VValueSingle** outValue, bool* outOwned) const;
    // Null stores nothing; with flag 2 the value object is deleted after the store.
    virtual int32_t SetVValue(const nuxo::VValueSingle* value, uint32_t flags);
    virtual int32_t GetStringLength(int32_t* outLength, bool unicode) const;

    // ---- what each kind supplies
    // A new source bound to the same target, with the same options and a count of 1.
    virtual VDataSource* Clone() const = 0;
    // A view of the value: the caller reads it and never disposes it; valid until the next
    // operation on the source or its target. The base has no value (-1).
    virtual int32_t GetValue(champvar* outValue) const;
    // Without flag 2 the target takes a copy; with it the payload is consumed in every case.
    virtual int32_t SetValue(const champvar& value, uint32_t flags);
    // The kind of the value read (and the width of a fixed string, else 0).
    virtual int32_t GetValueKind(int16_t* outKind, int16_t* outWidth = nullptr) const;
    // The declared kind; 12 means any kind.
    virtual int32_t GetDefinedKind(int16_t* outKind, int16_t* outWidth = nullptr) const {
        return GetValueKind(outKind, outWidth);
    }
    virtual bool CanChangeKind() const { return false; }
    virtual bool CanChangeValue() const { return true; }
    // A new language pointer to the target, or null.
    virtual VZqPointer* RetainSourcePointer() const { return nullptr; }
    virtual VDBLanguageContext* GetLanguageContext() const { return nullptr; }
    // A change count of the target (0: none kept, re-read each time).
    virtual uint32_t GetStamp() const { return 0; }
    virtual void TouchStamp() {}
    // Empties the target, keeping its kind (a variant becomes undefined).
    virtual int32_t Clear();
    // A new formula designating the target, owned by the caller, or null.
    virtual calcrec** CreateFormula() const { return nullptr; }
    // Appends a new source per member a tree view shows under the value (array elements up to
    // the limit, blob bytes, a pointer's target, object attributes, collection items).
    virtual void CreateChildrenDataSources(int32_t limit, bool withCurrent,
                                           std::vector<nuxo::VRefPtr<VDataSource>>& ioChildren);
    // Re-binds to the stack frame (0: none) and recomputes what is computed.
    virtual void Recompute(uint32_t) {}
    // The source of the container this source designates a member of, retained, or null.
    virtual VDataSource* RetainParentSource() const { return nullptr; }

    // ---- built on the above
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
    // The bytes copied into the buffer (emptied for a blob without bytes; freed, with -2, for
    // another kind; -3 when it cannot be sized).
    int32_t GetBlob(nuxo::VMemoryBuffer<>& outBuffer) const;
    // The text form as a Pascal string of at most room - 1 bytes (empty on failure).
    int32_t GetMacPString(uint8_t* outString, size_t room) const;
    // A fixed-width string of width 255.
    int32_t SetMacPString(const uint8_t* string);
    // Up to 255 bytes a fixed-width string of width 255, longer runs a legacy text.
    int32_t SetMacString(const void* bytes, size_t length);
    // A legacy text over the handle, handed over.
    int32_t SetMacTextHandle(Handle handle);
    // The value as a legacy text handle the caller owns; -2 when it has no text form.
    int32_t GetMacTextHandle(Handle* outHandle) const;

private:
    uint32_t fOptions;
};

// The source of nothing: reads as undefined (-1), refuses writes (-6), keeps no stamp.
class VDataSource_null : public VDataSource {
public:
    VDataSource_null() : VDataSource(kDataSourceAdapt) {}
    VDataSource* Clone() const override { return new VDataSource_null(); }
};

struct cctLink;
// The statement-loop frame of the stack frame with the identifier on the call chain of the
// context's interpreted context; null when there is none.
cctLink* FindStackFrameLink(VDBLanguageContext* context, uint32_t frame);
