// Error objects: a 64-bit code with the raising task and a bag of named parameters that fill the
// placeholders of its messages. Errors are pushed on the current task's stack of error contexts
// (VErrorContext.h), never thrown; the free functions below create and push them.
// The descriptions come from the localizer registered for the code's signature, then the
// platform's text for native codes, then the "error_description" parameter, last the error string.
#pragma once

#include <initializer_list>
#include <map>

#include "nuxo/IRefCountable.h"
#include "nuxo/Kernel.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "nuxo/XMacStackCrawl.h"

namespace nuxo {

class ILocalizer;
class VJSONObject;
class VValueBag;

// Keys of the bag forms of errors and error contexts.
namespace ErrorBagKeys {
extern const char error[];           // "error": one error inside a context's bag
extern const char error_stack[];     // "error_stack"
extern const char error_code[];      // attribute, 64-bit
extern const char task_id[];         // attribute, 32-bit
extern const char task_name[];       // attribute, string
extern const char parameters[];      // element
}  // namespace ErrorBagKeys

class VErrorBase : public VObject, public IRefCountable {
public:
    VErrorBase();
    // Takes the current task's ID and name when there is one.
    explicit VErrorBase(VError code);
    VErrorBase(const VErrorBase& other);
    VErrorBase& operator=(const VErrorBase&) = delete;
    ~VErrorBase() override;

    static bool Init() { return true; }
    static void DeInit() {}

    // A named parameter of the error's messages: a text, a 32-bit or a 64-bit integer in the bag.
    struct Param {
        enum Kind { kText, kLong, kLong8 };
        const char* fName;
        VString fText;
        int64_t fNumber = 0;
        Kind fKind;
        Param(const char* name, const VString& text) : fName(name), fText(text), fKind(kText) {}
        Param(const char* name, const char* text) : fName(name), fText(text), fKind(kText) {}
        Param(const char* name, int32_t number) : fName(name), fNumber(number), fKind(kLong) {}
        Param(const char* name, int64_t number) : fName(name), fNumber(number), fKind(kLong8) {}
    };

    VError GetError() const { return fError; }
    // Sets the parameter, replacing one of the same name.
    void AddParam(const Param& param);
    int32_t GetTaskID() const { return fTaskID; }
    // Never null; the error owns it.
    VValueBag* GetBag() { return fParameters; }
    const VValueBag* GetBag() const { return fParameters; }

    CharSet DebugDump(char* buffer, int& ioSize) const override;
    // "Error code: <number> (<signature>)".
    virtual void GetErrorString(VString& outText) const;
    // Never empty: the last resort is the error string.
    virtual void GetErrorDescription(VString& outText) const;
    virtual void GetActionDescription(VString& outText) const;
    virtual void GetLocation(VString& outText) const;
    virtual void GetTaskName(VString& outName, int32_t* outID = nullptr) const;
    virtual void DumpToString(VString& outText) const;
    void GetStackCrawl(VString&) const {}

    // Code 0 gives true and leaves the text; false clears it when the localizer lacks the code.
    bool CallLocalizer(ILocalizer* localizer, VError code, VString& outText) const;

    VError SaveToBag(VValueBag& ioBag) const;
    VError LoadFromBag(const VValueBag& bag);
    // "code", "component", "message"; the caller releases it.
    VJSONObject* CreateJSONObject() const;

    // The registry does not own the localizers; one per signature.
    static void RegisterLocalizer(uint32_t signature, ILocalizer* localizer);
    static void UnregisterLocalizer(uint32_t signature);
    static ILocalizer* GetLocalizer(uint32_t signature);

    static VError MAC_MapCarbonErrorToVError(int32_t osStatus);
    static VError EncodedNativeErrorToVError(VError error, VError defaultError);

private:
    // Formats the text with the error's parameters.
    void _FormatWithParameters(VString& ioText) const;
    static void _AppendNativeDescription(VError code, VString& outText);

    VError fError = 0;
    int32_t fTaskID = 0;
    VString fTaskName;
    VValueBag* fParameters = nullptr;  // owned, never null
    XMacStackCrawl fStackCrawl;        // never loaded

    static std::map<uint32_t, ILocalizer*> sLocalizers;
};

// An error whose message the raiser wrote itself.
class VErrorUserGenerated : public VErrorBase {
public:
    VErrorUserGenerated(VError code, const VString& message) : VErrorBase(code), fMessage(message) {}
    void GetErrorDescription(VString& outText) const override { outText = fMessage; }
    void DumpToString(VString& outText) const override { outText = fMessage; }

private:
    VString fMessage;
};

// An error received from a REST exchange, with the peer's description.
class VErrorImported : public VErrorBase {
public:
    VErrorImported(VError code, const VString& description) : VErrorBase(code), fDescription(description) {}
    void GetErrorDescription(VString& outText) const override { outText = fDescription; }
    void DumpToString(VString& outText) const override { outText = fDescription; }
    void GetLocation(VString& outText) const override { outText = "REST Imported Error"; }

private:
    VString fDescription;
};

// Pushes the error with up to three text parameters ("p1" to "p3") for its message. Does nothing
// while no process object exists.
void _ThrowError(VError code, const VString* p1 = nullptr, const VString* p2 = nullptr,
                 const VString* p3 = nullptr);
// Pushes the error with the named parameters its messages use. Does nothing while no process
// object exists; returns the code.
VError _ThrowErrorWithParams(VError code, std::initializer_list<VErrorBase::Param> params);
// Takes over the caller's reference. A non-zero outer code is pushed first, unless the error's
// own code is filtered, so the specific error ends up last.
void _PushRetainedError(VErrorBase* error, VError outerCode = 0);
// Returns the code.
VError vThrowUserGeneratedError(VError code, const VString& message);

}  // namespace nuxo
