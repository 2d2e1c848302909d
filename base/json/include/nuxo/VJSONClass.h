// Classes of the language's object model. A class is a shared JSON object (the class object) whose
// delegate is a VJSONClass; an instance is an object whose class object is it; a member function
// is an object whose delegate answers calls (VJSONMemberFunction for native ones).
// A class is built and its functions set before a class store publishes it, and is read-only
// afterwards: the first SetFunctions fixes prototype, function table, constructor and instantiator.
#pragma once

#include <atomic>
#include <utility>
#include <vector>

#include "nuxo/VJSONObject.h"
#include "nuxo/VTime.h"

namespace nuxo {

class IFile;
class IJSONFunctionContext;

// The language's rules of classes ('ZqRT' signature).
constexpr VError VE_JSON_INSTANCE_NOT_CONSTRUCTED = MakeVError(kZqRTSignature, -10751);
constexpr VError VE_JSON_FINAL_FUNCTION_OVERRIDDEN = MakeVError(kZqRTSignature, -10750);
constexpr VError VE_JSON_NO_INSTANTIATOR = MakeVError(kZqRTSignature, -10749);
constexpr VError VE_JSON_SUPER_CONSTRUCTOR_NOT_CALLED = MakeVError(kZqRTSignature, -10748);
constexpr VError VE_JSON_SUPERCLASS_NOT_A_CLASS = MakeVError(kZqRTSignature, -10747);
constexpr VError VE_JSON_BAD_SUPER_CONSTRUCTOR_CALL = MakeVError(kZqRTSignature, -10746);
constexpr VError VE_JSON_SUPER_OUTSIDE_CLASS = MakeVError(kZqRTSignature, -10736);
constexpr VError VE_JSON_NOT_A_FUNCTION = MakeVError(kZqRTSignature, -10729);
constexpr VError VE_JSON_SUPER_MEMBER_NOT_A_FUNCTION = MakeVError(kZqRTSignature, -10707);
constexpr VError VE_JSON_READ_ONLY_OBJECT = MakeVError(kZqRTSignature, -10705);
constexpr VError VE_JSON_PROTECTED_PROPERTY = MakeVError(kZqRTSignature, -10702);

// A native member function: it receives the object that carries it; this and the arguments come
// from the context.
using JSONNativeFunction = EJSONStatus (*)(VJSONObject* inFunctionObject, IJSONFunctionContext* inContext);
// Makes a new object of the class (one reference for the caller), or null.
using JSONInstantiator = VJSONObject* (*)(VJSONObject* inClassObject, IJSONFunctionContext* inContext);

class VJSONMemberFunction;

class VJSONClass : public VObject, public IJSONObject {
public:
    // One native function of a class table.
    struct FunctionDescriptor {
        VString fName;
        JSONNativeFunction fFunction;
        uint32_t fFlags;  // bit 0: final
    };
    using FunctionPairs = std::vector<std::pair<VString, VJSONObject*>>;

    // Class flags. kFinalFunctions: every function of the descriptor table is final. The other two
    // are read by the language's class loader on the superclass of the class it builds.
    static constexpr uint32_t kFinalFunctions = 2;
    static constexpr uint32_t kFinalConstructor = 4;
    static constexpr uint32_t kInstantiatorNotInherited = 8;
    // Function descriptor flag.
    static constexpr uint32_t kFinalFunction = 1;

    // The class and its class object (into ioClassObject, whose earlier content is released).
    // A null superclass object means "Object" of the process's class store, or a root class while
    // that store has none. Null, with the out reference untouched, when the superclass object is
    // not a class object.
    static VJSONClass* Create(VRefPtr<VJSONObject>& ioClassObject, const VString& inName, VJSONObject* inSuperclassObject,
                              IFile* inFile, const VString& inStoreName, uint32_t inFlags);
    // A class without file whose functions are set at once; returns its class object.
    static VRefPtr<VJSONObject> Create(const VString& inName, const std::vector<FunctionDescriptor>& inDescriptors,
                                       VJSONObject* inSuperclassObject, JSONNativeFunction inConstructor,
                                       JSONInstantiator inInstantiator, const VString& inStoreName, uint32_t inFlags);

    // Only the first call on a class has an effect.
    void SetFunctions(const std::vector<FunctionDescriptor>& inDescriptors, JSONNativeFunction inConstructor,
                      JSONInstantiator inInstantiator);
    void SetFunctions(const FunctionPairs& inFunctions, VJSONObject* inConstructor, JSONInstantiator inInstantiator);

    // A new unshared object of the class, without delegate.
    static VJSONObject* GenericInstantiator(VJSONObject* inClassObject, IJSONFunctionContext* inContext);
    // A new constructed instance (one reference for the caller), or null.
    static VJSONObject* CreateInstance(VJSONObject* inClassObject, IJSONFunctionContext* inContext);
    // Runs the constructors of a new instance and marks it complete, whatever they answered.
    void ConstructInstance(VJSONObject* inInstance, IJSONFunctionContext* inContext) const;
    // Not handled when the class has no constructor.
    EJSONStatus CallConstructor(VJSONObject* inInstance, IJSONFunctionContext* inContext) const;
    // The language's super() inside a constructor.
    static EJSONStatus CallSuperConstructor(IJSONFunctionContext* inContext);
    // For an instance made without running constructors: marks it complete, and answers an error
    // when some class of its chain has a constructor.
    static VError FinalizeInstance(VJSONObject* inInstance);
    // The class's file changed or vanished, it was marked obsolete, or a superclass is obsolete.
    bool IsObsolete() const;
    void SetObsolete() { fObsolete = true; }

    // "new" of the class "Class": this is the class object.
    static EJSONStatus do_new(VJSONObject* inFunctionObject, IJSONFunctionContext* inContext);
    // Installed in place of a function that would override a final one.
    static EJSONStatus do_errorOverridingFinalFunction(VJSONObject* inFunctionObject, IJSONFunctionContext* inContext);

    const VString& GetName() const { return fName; }
    const VString& GetStoreName() const { return fStoreName; }
    VJSONClass* GetSuperclass() const { return fSuperclass; }
    VJSONObject* GetSuperclassObject() const { return fSuperclassObject; }
    VJSONObject* GetPrototype() const { return fPrototype; }
    VJSONObject* GetConstructor() const { return fConstructor; }
    JSONInstantiator GetInstantiator() const { return fInstantiator; }
    // Holds the superclass's entries under the class's own (not owned: the prototypes own them).
    const VJSONFunctionTable& GetFunctionTable() const { return fFunctionTable; }
    // The function object of that name, without a new reference, or null.
    VJSONObject* GetFunction(const VString& inName) const;
    int32_t GetDepth() const { return fDepth; }
    int32_t GetID() const { return fID; }
    IFile* GetFile() const { return fFile; }
    const VTime& GetFileTime() const { return fFileTime; }
    bool AreFunctionsSet() const { return fFunctionsSet; }
    uint32_t GetFlags() const { return fFlags; }
    // The delegate of the object as a class, or null.
    static VJSONClass* FromClassObject(const VJSONObject* inClassObject);

    EJSONStatus IJSON_GetProperty(const VJSONObject* inObject, const VString& inName, VJSONValue& outValue) const override;
    EJSONStatus IJSON_SetProperty(VJSONObject* inObject, const VString& inName, const VJSONValue& inValue) override;
    EJSONStatus IJSON_RemoveProperty(VJSONObject* inObject, const VString& inName) override;
    EJSONStatus IJSON_Clone(const VJSONObject* inObject, VJSONCloner& inCloner, VJSONValue& outValue, VError& outError) const override;
    EJSONStatus IJSON_GetPropertyNames(std::vector<VString>& outNames) const override;
    EJSONStatus IJSON_GetDescription(const VJSONObject* inObject, VString& outText) const override;

    static std::atomic<int32_t> sSequenceID;
    // Function-object properties that the language's class loader sets.
    static const VString sFunctionProperty_local;
    static const VString sFunctionProperty_exposed;
    static const VString sFunctionProperty_final;

    // For the class store: the class object of a class (one of the store's own root classes when
    // inClassClassObject is given), a root class when inRoot.
    static VJSONClass* _Create(VRefPtr<VJSONObject>& ioClassObject, const VString& inName, VJSONObject* inSuperclassObject,
                               IFile* inFile, const VString& inStoreName, uint32_t inFlags, bool inRoot,
                               VJSONObject* inClassClassObject);
    // Descriptor form making native functions of the given "Function" class object.
    void _SetFunctions(const std::vector<FunctionDescriptor>& inDescriptors, JSONNativeFunction inConstructor,
                       JSONInstantiator inInstantiator, VJSONObject* inFunctionClassObject);
    // Drops the functions, the constructor and the prototype's properties: the root classes of a
    // store hold each other through them, and a dying store must let them go.
    void _DropFunctions();
    // Records a function made for this class, so that it forgets the class when the class goes.
    void _AdoptOwnFunction(VJSONMemberFunction* inFunction);

private:
    VJSONClass(const VString& inName, const VString& inStoreName, VJSONObject* inSuperclassObject, IFile* inFile,
               uint32_t inFlags);
    ~VJSONClass() override;

    VString fName;
    VString fStoreName;
    VJSONClass* fSuperclass = nullptr;
    VJSONObject* fSuperclassObject = nullptr;  // one reference
    VJSONObject* fPrototype = nullptr;         // one reference
    VJSONObject* fConstructor = nullptr;       // one reference
    JSONInstantiator fInstantiator = &GenericInstantiator;
    VJSONFunctionTable fFunctionTable;
    int32_t fDepth = 0;
    int32_t fID = 0;
    IFile* fFile = nullptr;  // one reference
    VTime fFileTime;
    bool fFunctionsSet = false;
    std::atomic<bool> fObsolete{false};
    uint32_t fFlags = 0;
    // The function objects of the table's own entries: a change of the prototype must not leave
    // the table pointing at freed functions.
    std::vector<VRefPtr<VJSONObject>> fHeldFunctions;
    // The native functions this class made: they point back at it, and must not once it is gone.
    std::vector<VJSONMemberFunction*> fOwnFunctions;  // one reference each
};

class VJSONMemberFunction : public VObject, public IJSONObject {
public:
    // A shared function object of the class "Function" named "<class>.<function>"; a final one
    // carries the own property "final" = true.
    static VJSONObject* Create(JSONNativeFunction inFunction, const VString& inFunctionName, VJSONClass* inOwner,
                               uint32_t inFlags);
    static VJSONObject* _Create(JSONNativeFunction inFunction, const VString& inFullName, VJSONClass* inOwner,
                                uint32_t inFlags, VJSONObject* inFunctionClassObject, bool inShared = true);

    // "apply" and "call" of the class "Function": this is the function to call.
    static EJSONStatus do_apply(VJSONObject* inFunctionObject, IJSONFunctionContext* inContext);
    static EJSONStatus do_call(VJSONObject* inFunctionObject, IJSONFunctionContext* inContext);

    JSONNativeFunction GetFunction() const { return fFunction; }
    const VString& GetName() const { return fName; }
    VJSONClass* GetOwner() const { return fOwner; }
    void _ForgetOwner() { fOwner = nullptr; }

    EJSONStatus IJSON_GetProperty(const VJSONObject* inObject, const VString& inName, VJSONValue& outValue) const override;
    EJSONStatus IJSON_SetProperty(VJSONObject* inObject, const VString& inName, const VJSONValue& inValue) override;
    bool IJSON_Clear(VJSONObject* /*inObject*/) override { return false; }
    bool IJSON_IsEmpty(const VJSONObject* /*inObject*/) const override { return false; }
    EJSONStatus IJSON_Stringify(const VJSONObject* inObject, VJSONWriter& inWriter, VString& outText, VError& outError) const override;
    // A copy without owner class, carrying clones of the object's own properties.
    EJSONStatus IJSON_Clone(const VJSONObject* inObject, VJSONCloner& inCloner, VJSONValue& outValue, VError& outError) const override;
    EJSONStatus IJSON_GetPropertyNames(std::vector<VString>& /*outNames*/) const override { return kJSONNotHandled; }
    EJSONStatus IJSON_GetDescription(const VJSONObject* inObject, VString& outText) const override;
    EJSONStatus IJSON_CallAsFunction(VJSONObject* inObject, IJSONFunctionContext& inContext) override;
    VJSONClass* IJSON_GetFunctionClassOwner(const VJSONObject* /*inObject*/) const override { return fOwner; }

    VJSONMemberFunction(JSONNativeFunction inFunction, const VString& inName, VJSONClass* inOwner)
        : fFunction(inFunction), fName(inName), fOwner(inOwner) {}

private:
    JSONNativeFunction fFunction;
    VString fName;
    VJSONClass* fOwner;  // not owned; null on a clone and once the class is gone
};

// The language's "super": reading any name gives a super member for it.
class VJSONSuper : public VObject, public IJSONObject {
public:
    static VJSONObject* CreateObject();

    EJSONStatus IJSON_GetProperty(const VJSONObject* inObject, const VString& inName, VJSONValue& outValue) const override;
    EJSONStatus IJSON_SetProperty(VJSONObject* inObject, const VString& inName, const VJSONValue& inValue) override;
    EJSONStatus IJSON_RemoveProperty(VJSONObject* inObject, const VString& inName) override;
    EJSONStatus IJSON_Clone(const VJSONObject* inObject, VJSONCloner& inCloner, VJSONValue& outValue, VError& outError) const override;
    EJSONStatus IJSON_GetDescription(const VJSONObject* inObject, VString& outText) const override;
};

// "super.name": calling it calls the member of that name of the running function's superclass.
class VJSONSuperMember : public VObject, public IJSONObject {
public:
    explicit VJSONSuperMember(const VString& inName) : fName(inName) {}
    static VJSONObject* CreateObject(const VString& inName);

    const VString& GetName() const { return fName; }

    EJSONStatus IJSON_SetProperty(VJSONObject* inObject, const VString& inName, const VJSONValue& inValue) override;
    EJSONStatus IJSON_RemoveProperty(VJSONObject* inObject, const VString& inName) override;
    EJSONStatus IJSON_Clone(const VJSONObject* inObject, VJSONCloner& inCloner, VJSONValue& outValue, VError& outError) const override;
    EJSONStatus IJSON_GetDescription(const VJSONObject* inObject, VString& outText) const override;
    EJSONStatus IJSON_CallAsFunction(VJSONObject* inObject, IJSONFunctionContext& inContext) override;

private:
    VString fName;
};

// Whether the object is a function object: an instance of the process's "Function" class or of a
// class derived from it.
bool IsObjectAFormula(const VJSONObject* inObject);
bool IsObjectAFormula(const VJSONValue& inValue);

}  // namespace nuxo
