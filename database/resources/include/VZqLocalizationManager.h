// The program's localization manager: the texts of one language (a dialect code) from the XLIFF
// files of a folder's localization folders, then from the "STR#" string lists of a legacy resource
// chain; a second, overriding language can be loaded at run time and is asked first. The
// application owns one for its own strings, each open database one for its own folder. It also
// decides which language a database uses, from the languages its folder holds.
#pragma once

#include <cstdint>
#include <vector>

#include "LegacyServices.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"

namespace nuxo {
class VFile;
class VFolder;
class VLocalizationManager;
class VValueBag;
}  // namespace nuxo

class VDBLanguageContext;
class VResourceChain;

class VZqLocalizationManager : public nuxo::VObject, public IZqStringLocalizer {
public:
    // Dialect -2 gives null. The base manager loads the folder's default localization folders at
    // once. Retained for the caller.
    static VZqLocalizationManager* Create(VResourceChain* chain, int32_t dialect, const nuxo::VFolder* folder);

    ~VZqLocalizationManager() override;

    // Itself (retained) for its base dialect, otherwise a new manager without chain over the
    // same folder.
    VZqLocalizationManager* RetainLocalizationManagerForDialect(int32_t dialect);
    // The overriding dialect when there is one, else the base dialect.
    int32_t GetDialect() const;
    int32_t GetBaseDialect() const { return fDialect; }
    // The base dialect drops the override; another one loads it as the override (the previous one
    // stays when the load fails). Whether the dialect is in place.
    bool SetDialect(int32_t dialect);
    // Reloads changed files; both managers are always asked.
    bool UpdateIfNeeded();
    bool LoadFile(const nuxo::VFile* file, bool avoidLanguageChecking);

    // A string-list reference ":list,index", an XLIFF key ":xliff:key", or, with the object's
    // canonical path (object, form, table), the form object's key. outText is the text itself
    // when nothing was found. The context reads variables named by references and keys.
    bool LocalizeString(const nuxo::VString& text, const std::vector<nuxo::VString>* canonicalPath,
                        VDBLanguageContext* context, nuxo::VString& outText);
    bool LocalizeStringWithKey(const nuxo::VString& key, nuxo::VString& outText) override;
    // The XLIFF managers, then the chain; an empty text counts as not found.
    bool LocalizeStrSharpCode(int32_t list, int32_t item, nuxo::VString& outText) override;
    bool LocalizeGroupOfStringsWithAStrSharpID(int32_t list, std::vector<nuxo::VString>& outTexts);
    // Entries 1, 2, ... of the list until the first found nowhere.
    bool GetOrderedStringsOfGroup(int32_t list, std::vector<nuxo::VString>& outTexts);
    bool GetOrderedStringsOfGroup(const nuxo::VString& group, std::vector<nuxo::VString>& outTexts) override;
    void RetainGroupBagsByRestype(const nuxo::VString& restype,
                                  std::vector<nuxo::VRefPtr<const nuxo::VValueBag>>& outBags);
    // The localization file of that name for the dialects in use (retained), or null.
    nuxo::VFile* RetainLocalizationFile(const nuxo::VString& name) const;

    // The base library's manager of the base dialect (not retained).
    nuxo::VLocalizationManager* GetBaseLocalizationManager() const { return fBase; }
    VResourceChain* GetResourceChain() const { return fChain; }
    const nuxo::VFolder* GetFolder() const { return fFolder; }

    // ---- language detection; each answers whether it found one
    // The user's preferred languages, the first recognised (with a folder: the first for which
    // the folder holds localization folders).
    static bool DetectOSLanguage(int32_t& outDialect, const nuxo::VFolder* folder = nullptr);
    // The first preferred language the application's resources folder holds, else English, else
    // the first language it holds; false and -2 when it holds none.
    static bool DetectApplicationLanguage(const nuxo::VFolder* resources, int32_t& outDialect);
    // -2 as requested dialect means none. Falls back to 1033.
    static bool DetectDatabaseLanguage(const nuxo::VFolder* folder, int32_t requested, int32_t& outDialect);
    // The first ".lproj" sub-folder whose name is a language.
    static bool GetArbitraryLanguage(int32_t& outDialect, const nuxo::VFolder* folder);
    // Whether the folder holds localization folders for the dialect.
    static bool HasLocalizationFolders(const nuxo::VFolder* folder, int32_t dialect);

private:
    VZqLocalizationManager(VResourceChain* chain, int32_t dialect, nuxo::VLocalizationManager* base,
                           const nuxo::VFolder* folder);
    bool _LookUpKey(const nuxo::VString& key, nuxo::VString& outText);
    bool _LookUpList(int32_t list, int32_t item, nuxo::VString& outText);

    VResourceChain* fChain;                           // retained, may be null
    int32_t fDialect;
    nuxo::VFolder* fFolder;                           // retained
    nuxo::VLocalizationManager* fBase;                // owned
    nuxo::VLocalizationManager* fOverride = nullptr;  // owned, may be null
};

// The key "[ProjectForm]" or the table, then the form and the object, joined by "#}[{@"; empty
// when the path does not name an object and a form.
nuxo::VString MakeFormObjectLocalizationKey(const std::vector<nuxo::VString>& canonicalPath);

// Replaces the placeholder "{name}" of the text with the value; nothing without a name.
void FormatLocalizedParameter(nuxo::VString& ioText, const nuxo::VString* name, const nuxo::VString& value);
