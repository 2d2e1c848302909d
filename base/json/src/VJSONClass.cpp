// Classes of the language's object model: creation, functions from descriptor tables or function
// objects, instantiation with the constructor chain, obsolescence, and the delegates of class
// objects and native member functions.
// Construction protocol: an instance's construction level counts the classes, from the root, whose
// part of the instance is constructed; a constructor that does not call its superclass's (through
// CallSuperConstructor) leaves that level low and fails the construction check.
#include "nuxo/VJSONClass.h"

#include <optional>

#include "nuxo/VErrorBase.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/IFileSystemObject.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONCloner.h"
#include "nuxo/VJSONClassStore.h"
#include "nuxo/VJSONFunctionContext.h"
#include "nuxo/VStorageLocker.h"

namespace nuxo {

std::atomic<int32_t> VJSONClass::sSequenceID{0};
const VString VJSONClass::sFunctionProperty_local("local");
const VString VJSONClass::sFunctionProperty_exposed("exposed");
const VString VJSONClass::sFunctionProperty_final("final");

namespace {

const VString kPrototypeKey("__prototype");
const VString kNameKey("name");
const VString kSuperclassKey("superclass");
const VString kFileKey("__file");
const VString kIDKey("_id");
const VString kDescriptionKey("_description");
const VString kConstructorName("constructor");

bool IsProtectedClassKey(const VString& inName) {
    return inName.EqualToStringRaw(kPrototypeKey) || inName.EqualToStringRaw(kNameKey) ||
           inName.EqualToStringRaw(kSuperclassKey) || inName.EqualToStringRaw(kFileKey);
}

// The last modification of the file; false when it cannot be read. Errors stay inside.
bool ReadModificationTime(const IFile* inFile, VTime& outTime) {
    StErrorContextInstaller silent(false, true);
    return inFile->GetTimeAttributes(&outTime, nullptr, nullptr) == VE_OK && !outTime.IsNull();
}

VJSONObject* ProcessFunctionClassObject() {
    VJSONClassStore* store = VJSONClassStore::GetProcessStore();
    return store ? store->GetFunctionClassObject() : nullptr;
}

// Calls a function object with a context; not handled when it has no delegate.
EJSONStatus CallWith(VJSONObject* inFunction, IJSONFunctionContext& inContext) {
    IJSONObject* delegate = inFunction ? inFunction->GetDelegate() : nullptr;
    if (delegate == nullptr) return kJSONNotHandled;
    return delegate->IJSON_CallAsFunction(inFunction, inContext);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

VJSONClass::VJSONClass(const VString& inName, const VString& inStoreName, VJSONObject* inSuperclassObject,
                       IFile* inFile, uint32_t inFlags)
    : fName(inName), fStoreName(inStoreName), fFlags(inFlags) {
    fFunctionTable.max_load_factor(1.0f);
    if (inSuperclassObject != nullptr) {
        fSuperclass = FromClassObject(inSuperclassObject);
        fSuperclassObject = inSuperclassObject;
        fSuperclassObject->Retain();
        fDepth = fSuperclass->fDepth + 1;
    }
    fPrototype = new VJSONObject(nullptr, nullptr, true);
    fID = sSequenceID.fetch_add(1) + 1;
    fFile = inFile;
    if (fFile != nullptr) fFile->Retain();
    if (fFile == nullptr || !ReadModificationTime(fFile, fFileTime)) VTime::Now(fFileTime);
}

VJSONClass::~VJSONClass() {
    for (VJSONMemberFunction* function : fOwnFunctions) {
        function->_ForgetOwner();
        function->Release();
    }
    fHeldFunctions.clear();
    if (fConstructor != nullptr) fConstructor->Release();
    if (fPrototype != nullptr) fPrototype->Release();
    if (fSuperclassObject != nullptr) fSuperclassObject->Release();
    if (fFile != nullptr) fFile->Release();
}

VJSONClass* VJSONClass::FromClassObject(const VJSONObject* inClassObject) {
    if (inClassObject == nullptr || inClassObject->GetDelegate() == nullptr) return nullptr;
    return dynamic_cast<VJSONClass*>(inClassObject->GetDelegate());
}

VJSONClass* VJSONClass::Create(VRefPtr<VJSONObject>& ioClassObject, const VString& inName, VJSONObject* inSuperclassObject,
                               IFile* inFile, const VString& inStoreName, uint32_t inFlags) {
    return _Create(ioClassObject, inName, inSuperclassObject, inFile, inStoreName, inFlags, false, nullptr);
}

VJSONClass* VJSONClass::_Create(VRefPtr<VJSONObject>& ioClassObject, const VString& inName,
                                VJSONObject* inSuperclassObject, IFile* inFile, const VString& inStoreName,
                                uint32_t inFlags, bool inRoot, VJSONObject* inClassClassObject) {
    VJSONClassStore* store = VJSONClassStore::GetProcessStore();
    VJSONObject* superclassObject = inSuperclassObject;
    if (superclassObject == nullptr && !inRoot && store != nullptr) superclassObject = store->GetObjectClassObject();
    if (superclassObject != nullptr && FromClassObject(superclassObject) == nullptr) {
        _ThrowError(VE_JSON_SUPERCLASS_NOT_A_CLASS);
        return nullptr;
    }
    auto* theClass = new VJSONClass(inName, inStoreName, superclassObject, inFile, inFlags);
    VJSONObject* classClassObject = inClassClassObject;
    if (classClassObject == nullptr && store != nullptr) classClassObject = store->GetClassClassObject();
    ioClassObject = VRefPtr<VJSONObject>::Adopt(new VJSONObject(classClassObject, theClass, true));
    return theClass;  // the creation reference goes to the caller; the class object holds its own
}

VRefPtr<VJSONObject> VJSONClass::Create(const VString& inName, const std::vector<FunctionDescriptor>& inDescriptors,
                                        VJSONObject* inSuperclassObject, JSONNativeFunction inConstructor,
                                        JSONInstantiator inInstantiator, const VString& inStoreName, uint32_t inFlags) {
    VRefPtr<VJSONObject> classObject;
    VJSONClass* theClass = Create(classObject, inName, inSuperclassObject, nullptr, inStoreName, inFlags);
    if (theClass == nullptr) return nullptr;
    theClass->SetFunctions(inDescriptors, inConstructor, inInstantiator);
    theClass->Release();
    return classObject;
}

// ---------------------------------------------------------------------------------------------
// Functions

void VJSONClass::SetFunctions(const std::vector<FunctionDescriptor>& inDescriptors, JSONNativeFunction inConstructor,
                              JSONInstantiator inInstantiator) {
    _SetFunctions(inDescriptors, inConstructor, inInstantiator, ProcessFunctionClassObject());
}

void VJSONClass::_SetFunctions(const std::vector<FunctionDescriptor>& inDescriptors, JSONNativeFunction inConstructor,
                               JSONInstantiator inInstantiator, VJSONObject* inFunctionClassObject) {
    // Checked here too, so that a second call makes no function objects at all.
    if (fFunctionsSet) return;
    const uint32_t allFinal = (fFlags >> 1) & 1;
    std::vector<VRefPtr<VJSONObject>> made;
    FunctionPairs pairs;
    for (const FunctionDescriptor& descriptor : inDescriptors) {
        VString fullName(fName);
        fullName.AppendUniChar(u'.').AppendString(descriptor.fName);
        VJSONObject* function = VJSONMemberFunction::_Create(descriptor.fFunction, fullName, this,
                                                             descriptor.fFlags | allFinal, inFunctionClassObject);
        if (function == nullptr) continue;
        made.push_back(VRefPtr<VJSONObject>::Adopt(function));
        pairs.emplace_back(descriptor.fName, function);
    }
    VRefPtr<VJSONObject> constructor;
    if (inConstructor != nullptr)
        constructor = VRefPtr<VJSONObject>::Adopt(
            VJSONMemberFunction::_Create(inConstructor, kConstructorName, this, 0, inFunctionClassObject));
    SetFunctions(pairs, constructor.Get(), inInstantiator);
}

void VJSONClass::SetFunctions(const FunctionPairs& inFunctions, VJSONObject* inConstructor,
                              JSONInstantiator inInstantiator) {
    if (fFunctionsSet) return;
    std::vector<std::pair<VString, VJSONObject*>> stored;
    {
        VJSONUser user{VJSONValue(fPrototype)};
        for (const auto& pair : inFunctions) {
            if (pair.second == nullptr) continue;
            // A function the prototype refused is owned by nobody here: keep it out of the table.
            if (fPrototype->SetProperty(pair.first, VJSONValue(pair.second))) stored.push_back(pair);
        }
    }
    if (inConstructor != nullptr) inConstructor->Retain();
    if (fConstructor != nullptr) fConstructor->Release();
    fConstructor = inConstructor;
    fInstantiator = inInstantiator;
    if (fSuperclass != nullptr) {
        fFunctionTable = fSuperclass->fFunctionTable;
        fFunctionTable.max_load_factor(fSuperclass->fFunctionTable.max_load_factor());
    }
    for (const auto& pair : stored) {
        fFunctionTable[pair.first] = pair.second;
        // The table's pointers must outlive a change of the prototype, which the language may make.
        fHeldFunctions.emplace_back(pair.second);
    }
    fFunctionsSet = true;
}

VJSONObject* VJSONClass::GetFunction(const VString& inName) const {
    auto found = fFunctionTable.find(inName);
    return found == fFunctionTable.end() ? nullptr : found->second;
}

void VJSONClass::_AdoptOwnFunction(VJSONMemberFunction* inFunction) {
    inFunction->Retain();
    fOwnFunctions.push_back(inFunction);
}

void VJSONClass::_DropFunctions() {
    fFunctionTable.clear();
    std::vector<VRefPtr<VJSONObject>> held;
    held.swap(fHeldFunctions);
    VJSONObject* constructor = fConstructor;
    fConstructor = nullptr;
    if (constructor != nullptr) constructor->Release();
    if (fPrototype != nullptr) fPrototype->ClearInternalProperties();
}

// ---------------------------------------------------------------------------------------------
// Instances

VJSONObject* VJSONClass::GenericInstantiator(VJSONObject* inClassObject, IJSONFunctionContext*) {
    return new VJSONObject(inClassObject, nullptr, nullptr);
}

VJSONObject* VJSONClass::CreateInstance(VJSONObject* inClassObject, IJSONFunctionContext* inContext) {
    VJSONClass* theClass = FromClassObject(inClassObject);
    if (theClass == nullptr || !theClass->fFunctionsSet) return nullptr;
    if (theClass->fInstantiator == nullptr) {
        _ThrowError(VE_JSON_NO_INSTANTIATOR);
        return nullptr;
    }
    VJSONObject* instance = theClass->fInstantiator(inClassObject, inContext);
    if (instance != nullptr) theClass->ConstructInstance(instance, inContext);
    return instance;
}

void VJSONClass::ConstructInstance(VJSONObject* inInstance, IJSONFunctionContext* inContext) const {
    if (inInstance == nullptr) return;
    std::vector<const VJSONClass*> chain;
    for (const VJSONClass* theClass = this; theClass != nullptr; theClass = theClass->fSuperclass)
        chain.push_back(theClass);
    int32_t withoutConstructor = 0;
    for (auto it = chain.rbegin(); it != chain.rend() && (*it)->fConstructor == nullptr; ++it) ++withoutConstructor;
    inInstance->SetConstructionLevel(withoutConstructor);
    inInstance->SetUnderConstruction(true);
    for (const VJSONClass* theClass : chain) {
        if (theClass->fConstructor != nullptr) {
            // A failure stays on the error stack; the instance is complete all the same.
            theClass->CallConstructor(inInstance, inContext);
            break;
        }
    }
    inInstance->SetConstructionLevel(fDepth);
    inInstance->SetUnderConstruction(false);
}

EJSONStatus VJSONClass::CallConstructor(VJSONObject* inInstance, IJSONFunctionContext* inContext) const {
    if (fConstructor == nullptr || fConstructor->GetDelegate() == nullptr || inInstance == nullptr)
        return kJSONNotHandled;
    std::optional<VJSONFunctionContext> context;
    if (inContext != nullptr)
        context.emplace(inInstance, nullptr, inContext);
    else
        context.emplace(inInstance, nullptr, nullptr, nullptr, nullptr);
    EJSONStatus status = CallWith(fConstructor, *context);
    if (status != kJSONDone) return status;
    for (const VJSONClass* theClass = this;
         theClass->fDepth > inInstance->GetConstructionLevel() && theClass->fSuperclass != nullptr;) {
        theClass = theClass->fSuperclass;
        if (theClass->fConstructor != nullptr) {
            _ThrowError(VE_JSON_SUPER_CONSTRUCTOR_NOT_CALLED);
            return kJSONFailed;
        }
    }
    return kJSONDone;
}

EJSONStatus VJSONClass::CallSuperConstructor(IJSONFunctionContext* inContext) {
    VJSONObject* instance = inContext ? inContext->GetThisObject() : nullptr;
    VJSONClass* scopeClass = inContext ? inContext->GetScopeClass() : nullptr;
    if (instance == nullptr || scopeClass == nullptr || scopeClass->fDepth == 0) {
        _ThrowError(VE_JSON_BAD_SUPER_CONSTRUCTOR_CALL);
        return kJSONFailed;
    }
    const int32_t depth = scopeClass->fDepth;
    const int32_t level = instance->GetConstructionLevel();
    if (level < depth) {
        const VJSONClass* theClass = scopeClass;
        do {
            theClass = theClass->fSuperclass;
            EJSONStatus status = theClass->CallConstructor(instance, inContext);
            if (status != kJSONNotHandled) {
                instance->SetConstructionLevel(depth);
                return status;
            }
        } while (theClass->fSuperclass != nullptr && level < theClass->fDepth);
        instance->SetConstructionLevel(depth);
        return kJSONNotHandled;
    }
    VJSONClass* ownClass = instance->GetClass();
    if (ownClass == nullptr || level != ownClass->fDepth || instance->IsUnderConstruction()) return kJSONDone;
    // The instance is complete: there is no construction to take part in.
    _ThrowError(VE_JSON_BAD_SUPER_CONSTRUCTOR_CALL);
    return kJSONFailed;
}

VError VJSONClass::FinalizeInstance(VJSONObject* inInstance) {
    VJSONClass* ownClass = inInstance ? inInstance->GetClass() : nullptr;
    if (ownClass == nullptr) return VE_OK;
    VError code = VE_OK;
    for (const VJSONClass* theClass = ownClass; theClass != nullptr; theClass = theClass->fSuperclass) {
        if (theClass->fConstructor != nullptr) {
            _ThrowError(VE_JSON_INSTANCE_NOT_CONSTRUCTED, &theClass->fName);
            code = VE_JSON_INSTANCE_NOT_CONSTRUCTED;
            break;
        }
    }
    inInstance->SetConstructionLevel(ownClass->fDepth);
    return code;
}

bool VJSONClass::IsObsolete() const {
    if (fObsolete.load()) return true;
    if (fFile != nullptr) {
        VTime modification;
        if (!ReadModificationTime(fFile, modification)) {
            StErrorContextInstaller silent(false, true);
            if (!fFile->Exists()) return true;
        } else if (fFileTime.GetMilliseconds() < modification.GetMilliseconds()) {
            return true;
        }
    }
    return fSuperclass != nullptr && fSuperclass->IsObsolete();
}

EJSONStatus VJSONClass::do_new(VJSONObject*, IJSONFunctionContext* inContext) {
    if (inContext == nullptr) return kJSONDone;
    VJSONObject* classObject = inContext->GetThisObject();
    VJSONClass* theClass = FromClassObject(classObject);
    VJSONValue result = VJSONValue::sNull;
    if (theClass != nullptr && theClass->fFunctionsSet) {
        if (theClass->fInstantiator == nullptr) {
            _ThrowError(VE_JSON_NO_INSTANTIATOR);
        } else if (VJSONObject* instance = theClass->fInstantiator(classObject, inContext)) {
            theClass->ConstructInstance(instance, inContext);
            result.SetObject(instance);
            instance->Release();
        }
    }
    inContext->SetResult(result, kJSONLegacyKindNone);
    return kJSONDone;
}

EJSONStatus VJSONClass::do_errorOverridingFinalFunction(VJSONObject* inFunctionObject, IJSONFunctionContext*) {
    VString description;
    if (inFunctionObject != nullptr) {
        VJSONValue value = inFunctionObject->GetProperty(kDescriptionKey);
        if (value.IsString()) value.GetString(description);
    }
    _ThrowError(VE_JSON_FINAL_FUNCTION_OVERRIDDEN, &description);
    return kJSONFailed;
}

// ---------------------------------------------------------------------------------------------
// The class object's delegate

EJSONStatus VJSONClass::IJSON_GetProperty(const VJSONObject*, const VString& inName, VJSONValue& outValue) const {
    if (inName.EqualToStringRaw(kPrototypeKey)) {
        outValue.SetObject(fPrototype);
    } else if (inName.EqualToStringRaw(kNameKey)) {
        outValue.SetString(fName);
    } else if (inName.EqualToStringRaw(kSuperclassKey)) {
        if (fSuperclassObject != nullptr)
            outValue.SetObject(fSuperclassObject);
        else
            outValue.SetNull();
    } else if (inName.EqualToStringRaw(kFileKey)) {
        if (fFile != nullptr) outValue.SetString(fFile->GetPathWithFileSystem());
    } else if (inName.EqualToStringRaw(kIDKey)) {
        outValue.SetNumber(double(fID));
    } else {
        return kJSONNotHandled;
    }
    return kJSONDone;
}

EJSONStatus VJSONClass::IJSON_SetProperty(VJSONObject*, const VString& inName, const VJSONValue&) {
    if (!IsProtectedClassKey(inName)) return kJSONNotHandled;
    _ThrowError(VE_JSON_PROTECTED_PROPERTY, &inName);
    return kJSONFailed;
}

EJSONStatus VJSONClass::IJSON_RemoveProperty(VJSONObject*, const VString& inName) {
    if (!IsProtectedClassKey(inName)) return kJSONNotHandled;
    _ThrowError(VE_JSON_PROTECTED_PROPERTY, &inName);
    return kJSONFailed;
}

EJSONStatus VJSONClass::IJSON_Clone(const VJSONObject*, VJSONCloner&, VJSONValue&, VError&) const {
    return kJSONFailed;  // a class is never copied
}

EJSONStatus VJSONClass::IJSON_GetPropertyNames(std::vector<VString>& outNames) const {
    outNames.push_back(kNameKey);
    outNames.push_back(kSuperclassKey);
    return kJSONDone;
}

EJSONStatus VJSONClass::IJSON_GetDescription(const VJSONObject*, VString& outText) const {
    outText.FromString(VString("Class: "));
    outText.AppendString(fName);
    return kJSONDone;
}

// ---------------------------------------------------------------------------------------------
// Native member functions

VJSONObject* VJSONMemberFunction::Create(JSONNativeFunction inFunction, const VString& inFunctionName,
                                         VJSONClass* inOwner, uint32_t inFlags) {
    VString fullName;
    if (inOwner != nullptr) {
        fullName.FromString(inOwner->GetName());
        fullName.AppendUniChar(u'.');
    }
    fullName.AppendString(inFunctionName);
    return _Create(inFunction, fullName, inOwner, inFlags, ProcessFunctionClassObject());
}

VJSONObject* VJSONMemberFunction::_Create(JSONNativeFunction inFunction, const VString& inFullName, VJSONClass* inOwner,
                                          uint32_t inFlags, VJSONObject* inFunctionClassObject, bool inShared) {
    auto* delegate = new VJSONMemberFunction(inFunction, inFullName, inOwner);
    auto* object = new VJSONObject(inFunctionClassObject, delegate, inShared);
    if (inOwner != nullptr) inOwner->_AdoptOwnFunction(delegate);
    delegate->Release();
    if ((inFlags & VJSONClass::kFinalFunction) != 0) {
        // The delegate refuses every write: the flag goes among the object's own properties.
        VJSONUser user{VJSONValue(object)};
        object->SetOwnProperty(VJSONClass::sFunctionProperty_final, VJSONValue::sTrue);
    }
    return object;
}

EJSONStatus VJSONMemberFunction::IJSON_GetProperty(const VJSONObject*, const VString& inName, VJSONValue& outValue) const {
    if (!inName.EqualToStringRaw(kDescriptionKey)) return kJSONNotHandled;
    outValue.SetString(fName);
    return kJSONDone;
}

EJSONStatus VJSONMemberFunction::IJSON_SetProperty(VJSONObject*, const VString& inName, const VJSONValue&) {
    _ThrowError(VE_JSON_PROTECTED_PROPERTY, &inName);
    return kJSONFailed;
}

EJSONStatus VJSONMemberFunction::IJSON_Stringify(const VJSONObject* inObject, VJSONWriter&, VString& outText,
                                                 VError& outError) const {
    outError = VE_OK;
    return IJSON_GetDescription(inObject, outText);
}

EJSONStatus VJSONMemberFunction::IJSON_Clone(const VJSONObject* inObject, VJSONCloner& inCloner, VJSONValue& outValue,
                                             VError& outError) const {
    VJSONObject* functionClass = ProcessFunctionClassObject();
    if (functionClass == nullptr) functionClass = inObject->GetClassObject();
    auto* delegate = new VJSONMemberFunction(fFunction, fName, nullptr);
    auto copy = VRefPtr<VJSONObject>::Adopt(new VJSONObject(functionClass, delegate, nullptr));
    delegate->Release();
    if (inCloner.GetMode() == kJSONCloneMakeShared) copy->_SetStorageLocker(inCloner.GetStorageLockerAndAssignIfNecessary());
    outError = inObject->CloneProperties(inCloner, copy.Get());
    if (outError != VE_OK) return kJSONFailed;
    outValue.SetObject(copy.Get());
    return kJSONDone;
}

EJSONStatus VJSONMemberFunction::IJSON_GetDescription(const VJSONObject*, VString& outText) const {
    outText.FromString(VString("<<Native Function: "));
    outText.AppendString(fName);
    outText.AppendString(VString(" >>"));
    return kJSONDone;
}

EJSONStatus VJSONMemberFunction::IJSON_CallAsFunction(VJSONObject* inObject, IJSONFunctionContext& inContext) {
    if (fFunction == nullptr) return kJSONNotHandled;
    return fFunction(inObject, &inContext);
}

namespace {

// Calls the function with its own this and arguments, then hands its result to the caller.
EJSONStatus CallDetached(VJSONObject* inFunction, IJSONFunctionContext* inCaller, const VJSONValue& inThis,
                         const std::vector<VJSONValue>* inArguments) {
    VJSONFunctionContext context(inThis.GetObject(), inThis.GetArray(), inArguments, inCaller->GetBaseContext(),
                                 inCaller->GetLanguageContext());
    EJSONStatus status = CallWith(inFunction, context);
    VJSONValue result;
    context.GetResult(result);
    inCaller->SetResult(result, context.GetResultLegacyValueKind());
    if (status == kJSONNotHandled) _ThrowError(VE_JSON_NOT_A_FUNCTION);
    return status;
}

}  // namespace

EJSONStatus VJSONMemberFunction::do_apply(VJSONObject*, IJSONFunctionContext* inContext) {
    if (inContext == nullptr) return kJSONNotHandled;
    VRefPtr<VJSONObject> function(inContext->GetThisObject());
    if (function == nullptr || function->GetDelegate() == nullptr) {
        _ThrowError(VE_JSON_NOT_A_FUNCTION);
        inContext->SetResult(VJSONValue::sUndefined, kJSONLegacyKindNone);
        return kJSONFailed;
    }
    VJSONValue thisArgument = inContext->GetParam(1);
    VJSONValue arguments = inContext->GetParam(2);
    std::vector<VJSONValue> values;
    if (VJSONArray* array = arguments.GetArray()) array->GetValues(values);
    return CallDetached(function.Get(), inContext, thisArgument, &values);
}

EJSONStatus VJSONMemberFunction::do_call(VJSONObject*, IJSONFunctionContext* inContext) {
    if (inContext == nullptr) return kJSONNotHandled;
    VRefPtr<VJSONObject> function(inContext->GetThisObject());
    if (function == nullptr || function->GetDelegate() == nullptr) {
        _ThrowError(VE_JSON_NOT_A_FUNCTION);
        return kJSONFailed;
    }
    const std::vector<VJSONValue>* parameters = nullptr;
    EJSONStatus status = inContext->GetParametersAsJSONValues(parameters);
    if (status != kJSONDone) {
        if (status == kJSONNotHandled) _ThrowError(VE_JSON_NOT_A_FUNCTION);
        return status;
    }
    if (parameters != nullptr && !parameters->empty()) {
        VJSONValue thisArgument = (*parameters)[0];
        std::vector<VJSONValue> rest(parameters->begin() + 1, parameters->end());
        return CallDetached(function.Get(), inContext, thisArgument, &rest);
    }
    // No this: the function shares the caller's (empty) arguments and its result.
    VJSONFunctionContext context(nullptr, nullptr, inContext);
    status = CallWith(function.Get(), context);
    if (status == kJSONNotHandled) _ThrowError(VE_JSON_NOT_A_FUNCTION);
    return status;
}

// ---------------------------------------------------------------------------------------------
// Super

VJSONObject* VJSONSuper::CreateObject() {
    auto* delegate = new VJSONSuper;
    auto* object = new VJSONObject(nullptr, delegate, nullptr);
    delegate->Release();
    return object;
}

EJSONStatus VJSONSuper::IJSON_GetProperty(const VJSONObject*, const VString& inName, VJSONValue& outValue) const {
    VJSONObject* member = VJSONSuperMember::CreateObject(inName);
    outValue.SetObject(member);
    member->Release();
    return kJSONDone;
}

EJSONStatus VJSONSuper::IJSON_SetProperty(VJSONObject*, const VString&, const VJSONValue&) {
    _ThrowError(VE_JSON_READ_ONLY_OBJECT);
    return kJSONFailed;
}

EJSONStatus VJSONSuper::IJSON_RemoveProperty(VJSONObject*, const VString&) {
    _ThrowError(VE_JSON_READ_ONLY_OBJECT);
    return kJSONFailed;
}

EJSONStatus VJSONSuper::IJSON_Clone(const VJSONObject*, VJSONCloner&, VJSONValue& outValue, VError& outError) const {
    VJSONObject* copy = CreateObject();
    outValue.SetObject(copy);
    copy->Release();
    outError = VE_OK;
    return kJSONDone;
}

EJSONStatus VJSONSuper::IJSON_GetDescription(const VJSONObject*, VString& outText) const {
    outText.FromString(VString("<<Super>>"));
    return kJSONDone;
}

VJSONObject* VJSONSuperMember::CreateObject(const VString& inName) {
    auto* delegate = new VJSONSuperMember(inName);
    auto* object = new VJSONObject(nullptr, delegate, nullptr);
    delegate->Release();
    return object;
}

EJSONStatus VJSONSuperMember::IJSON_SetProperty(VJSONObject*, const VString&, const VJSONValue&) {
    _ThrowError(VE_JSON_READ_ONLY_OBJECT);
    return kJSONFailed;
}

EJSONStatus VJSONSuperMember::IJSON_RemoveProperty(VJSONObject*, const VString&) {
    _ThrowError(VE_JSON_READ_ONLY_OBJECT);
    return kJSONFailed;
}

EJSONStatus VJSONSuperMember::IJSON_Clone(const VJSONObject*, VJSONCloner&, VJSONValue& outValue, VError& outError) const {
    VJSONObject* copy = CreateObject(fName);
    outValue.SetObject(copy);
    copy->Release();
    outError = VE_OK;
    return kJSONDone;
}

EJSONStatus VJSONSuperMember::IJSON_GetDescription(const VJSONObject*, VString& outText) const {
    outText.FromString(VString("<<Super member: "));
    outText.AppendString(fName);
    outText.AppendString(VString(">>"));
    return kJSONDone;
}

EJSONStatus VJSONSuperMember::IJSON_CallAsFunction(VJSONObject*, IJSONFunctionContext& inContext) {
    VJSONClass* scopeClass = inContext.GetScopeClass();
    if (scopeClass == nullptr) {
        _ThrowError(VE_JSON_SUPER_OUTSIDE_CLASS);
        return kJSONFailed;
    }
    VJSONValue member;
    for (const VJSONClass* theClass = scopeClass->GetSuperclass(); theClass != nullptr && member.IsUndefined();
         theClass = theClass->GetSuperclass())
        member = theClass->GetPrototype()->GetProperty(fName);
    if (member.IsUndefined()) {
        _ThrowError(VE_JSON_NOT_A_FUNCTION, &fName);
        return kJSONFailed;
    }
    VJSONObject* function = member.GetObject();
    if (function == nullptr || function->GetDelegate() == nullptr) {
        _ThrowError(VE_JSON_SUPER_MEMBER_NOT_A_FUNCTION, &fName);
        return kJSONFailed;
    }
    VJSONFunctionContext context(inContext.GetScopeThisObject(), nullptr, &inContext);
    return CallWith(function, context);
}

// ---------------------------------------------------------------------------------------------

bool IsObjectAFormula(const VJSONObject* inObject) {
    if (inObject == nullptr) return false;
    VJSONClass* functionClass = VJSONClass::FromClassObject(ProcessFunctionClassObject());
    return functionClass != nullptr && inObject->IsInstanceOf(functionClass);
}

bool IsObjectAFormula(const VJSONValue& inValue) { return IsObjectAFormula(inValue.GetObject()); }

}  // namespace nuxo
