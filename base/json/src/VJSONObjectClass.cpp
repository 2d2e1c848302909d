// JSON objects as instances of the language's classes: the class behind the class object, member
// functions found through the class's flattened function table, and calls of function objects.
// The function table is found once and kept: it lives in the class, which the object's class
// object keeps alive as long as the object.
#include "JSONInternal.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONClass.h"
#include "nuxo/VJSONFunctionContext.h"
#include "nuxo/VJSONObject.h"

namespace nuxo {

VJSONClass* VJSONObject::GetClass() const { return VJSONClass::FromClassObject(fClassObject); }

VJSONObject* VJSONObject::_GetPrototype() const {
    VJSONClass* theClass = GetClass();
    return theClass ? theClass->GetPrototype() : nullptr;
}

bool VJSONObject::IsGenericObject() const {
    VJSONClass* theClass = GetClass();
    return theClass == nullptr || theClass->GetDepth() == 0;
}

bool VJSONObject::IsInstanceOf(const VJSONClass* inClass) const {
    if (inClass == nullptr) return false;
    for (const VJSONClass* theClass = GetClass(); theClass != nullptr; theClass = theClass->GetSuperclass())
        if (theClass == inClass) return true;
    return false;
}

bool VJSONObject::IsInstanceOf(const VJSONObject* inClassObject) const {
    VJSONClass* theClass = VJSONClass::FromClassObject(inClassObject);
    if (theClass == nullptr) {
        _ThrowError(VE_JSON_NOT_A_CLASS);
        return false;
    }
    return IsInstanceOf(theClass);
}

bool VJSONObject::HasProperty(const VString& inName) const {
    if (HasOwnProperty(inName)) return true;
    VJSONClass* theClass = GetClass();
    if (theClass == nullptr) return false;
    // Inherited member functions are in the flattened table, not on the class's own prototype.
    if (theClass->GetFunction(inName) != nullptr) return true;
    VJSONObject* prototype = theClass->GetPrototype();
    return prototype != nullptr && prototype != this && prototype->HasProperty(inName);
}

VJSONValue VJSONObject::_GetClassFunction(const VString& inName) const {
    if (fClassFunctionTable == nullptr) {
        VJSONClass* theClass = VJSONClass::FromClassObject(fClassObject);
        if (theClass == nullptr) return VJSONValue::sUndefined;
        fClassFunctionTable = &theClass->GetFunctionTable();
    }
    auto found = fClassFunctionTable->find(inName);
    if (found == fClassFunctionTable->end() || found->second == nullptr) return VJSONValue::sUndefined;
    return VJSONValue(found->second);
}

void VJSONObject::_SetClassObject(VJSONObject* inClassObject) {
    if (inClassObject == fClassObject) return;
    StGraphLocker lock;
    // "Class" is its own class: a reference to itself would keep it alive for ever.
    if (inClassObject != nullptr && inClassObject != this) inClassObject->Retain();
    VJSONObject* old = fClassObject;
    fClassObject = inClassObject;
    fClassFunctionTable = nullptr;
    if (old != nullptr && old != this) old->Release();
}

EJSONStatus VJSONObject::CallAsFunction(VJSONObject* inThisObject, VJSONArray* inThisArray,
                                        const std::vector<VJSONValue>* inArguments, VJSONValue& outResult,
                                        CDBZqBaseContext* inBaseContext, VDBLanguageContext* inLanguageContext) {
    if (fDelegate == nullptr) return kJSONNotHandled;
    VJSONFunctionContext context(inThisObject, inThisArray, inArguments, inBaseContext, inLanguageContext);
    EJSONStatus status = fDelegate->IJSON_CallAsFunction(this, context);
    context.GetResult(outResult);
    return status;
}

}  // namespace nuxo
