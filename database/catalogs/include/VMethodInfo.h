// A project method's catalogue entry, as the method catalogue hands it out: a snapshot (number,
// name, trash, attributes) made on each lookup, which does not follow later changes of the list.
// The base answers from what it was given (no attributes: every flag off); a project method's entry
// reads its flags from its JSON attributes.
#pragma once

#include "LanguageDatabase.h"
#include "VMethodAttributes.h"
#include "VZqDatabase.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"

namespace nuxo {
class VJSONObject;
}

class VMethodInfo : public nuxo::VObject, public ILanguageMethod {
public:
    VMethodInfo(VZqDatabase* inDatabase, int32_t inID, const nuxo::VString& inName, bool inTrashed = false)
        : fDatabase(inDatabase), fID(inID), fName(inName), fTrashed(inTrashed) {}

    int32_t GetID() const override { return fID; }
    void GetName(nuxo::VString& outName) const override { outName = fName; }
    virtual bool GetInvisibleFlag() const { return false; }
    bool IsTrashed() const override { return fTrashed; }
    virtual bool IsWebService() const { return false; }
    virtual bool IsPublishedInWSDL() const { return false; }
    bool IsZqActionAllowed() const override { return false; }
    virtual bool IsExported() const { return false; }
    virtual bool IsSQLCallable() const { return false; }
    bool IsRemote() const override { return false; }
    virtual EMethodRESTMode GetRESTMode() const { return eMethodREST_None; }
    virtual int16_t GetRESTTable() const { return 0; }
    int32_t GetThreadSafety() const override { return 0; }
    virtual int32_t GetCodePass() const { return 0; }
    virtual int32_t GetModifPass() const { return 0; }
    // The 76-byte record: name (cut to 31) and number, the rest from the attributes.
    virtual void GetLegacyInfo(procrec& outRecord) const;
    // The attributes (retained), or null.
    virtual nuxo::VJSONObject* RetainAttributes() const { return nullptr; }

    VZqDatabase* GetDatabase() const override { return fDatabase; }
    // The name; a component's method adds " (" + the component's name + ")".
    void GetDecoratedName(nuxo::VString& outName) const;
    // The name begins with "Compiler", diacritics aside.
    bool IsCompilerMethod() const;
    // Trashed methods are never visible; invisible ones only when asked to count them.
    bool IsVisible(bool inCountHidden) const override { return !IsTrashed() && (inCountHidden || !GetInvisibleFlag()); }
    // The icon lists show: 613 SOAP with WSDL, 611 SOAP, 612 web, 618 trashed or invisible, 602.
    int32_t GetIconID() const;

private:
    VZqDatabase* fDatabase;  // not retained: the database outlives its catalogue's entries
    int32_t fID;
    nuxo::VString fName;
    bool fTrashed;
};

// A project method: its flags come from its attributes object (shared with the list's entry at the
// time of the lookup).
class VMethodInfo_json : public VMethodInfo {
public:
    VMethodInfo_json(VZqDatabase* inDatabase, int32_t inID, const nuxo::VString& inName, bool inTrashed,
                     nuxo::VJSONObject* inAttributes);

    bool GetInvisibleFlag() const override { return Flag(VMethodInfoKeys::invisible); }
    bool IsWebService() const override { return Flag(VMethodInfoKeys::publishedSoap); }
    bool IsPublishedInWSDL() const override { return Flag(VMethodInfoKeys::publishedWsdl); }
    bool IsZqActionAllowed() const override { return Flag(VMethodInfoKeys::publishedWeb); }
    bool IsExported() const override { return Flag(VMethodInfoKeys::shared); }
    bool IsSQLCallable() const override { return Flag(VMethodInfoKeys::publishedSql); }
    bool IsRemote() const override { return Flag(VMethodInfoKeys::executedOnServer); }
    EMethodRESTMode GetRESTMode() const override { return VMethodInfoKeys::GetRESTMode(fAttributes.Get()); }
    // The table of the application database that the REST publication names; 0 when none.
    int16_t GetRESTTable() const override;
    int32_t GetThreadSafety() const override { return VMethodInfoKeys::GetThreadSafety(fAttributes.Get()); }
    void GetLegacyInfo(procrec& outRecord) const override;
    nuxo::VJSONObject* RetainAttributes() const override;

private:
    bool Flag(const nuxo::VString& inKey) const { return VMethodInfoKeys::GetBool(fAttributes.Get(), inKey); }
    nuxo::VRefPtr<nuxo::VJSONObject> fAttributes;
};
