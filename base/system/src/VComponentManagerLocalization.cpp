// The component manager's choice of a bundle's localization language, from the names of its
// "<language>.lproj" folders. Names are read as RFC 3066bis tags ("fr", "en-GB", "en_GB") or as
// ISO language names ("French"); the main bundle is the process's own.
#include <string>
#include <vector>

#include "VIntlMgrInternal.h"
#include "nuxo/VComponentManager.h"
#include "nuxo/VFileIterator.h"
#include "nuxo/VFolder.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VProcess.h"

namespace nuxo {

namespace {

constexpr uint32_t kLocalizationWalk = FI_WANT_FOLDERS | FI_RESOLVE_ALIASES;

// The language of a "<language>.lproj" folder name; false when the name has no ".lproj".
bool GetLocalizationName(const VFolder& inFolder, VString& outLanguage) {
    VString name;
    inFolder.GetPathRef().GetFolderName(name, true);
    int32_t at = name.Find(VString(".lproj"), 1, true);
    if (at <= 0)
        return false;
    name.GetSubString(1, at - 1, outLanguage);
    return true;
}

// As the main bundle names its localizations: an ISO language name first.
bool BundleLanguageToDialect(const VString& inLanguage, DialectCode& outDialect) {
    DialectCode code = DC_SYSTEM;
    if (VIntlMgr::GetDialectCodeWithISOLanguageName(inLanguage, code) ||
        VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(inLanguage, code)) {
        outDialect = code;
        return true;
    }
    return false;
}

// The system's preferred language among the main bundle's localizations: for each preferred
// language in order, a localization of the same dialect, else one of the same language. US
// English when the bundle has none or none is preferred (the language it is developed in).
DialectCode GetMainBundleDialect() {
    VProcess* process = VProcess::sInstance;
    VFolder* resources = process == nullptr ? nullptr : process->RetainFolder(MakeOsType("RSRC"));
    if (resources == nullptr)
        return DC_ENGLISH_US;
    std::vector<DialectCode> localizations;
    for (VFolderIterator it(resources, kLocalizationWalk); it.IsValid(); ++it) {
        VString language;
        DialectCode dialect;
        if (GetLocalizationName(*it, language) && BundleLanguageToDialect(language, dialect))
            localizations.push_back(dialect);
    }
    resources->Release();
    for (const std::string& tag : GetPreferredLanguageTags()) {
        DialectCode preferred;
        if (tag.empty() || !VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString(tag.c_str()), preferred))
            continue;
        for (DialectCode dialect : localizations) {
            if (dialect == preferred)
                return dialect;
        }
        for (DialectCode dialect : localizations) {
            if ((dialect & 0x3FF) == (preferred & 0x3FF))
                return dialect;
        }
    }
    return DC_ENGLISH_US;
}

}  // namespace

DialectCode VComponentManager::GetLocalizationLanguage(const VFolder* inFolder, bool inResources,
                                                       DialectCode inPreferred) {
    if (inFolder == nullptr || !inFolder->Exists())
        return DC_SYSTEM;
    const VFolder* searched = inFolder;
    VRefPtr<VFolder> resources;
    if (inResources) {
        resources = VRefPtr<VFolder>::Adopt(new VFolder(*inFolder, VString("Contents/Resources/"), FPS_POSIX));
        searched = resources.Get();
    }
    DialectCode wanted = inPreferred != DC_NONE ? inPreferred : GetMainBundleDialect();

    bool foundWanted = false, foundEnglish = false, foundAny = false;
    DialectCode last = DC_SYSTEM;
    for (VFolderIterator it(searched, kLocalizationWalk); it.IsValid() && !foundWanted; ++it) {
        VString language;
        if (!GetLocalizationName(*it, language))
            continue;
        DialectCode dialect = DC_SYSTEM;
        if (!VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(language, dialect) &&
            !VIntlMgr::GetDialectCodeWithISOLanguageName(language, dialect))
            continue;
        foundAny = true;
        last = dialect;
        foundEnglish |= dialect == DC_ENGLISH_US;
        foundWanted = dialect == wanted;
    }
    if (foundWanted)
        return wanted;
    if (foundEnglish)
        return DC_ENGLISH_US;
    return foundAny ? last : DC_SYSTEM;
}

}  // namespace nuxo
