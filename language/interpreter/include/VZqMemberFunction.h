// A native member function: a program function the language calls as a member of a collection,
// with its name and parameter prototype, compiled once at construction into both prototype forms.
#pragma once

#include "nuxo/IRefCountable.h"
#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "runtimezqLink.h"

class VZqMemberFunction : public nuxo::VObject, public nuxo::IRefCountable {
public:
    VZqMemberFunction(ArrayMemberFunction function, const nuxo::VString& name, const nuxo::VString& prototype);
    ~VZqMemberFunction() override;
    VZqMemberFunction(const VZqMemberFunction&) = delete;
    VZqMemberFunction& operator=(const VZqMemberFunction&) = delete;

    ArrayMemberFunction GetArrayFunction() const { return fArrayFunction; }
    const nuxo::VString& GetName() const { return fName; }
    const nuxo::VString& GetPrototype() const { return fPrototype; }
    const nuxo::VMemoryBuffer<>& GetGrammar() const { return fGrammar; }
    const nuxo::VMemoryBuffer<>& GetSyntax() const { return fSyntax; }

private:
    ArrayMemberFunction fArrayFunction = nullptr;
    nuxo::VString fName;
    nuxo::VString fPrototype;
    nuxo::VMemoryBuffer<> fGrammar;
    nuxo::VMemoryBuffer<> fSyntax;
};
