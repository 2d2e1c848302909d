// Class function objects, interpreted: the call's arguments become the parameters of the
// function's code, which the calling process's context for the class's database runs.
#include "VClassMethodObject.h"

#include <vector>

#include "IClassFunctionFactory.h"
#include "VCodeDescriptors.h"
#include "VDBLanguageContext.h"
#include "VZqDatabase.h"
#include "calcblock.h"
#include "calculs.h"
#include "CVConversions.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONClass.h"
#include "nuxo/VJSONClassStore.h"
#include "nuxo/VJSONFunctionContext.h"

using namespace nuxo;

namespace {

class Factory : public IClassFunctionFactory {
public:
    VJSONObject* CreateConstructorObject(VZqDatabase* inDatabase, VJSONClass* inClass, int32_t inCodeID) override {
        return VClassMethodObject::CreateConstructorObject(inDatabase, inClass, inCodeID);
    }
    VJSONObject* CreateFunctionObject(VZqDatabase* inDatabase, VJSONClass* inClass, const VString& inName,
                                      int32_t inCodeID) override {
        return VClassMethodObject::CreateFunctionObject(inDatabase, inClass, inName, inCodeID);
    }
};

// A call's argument as a value of the language: numbers, text, booleans, objects and collections;
// anything else is undefined (null is null).
void ToValue(const VJSONValue& inValue, champvar* outValue) {
    switch (inValue.GetType()) {
        case kJSONNumber:
            BuildEmptyCV(typkind_real, 0, outValue);
            outValue->u.real = inValue.GetNumber();
            break;
        case kJSONString: {
            VString text;
            inValue.GetString(text);
            VStringToCV(text, outValue);
            break;
        }
        case kJSONTrue:
        case kJSONFalse:
            BuildEmptyCV(typkind_bool, 0, outValue);
            outValue->u.boolean = inValue.GetType() == kJSONTrue ? 1 : 0;
            break;
        case kJSONObject:
            BuildEmptyCV(typkind_object, 0, outValue);
            outValue->u.object = inValue.RetainObject();
            break;
        case kJSONArray:
            BuildEmptyCV(typkind_collection, 0, outValue);
            outValue->u.collection = inValue.RetainArray();
            break;
        case kJSONNull:
            BuildEmptyCV(typkind_null, 0, outValue);
            break;
        default:
            BuildEmptyCV(typkind_undefined, 0, outValue);
            break;
    }
}

// The function's result as JSON: the kinds that ToValue makes, and the language's integers.
VJSONValue FromValue(const champvar* inValue) {
    switch (inValue->kind) {
        case typkind_real:
        case typkind_float:
            return VJSONValue(inValue->u.real);
        case typkind_int:
            return VJSONValue(double(inValue->u.integer));
        case typkind_longint:
            return VJSONValue(double(inValue->u.longint));
        case typkind_long8:
            return VJSONValue(double(inValue->u.long8));
        case typkind_bool:
            return VJSONValue(inValue->u.boolean != 0 ? kJSONTrue : kJSONFalse);
        case typkind_object:
            return VJSONValue(inValue->u.object);
        case typkind_collection:
            return VJSONValue(inValue->u.collection);
        case typkind_null:
            return VJSONValue(kJSONNull);
        default: {
            VString text;
            if (CVToString(inValue, text)) return VJSONValue(text);
            return VJSONValue();
        }
    }
}

}  // namespace

VClassMethodObject::VClassMethodObject(VZqDatabase* inDatabase, VJSONClass* inClass, int32_t inCodeID,
                                       const VString& inFunctionName)
    : fDatabase(inDatabase),
      fOwner(inClass),
      fCodeID(inCodeID),
      fFunctionName(inFunctionName),
      fClassName(inClass != nullptr ? inClass->GetName() : VString()),
      fCodeDescriptor(new VClassMethodDesc(inDatabase, fClassName, inFunctionName, inCodeID)) {}

VClassMethodObject::~VClassMethodObject() { fCodeDescriptor->Release(); }

VJSONObject* VClassMethodObject::_Wrap(VClassMethodObject* inFunction) {
    VJSONClassStore* store = VJSONClassStore::GetProcessStore();
    VJSONObject* functionClass = store != nullptr ? store->GetFunctionClassObject() : nullptr;
    auto* object = new VJSONObject(functionClass, inFunction, true);
    inFunction->Release();
    return object;
}

VJSONObject* VClassMethodObject::CreateConstructorObject(VZqDatabase* inDatabase, VJSONClass* inClass,
                                                         int32_t inCodeID) {
    return _Wrap(new VClassMethodObject(inDatabase, inClass, inCodeID, VString()));
}

VJSONObject* VClassMethodObject::CreateFunctionObject(VZqDatabase* inDatabase, VJSONClass* inClass,
                                                      const VString& inFunctionName, int32_t inCodeID) {
    return _Wrap(new VClassMethodObject(inDatabase, inClass, inCodeID, inFunctionName));
}

void VClassMethodObject::InstallFactory() {
    static Factory factory;
    IClassFunctionFactory::Set(&factory);
}

EJSONStatus VClassMethodObject::IJSON_GetProperty(const VJSONObject*, const VString&, VJSONValue&) const {
    return kJSONNotHandled;
}

EJSONStatus VClassMethodObject::IJSON_SetProperty(VJSONObject*, const VString& inName, const VJSONValue&) {
    _ThrowError(VE_JSON_PROTECTED_PROPERTY, &inName);
    return kJSONFailed;
}

EJSONStatus VClassMethodObject::IJSON_RemoveProperty(VJSONObject*, const VString& inName) {
    _ThrowError(VE_JSON_PROTECTED_PROPERTY, &inName);
    return kJSONFailed;
}

EJSONStatus VClassMethodObject::IJSON_GetPropertyNames(std::vector<VString>&) const { return kJSONNotHandled; }

EJSONStatus VClassMethodObject::IJSON_GetDescription(const VJSONObject*, VString& outText) const {
    outText = VString("<<User Function: ");
    outText.AppendString(fClassName);
    outText.AppendUniChar(u'.');
    outText.AppendString(fFunctionName);
    outText.AppendString(VString(" >>"));
    return kJSONDone;
}

bool VClassMethodObject::IJSON_IsSharable(const VJSONObject*, bool& outNeedsLocker) const {
    outNeedsLocker = false;
    return true;
}

VJSONClass* VClassMethodObject::IJSON_GetFunctionClassOwner(const VJSONObject*) const { return fOwner; }

EJSONStatus VClassMethodObject::IJSON_CallAsFunction(VJSONObject*, IJSONFunctionContext& inContext) {
    VDBLanguageContext* caller = inContext.GetLanguageContext();
    VDBLanguageContext* context = caller != nullptr ? caller->GetLanguageContextForDatabase(fDatabase) : nullptr;
    // A process without a context for the class's database runs nothing.
    if (context == nullptr) return kJSONDone;
    const std::vector<VJSONValue>* arguments = nullptr;
    inContext.GetParametersAsJSONValues(arguments);
    const size_t count = arguments != nullptr ? arguments->size() : 0;
    std::vector<champvar> slots(count + 1);
    std::vector<champvar*> parameters(count + 1);
    BuildEmptyCV(typkind_undefined, 0, &slots[0]);
    parameters[0] = &slots[0];
    for (size_t i = 0; i < count; ++i) {
        ToValue((*arguments)[i], &slots[i + 1]);
        parameters[i + 1] = &slots[i + 1];
    }
    calcblock* current = context->GetCurrentCalcBlock();
    const int32_t result =
        context->Execute(current != nullptr ? current->executingForm : nullptr, 0,
                         current != nullptr ? current->formEvent : 0, int32_t(count), parameters.data(), fCodeDescriptor);
    if (result == 0 && slots[0].kind != typkind_undefined) inContext.SetResult(FromValue(&slots[0]), kJSONLegacyKindNone);
    for (champvar& slot : slots) DisposeCV(&slot);
    return result != 0 ? kJSONFailed : kJSONDone;
}
