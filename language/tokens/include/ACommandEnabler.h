// Which commands and project methods a formula written at run time may use (formula editor, query
// and order by formula). One enabler serves the process; parsers of every process, preemptive ones
// too, read it while the language commands and the settings loader write it, so its sets and flags
// sit behind a reader-writer lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <shared_mutex>
#include <vector>

#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {
class VPreferences;
}

class ACommandEnabler : public nuxo::VObject {
public:
    // The process's enabler, made on first call.
    static ACommandEnabler* GetEnabler();

    ACommandEnabler();
    ~ACommandEnabler() override;
    ACommandEnabler(const ACommandEnabler&) = delete;
    ACommandEnabler& operator=(const ACommandEnabler&) = delete;

    // Reads the two settings (full lists, no filtering for the super users); null changes nothing.
    static void UpdateFromSettings(const nuxo::VPreferences* preferences);
    static bool GetFormulaEditorCompatibility2003() { return g_formulaEditorCompatibility2003.load(); }
    static bool GetFormulaEditorAllowAllForSuperUser() { return g_formulaEditorAllowAllForSuperUser.load(); }

    bool IsCmdEnabled(int32_t command) const;
    bool IsMethodEnabled(const nuxo::VString& name) const;
    // Whether the current user's formulas skip the enabler altogether.
    bool CanBypassCommandEnabler() const;

    // Whether the current user is the Administrator or a Designer: the application installs its
    // answer at start-up (the language lies below it); without one nobody is.
    using SuperUserTest = bool (*)();
    static void SetSuperUserTest(SuperUserTest test);

    // Replaces the allowed methods: names holding the wildcard character become patterns, the
    // others exact names.
    void SetAllowedMethods(const std::vector<nuxo::VString>& names);
    // The exact names in order, then the patterns in theirs.
    void GetAllowedMethods(std::vector<nuxo::VString>& outNames) const;

private:
    struct NameLess {
        bool operator()(const nuxo::VString& a, const nuxo::VString& b) const;
    };
    // True when every test answers true before its own lookup.
    static bool _AllowsAll();

    static std::atomic<bool> g_formulaEditorCompatibility2003;
    static std::atomic<bool> g_formulaEditorAllowAllForSuperUser;

    mutable std::shared_mutex fLock;
    std::set<int32_t> fCommands;
    std::set<nuxo::VString, NameLess> fMethods;
    std::vector<nuxo::VString> fPatterns;
};
