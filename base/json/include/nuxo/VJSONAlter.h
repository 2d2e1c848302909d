// Terse building of JSON documents: each constructor writes one value at a property path of a
// JSON value, first making the value an empty plain object when it is not an object. The path is
// interpreted by VJSONObject::SetPropertyWithPath; errors stay on the task's error stack.
#pragma once

#include "nuxo/VJSONValue.h"

namespace nuxo {

class VJSONArray;
class VTime;

class VJSONAlter {
public:
    VJSONAlter(VJSONValue& ioValue, const VString& inPath, bool inValue);
    VJSONAlter(VJSONValue& ioValue, const VString& inPath, int32_t inValue);
    VJSONAlter(VJSONValue& ioValue, const VString& inPath, double inValue);
    VJSONAlter(VJSONValue& ioValue, const VString& inPath, const VString& inValue);
    VJSONAlter(VJSONValue& ioValue, const VString& inPath, const char* inValue);
    VJSONAlter(VJSONValue& ioValue, const VString& inPath, const UniChar* inValue);
    VJSONAlter(VJSONValue& ioValue, const VString& inPath, const VJSONValue& inValue);
    // The time's RFC 3339 text (UTC), as a string value.
    VJSONAlter(VJSONValue& ioValue, const VString& inPath, const VTime& inValue);
    // A new value of the type; outArray receives the new array (no extra reference), else null.
    VJSONAlter(VJSONValue& ioValue, const VString& inPath, JSONType inType, VJSONArray** outArray = nullptr);
    // Removes the property whose name is the whole path text (no path walk) from an object value;
    // any other value is left alone.
    VJSONAlter(VJSONValue& ioValue, const VString& inPath);
    // Only makes the value an object.
    explicit VJSONAlter(VJSONValue& ioValue);

    // An object or array pointer would otherwise pass as a boolean: wrap it in a VJSONValue.
    template <class T>
    VJSONAlter(VJSONValue&, const VString&, T*) = delete;

private:
    static void _Set(VJSONValue& ioValue, const VString& inPath, const VJSONValue& inValue);
};

}  // namespace nuxo
