// A project method's catalogue entry, as the method catalogue hands it out: identifier, name,
// trash and the attributes the language and the design tools read. The catalogue of a project
// keeps its attributes as JSON; its entries override what they know.
#pragma once

#include "LanguageDatabase.h"
#include "nuxo/VObject.h"

namespace nuxo {
class VJSONObject;
}

class VMethodInfo : public nuxo::VObject, public ILanguageMethod {
public:
    VMethodInfo(ILanguageDatabase* inDatabase, int32_t inID, const nuxo::VString& inName)
        : fDatabase(inDatabase), fID(inID), fName(inName) {}

    int32_t GetID() const override { return fID; }
    void GetName(nuxo::VString& outName) const override { outName = fName; }
    // The name as lists show it; a method in the trash is shown in parentheses when decorated.
    virtual void GetDecoratedName(nuxo::VString& outName, bool inDecorated) const;
    ILanguageDatabase* GetDatabase() const override { return fDatabase; }
    bool IsVisible(bool inFlag) const override { return !IsTrashed() && (inFlag || !fInvisible); }
    bool IsZqActionAllowed() const override { return false; }
    void SetInvisible(bool inInvisible) { fInvisible = inInvisible; }

private:
    ILanguageDatabase* fDatabase;  // not retained
    int32_t fID;
    nuxo::VString fName;
    bool fInvisible = false;
};
