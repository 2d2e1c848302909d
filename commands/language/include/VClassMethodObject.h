// The constructor and the member functions of a class written in the language, as callable
// objects of the class "Function": calling one runs its code in the calling process's language
// context for the class's database. The class store of a project makes them through the factory
// this installs. Functions run interpreted: compiled code has no run time yet.
#pragma once

#include <cstdint>

#include "nuxo/VJSONObject.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {
class VJSONClass;
}
class VClassMethodDesc;
class VZqDatabase;

class VClassMethodObject : public nuxo::VObject, public nuxo::IJSONObject {
public:
    // The function object (count 1) of the constructor (no function name) or of a function.
    static nuxo::VJSONObject* CreateConstructorObject(VZqDatabase* inDatabase, nuxo::VJSONClass* inClass,
                                                      int32_t inCodeID);
    static nuxo::VJSONObject* CreateFunctionObject(VZqDatabase* inDatabase, nuxo::VJSONClass* inClass,
                                                   const nuxo::VString& inFunctionName, int32_t inCodeID);
    // Installs the factory of the class stores of projects (once; later calls change nothing).
    static void InstallFactory();

    VZqDatabase* GetDatabase() const { return fDatabase; }
    int32_t GetCodeID() const { return fCodeID; }
    const nuxo::VString& GetFunctionName() const { return fFunctionName; }
    const VClassMethodDesc* GetCodeDescriptor() const { return fCodeDescriptor; }

    nuxo::EJSONStatus IJSON_GetProperty(const nuxo::VJSONObject* inObject, const nuxo::VString& inName,
                                        nuxo::VJSONValue& outValue) const override;
    nuxo::EJSONStatus IJSON_SetProperty(nuxo::VJSONObject* inObject, const nuxo::VString& inName,
                                        const nuxo::VJSONValue& inValue) override;
    nuxo::EJSONStatus IJSON_RemoveProperty(nuxo::VJSONObject* inObject, const nuxo::VString& inName) override;
    nuxo::EJSONStatus IJSON_GetPropertyNames(std::vector<nuxo::VString>& outNames) const override;
    nuxo::EJSONStatus IJSON_GetDescription(const nuxo::VJSONObject* inObject, nuxo::VString& outText) const override;
    bool IJSON_IsSharable(const nuxo::VJSONObject* inObject, bool& outNeedsLocker) const override;
    nuxo::EJSONStatus IJSON_CallAsFunction(nuxo::VJSONObject* inObject, nuxo::IJSONFunctionContext& inContext) override;
    nuxo::VJSONClass* IJSON_GetFunctionClassOwner(const nuxo::VJSONObject* inObject) const override;

private:
    VClassMethodObject(VZqDatabase* inDatabase, nuxo::VJSONClass* inClass, int32_t inCodeID,
                       const nuxo::VString& inFunctionName);
    ~VClassMethodObject() override;
    static nuxo::VJSONObject* _Wrap(VClassMethodObject* inFunction);

    VZqDatabase* fDatabase;        // not retained: it holds the class store
    nuxo::VJSONClass* fOwner;      // not retained: the class holds its functions
    int32_t fCodeID;
    nuxo::VString fFunctionName;
    nuxo::VString fClassName;
    VClassMethodDesc* fCodeDescriptor;  // retained
};
