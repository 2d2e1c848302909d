// Terse building of JSON documents: every form makes the value an object, then writes through
// SetPropertyWithPath, whose errors stay on the task's error stack. Only the removing form leaves a
// value that is not an object alone.
#include "nuxo/VJSONAlter.h"

#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VTime.h"

namespace nuxo {

void VJSONAlter::_Set(VJSONValue& ioValue, const VString& inPath, const VJSONValue& inValue) {
    VJSONValue value(inValue);  // the value may be the one that the object step replaces
    VJSONAlter objectStep(ioValue);
    ioValue.GetObject()->SetPropertyWithPath(inPath, value);
}

VJSONAlter::VJSONAlter(VJSONValue& ioValue) {
    if (ioValue.IsObject()) return;
    VJSONObject* object = new VJSONObject();
    ioValue.SetObject(object);
    object->Release();
}

VJSONAlter::VJSONAlter(VJSONValue& ioValue, const VString& inPath, bool inValue) {
    _Set(ioValue, inPath, inValue ? VJSONValue::sTrue : VJSONValue::sFalse);
}

VJSONAlter::VJSONAlter(VJSONValue& ioValue, const VString& inPath, int32_t inValue) {
    _Set(ioValue, inPath, VJSONValue(double(inValue)));
}

VJSONAlter::VJSONAlter(VJSONValue& ioValue, const VString& inPath, double inValue) {
    _Set(ioValue, inPath, VJSONValue(inValue));
}

VJSONAlter::VJSONAlter(VJSONValue& ioValue, const VString& inPath, const VString& inValue) {
    _Set(ioValue, inPath, VJSONValue(inValue));
}

VJSONAlter::VJSONAlter(VJSONValue& ioValue, const VString& inPath, const char* inValue) {
    _Set(ioValue, inPath, VJSONValue(VString(inValue)));
}

VJSONAlter::VJSONAlter(VJSONValue& ioValue, const VString& inPath, const UniChar* inValue) {
    _Set(ioValue, inPath, VJSONValue(VString(inValue)));
}

VJSONAlter::VJSONAlter(VJSONValue& ioValue, const VString& inPath, const VJSONValue& inValue) {
    _Set(ioValue, inPath, inValue);
}

VJSONAlter::VJSONAlter(VJSONValue& ioValue, const VString& inPath, const VTime& inValue) {
    VString text;
    inValue.GetJSONString(text, 0);
    _Set(ioValue, inPath, VJSONValue(text));
}

VJSONAlter::VJSONAlter(VJSONValue& ioValue, const VString& inPath, JSONType inType, VJSONArray** outArray) {
    VJSONValue value(inType);
    if (outArray) *outArray = value.GetArray();
    _Set(ioValue, inPath, value);
}

VJSONAlter::VJSONAlter(VJSONValue& ioValue, const VString& inPath) {
    if (VJSONObject* object = ioValue.GetObject()) object->RemoveProperty(inPath);
}

}  // namespace nuxo
