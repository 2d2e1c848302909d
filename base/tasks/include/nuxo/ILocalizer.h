// The interface through which base code asks for localized texts without knowing where they come
// from; the localization manager implements it. The process holds one localizer, which may be null.
#pragma once

#include "nuxo/Kernel.h"

namespace nuxo {

class VString;
class VValueBag;

class ILocalizer {
public:
    virtual DialectCode GetLocalizationLanguage() = 0;
    // The message of an error, looked up under the key "ERR_<signature>_<number>".
    virtual bool LocalizeErrorMessage(VError code, VString& outText) = 0;
    // Keys match exactly (code units); outText is left alone when the key is unknown.
    virtual bool LocalizeStringWithKey(const VString& key, VString& outText) = 0;
    virtual bool LocalizeStringWithDotStringsKey(const VString& key, VString& outText) = 0;
    // A retained read-only bag, or null.
    virtual const VValueBag* RetainGroupBag(const VString& resname) = 0;

protected:
    // Localizers are owned through their own classes, never deleted through this interface.
    ~ILocalizer() = default;
};

// The process's localizer, not owned. The process object will hold it; until it exists, start-up
// code and tests install it here. Null when none is installed.
ILocalizer* GetProcessLocalizer();
void SetProcessLocalizer(ILocalizer* localizer);

}  // namespace nuxo
