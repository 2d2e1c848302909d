// The parameter declaration of a method or class function: element 0 is the result, elements 1
// and up the parameters in order. Read from the tokens of a declaration line and written back as
// its text.
#pragma once

#include <cstdint>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "vzqtokens.h"

class VLegacyLanguage;

struct Parameter {
    nuxo::VString name;  // without the "$" sign
    int32_t type = 0;    // a declaration type number of the dictionary
    nuxo::VString className;
};

class VParameters : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // The type of a parameter written without one: the number of the command that declares a variant.
    static constexpr int32_t kVariantType = 1683;

    VParameters() = default;
    ~VParameters() override = default;

    void Add(const Parameter& parameter) { fParameters.push_back(parameter); }
    void Clear() { fParameters.clear(); }
    int32_t GetCount() const { return int32_t(fParameters.size()); }
    const Parameter& Get(int32_t index) const { return fParameters[size_t(index)]; }
    Parameter& Get(int32_t index) { return fParameters[size_t(index)]; }

    // Reads a declaration from the position (moved to where reading stopped) into the list when
    // one is given; true when it is well formed. With `declaration` (a method declaration line or a
    // class function line) a result name and type may follow the list; without it only the end of
    // the line may. A malformed declaration still leaves what was read in the list.
    static bool GetParametersFromFunction(calcrec** formula, int16_t& position, VParameters* parameters,
                                          bool declaration);

    // Appends "($a : Text; $b)->$r : Object", types named by the dictionary (the current one
    // unless given).
    void ToString(nuxo::VString& text, bool withTypes, const VLegacyLanguage* language = nullptr) const;

private:
    std::vector<Parameter> fParameters;
};
