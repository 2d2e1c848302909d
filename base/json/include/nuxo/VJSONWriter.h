// JSON text writer: a value, with the objects and arrays it holds, as compact or indented text.
// Detects cycles (or marks them "[circular]"), can refuse objects that are not plain data, can
// cut long output with "...", and lets an object's delegate write the object itself.
// A writer serves one top-level call; its cut state and its set of written objects persist.
#pragma once

#include <unordered_set>
#include <vector>

#include "nuxo/VJSONValue.h"

namespace nuxo {

class VJSONObject;
class VJSONArray;

// Options read by the writer itself; the others go on to the text forms of strings and dates.
enum : uint32_t {
    kJSONWriteQuoted = 1,             // strings, names and dates between double quotes
    kJSONWriteIndented = 8,
    kJSONWriteRaw = 16,               // strings without escaping
    kJSONWriteLocalDates = 128,       // a date at local midnight
    kJSONWriteDateOnly = 512,         // a date without time of day as YYYY-MM-DD
    kJSONWriteRefuseBinary = 256,
    kJSONWriteEscapeAmpersand = 1024,
    kJSONWriteBinaryFallback = 2048,    // VJSONValue::Stringify: what text cannot carry goes in binary form
    kJSONWriteUnambiguousDates = 4096,  // a date between "!!" marks
    kJSONWriteCircular = 8192,
    kJSONWriteCut = 16384,
    kJSONWriteRefuseNotGeneric = 32768,  // objects of a class other than a root class
    kJSONWriteRefuseTwice = 65536
};

class VJSONWriter : public VObject {
public:
    explicit VJSONWriter(uint32_t inOptions = kJSONWriteQuoted);

    VError StringifyValue(const VJSONValue& inValue, VString& outText);
    VError StringifyArray(const VJSONArray* inArray, VString& outText);
    VError StringifyObject(const VJSONObject* inObject, VString& outText);

    // For delegates that write their object themselves, so that their text fits the indentation.
    void IncrementLevel();
    void DecrementLevel();
    void InsertIndentString(VString& ioText) const;
    void AppendIndentString(VString& ioText) const;

    uint32_t GetOptions() const { return fOptions; }
    bool IsTruncated() const { return fTruncated; }

private:
    // The texts appended to ioText.
    VError _AppendValue(const VJSONValue& inValue, VString& ioText);
    VError _AppendArray(const VJSONArray* inArray, VString& ioText);
    VError _AppendObject(const VJSONObject* inObject, VString& ioText);
    // Adds one element's text length under the cut rule; false once the rest must be dropped.
    bool _Count(int32_t inLength);
    // The separator and indentation before an element; outStart is where its text starts.
    VError _BeginElement(VString& ioText, size_t inIndex, int32_t& outStart);
    // An element's text; an object or array is held while it is written.
    VError _AppendHeld(const VJSONValue& inValue, VString& ioText);
    // The indentation and closing bracket, or "..." for the first container cut.
    VError _CloseContainer(VString& ioText, UniChar inClosing, bool inCut);

    uint32_t fOptions;
    int32_t fLevel = 0;
    VString fIndentUnit;
    VString fIndent;
    std::vector<const void*> fStack;
    std::unordered_set<const VJSONObject*> fWrittenObjects;
    uint32_t fTotal = 0;
    bool fTruncated = false;
    // The properties of the object being written at each level, in insertion order.
    std::vector<std::vector<const void*>> fOrderScratch;
};

}  // namespace nuxo
