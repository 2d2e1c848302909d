// Native member functions: construction compiles the prototype once; a prototype that does not
// compile leaves the forms as the compilers leave them.
#include "VZqMemberFunction.h"

#include "VListSyntaxAnalyser.h"

VZqMemberFunction::VZqMemberFunction(ArrayMemberFunction function, const nuxo::VString& name,
                                     const nuxo::VString& prototype)
    : fArrayFunction(function), fName(name), fPrototype(prototype) {
    VMakeGRAM().CompilePrototype(fPrototype, fGrammar);
    nuxo::VString compiledName;
    uint64_t theme = 0;
    VMakeSYNT().CompilePrototype(fPrototype, fSyntax, compiledName, theme);
}

VZqMemberFunction::~VZqMemberFunction() = default;
