#include "ACommandEnabler.h"

#include <iterator>
#include <mutex>

#include "LanguageDatabase.h"
#include "markfold/VPreferences.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VTask.h"

namespace {

// The commands a run-time formula may use unless the settings open them all.
constexpr int32_t kEnabledCommands[] = {
    215, 34,  214, 90,  10,  91,  360, 231, 520, 16,  519, 463, 13,   14,   11,   15,   234,  233,  12,   232,  464,  393,  25, 180,
    102, 33,  179, 178, 23,  24,  459, 458, 114, 243, 244, 99,  20,   94,   676,  18,   9,    8,    21,   100,  22,   98,   539, 17,
    19,  95,  26,  3,   4,   2,   1,   28,  27,  356, 101, 275, 97,   524,  955,  1217, 1218, 1224, 1230, 1231, 1297, 1470};

// The two settings, by the keys the database settings store them under.
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> kFullListsSetting("com.zq/interface/user",
                                                                         "formula_editor_with_full_lists", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> kNoFilteringForSuperUsersSetting(
    "com.zq/interface/developper", "disable_formula_editor_filtering", false);

std::atomic<ACommandEnabler::SuperUserTest> gSuperUserTest{nullptr};

bool IsSuperUser() {
    ACommandEnabler::SuperUserTest test = gSuperUserTest.load();
    return test != nullptr && test();
}

nuxo::UniChar WildChar() {
    nuxo::VIntlMgr* manager = nuxo::VTask::GetCurrentIntlManager();
    return manager != nullptr ? manager->GetWildChar() : nuxo::UniChar(u'@');
}

}  // namespace

std::atomic<bool> ACommandEnabler::g_formulaEditorCompatibility2003{false};
std::atomic<bool> ACommandEnabler::g_formulaEditorAllowAllForSuperUser{false};

bool ACommandEnabler::NameLess::operator()(const nuxo::VString& a, const nuxo::VString& b) const {
    return a.CompareToString(b, false) == nuxo::CR_SMALLER;
}

ACommandEnabler* ACommandEnabler::GetEnabler() {
    static ACommandEnabler* sEnabler = new ACommandEnabler();
    return sEnabler;
}

ACommandEnabler::ACommandEnabler() : fCommands(std::begin(kEnabledCommands), std::end(kEnabledCommands)) {}

ACommandEnabler::~ACommandEnabler() = default;

void ACommandEnabler::UpdateFromSettings(const nuxo::VPreferences* preferences) {
    if (preferences == nullptr) return;
    g_formulaEditorCompatibility2003.store(preferences->GetValue(kFullListsSetting));
    g_formulaEditorAllowAllForSuperUser.store(preferences->GetValue(kNoFilteringForSuperUsersSetting));
}

void ACommandEnabler::SetSuperUserTest(SuperUserTest test) { gSuperUserTest.store(test); }

bool ACommandEnabler::_AllowsAll() {
    if (gLanguageDatabase == nullptr || g_formulaEditorCompatibility2003.load()) return true;
    return g_formulaEditorAllowAllForSuperUser.load() && IsSuperUser();
}

bool ACommandEnabler::IsCmdEnabled(int32_t command) const {
    if (_AllowsAll()) return true;
    std::shared_lock lock(fLock);
    return fCommands.count(command) != 0;
}

bool ACommandEnabler::IsMethodEnabled(const nuxo::VString& name) const {
    if (_AllowsAll()) return true;
    std::shared_lock lock(fLock);
    for (const nuxo::VString& pattern : fPatterns)
        if (name.EqualToString_Like(pattern, false)) return true;
    return fMethods.count(name) != 0;
}

bool ACommandEnabler::CanBypassCommandEnabler() const { return _AllowsAll(); }

void ACommandEnabler::SetAllowedMethods(const std::vector<nuxo::VString>& names) {
    const nuxo::UniChar wildChar = WildChar();
    std::set<nuxo::VString, NameLess> methods;
    std::vector<nuxo::VString> patterns;
    for (const nuxo::VString& name : names) {
        if (name.FindUniChar(wildChar) > 0)
            patterns.push_back(name);
        else
            methods.insert(name);
    }
    std::unique_lock lock(fLock);
    fMethods.swap(methods);
    fPatterns.swap(patterns);
}

void ACommandEnabler::GetAllowedMethods(std::vector<nuxo::VString>& outNames) const {
    outNames.clear();
    std::shared_lock lock(fLock);
    outNames.assign(fMethods.begin(), fMethods.end());
    outNames.insert(outNames.end(), fPatterns.begin(), fPatterns.end());
}
