// One command of the dictionary: number, theme, flags, name, both compiled forms of its prototype
// and its function. Records are shared by reference; every number without a prototype holds the
// one placeholder record, which lives for the whole run and is never changed.
#pragma once

#include <cstdint>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "runtimezqLink.h"

// Command flags.
constexpr uint32_t kCommandFlag_Private = 1;
constexpr uint32_t kCommandFlag_ThreadSafe = 2;
constexpr uint32_t kCommandFlag_Undefined = 4;
constexpr uint32_t kCommandFlag_NoHeadLess = 8;
constexpr uint32_t kCommandFlag_NoOK = 16;

class VZqLanguageCommand : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // The placeholder: number 0, flags kCommandFlag_Undefined, no name, no prototype, no function.
    // Made before main and never destroyed, so that dictionaries released at exit can still let
    // go of it whatever the order of static destruction.
    static VZqLanguageCommand& sUndefined;

    // Compiles the prototype into a new record (one reference), or, when it yields neither a name
    // nor an argument entry, the placeholder with one more reference. A non-empty localized name
    // at position `number` replaces the name read from the prototype.
    static VZqLanguageCommand* Create(int32_t number, const nuxo::VString& prototype, uint32_t flags,
                                      CommandFunction function, const std::vector<nuxo::VString>* localizedNames);

    ~VZqLanguageCommand() override;
    VZqLanguageCommand(const VZqLanguageCommand&) = delete;
    VZqLanguageCommand& operator=(const VZqLanguageCommand&) = delete;

    int32_t GetNumber() const { return fNumber; }
    int64_t GetTheme() const { return fTheme; }
    uint32_t GetFlags() const { return fFlags; }
    const nuxo::VString& GetName() const { return fName; }
    CommandFunction GetFunction() const { return fFunction; }
    const nuxo::VMemoryBuffer<>& GetSyntax() const { return fSyntax; }
    const nuxo::VMemoryBuffer<>& GetGrammar() const { return fGrammar; }

    // Private, nameless, or named with a leading "_": callable, never listed or completed.
    bool IsHidden() const;

    // Registration: the function replaces any earlier one, the flags are added to those set.
    void SetFunction(CommandFunction function) { fFunction = function; }
    void AddFlags(uint32_t flags) { fFlags |= flags; }

    // The placeholder is static and survives every release.
    void DoOnRefCountZero() override;

private:
    VZqLanguageCommand(int32_t number, uint32_t flags);

    int32_t fNumber;
    int64_t fTheme = 0;
    uint32_t fFlags;
    nuxo::VString fName;
    nuxo::VMemoryBuffer<> fSyntax;
    nuxo::VMemoryBuffer<> fGrammar;
    CommandFunction fFunction = nullptr;
};
