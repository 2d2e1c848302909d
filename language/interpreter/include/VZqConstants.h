// The language's named constants: lists read from the XLIFF groups of resource type "x-ZqK#"
// (and the legacy 'ZqK#' resources, which this platform does not have), each a set of groups of
// constants found by identifier, name and group; and the manager of a database, which asks its
// registered lists in order and answers the language's questions about constants.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "LanguageDatabase.h"
#include "calculs.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "vzqtokens.h"

namespace nuxo {
class VValueBag;
class VValueSingle;
}  // namespace nuxo

// Groups numbered up to this one identify their constants by group and index; higher numbers
// (15000, when a group names none) by a counter of the list.
constexpr int16_t kLastNumberedConstantGroup = 14999;

class VZqConstant : public nuxo::VObject {
public:
    VZqConstant(const nuxo::VString& name, int32_t id, int16_t group, int16_t index, nuxo::VValueSingle* value);
    ~VZqConstant() override;
    VZqConstant(const VZqConstant&) = delete;
    VZqConstant& operator=(const VZqConstant&) = delete;

    const nuxo::VString& GetName() const { return fName; }
    int32_t GetID() const { return fID; }
    int16_t GetGroup() const { return fGroup; }
    int16_t GetIndex() const { return fIndex; }
    // Owned by the constant.
    const nuxo::VValueSingle* GetValue() const { return fValue; }

private:
    nuxo::VString fName;
    int32_t fID;
    int16_t fGroup;
    int16_t fIndex;
    nuxo::VValueSingle* fValue;
};

using VZqConstantGroup = std::vector<const VZqConstant*>;

class VZqConstantList : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // A list read from the groups of the second manager (else the first; else, when the manager
    // has none and is not US English, its US English manager), keys localized by the first. Null
    // when the list has no group.
    static VZqConstantList* Create(nuxo::VLocalizationManager* manager, nuxo::VLocalizationManager* second = nullptr);

    // The value of a value text, or null (the constant is then skipped). XLIFF texts without a
    // colon are XML values, and texts whose last colon is not second-to-last are texts; legacy
    // texts without a colon are longs. Otherwise the letter after the last colon: I/L a long, S/T
    // a text, R a real ("," read as "."); any other letter gives nothing.
    static nuxo::VValueSingle* MakeValue(const nuxo::VString& text, bool legacy);

    const VZqConstant* _GetFromToken(const champoper* token) const;
    const VZqConstant* FindByName(const nuxo::VString& name) const;
    const VZqConstantGroup* GetGroupByName(const nuxo::VString& name) const;
    const VZqConstantGroup* GetFirstGroupByNumber(int16_t group) const;
    void GetNamesBeginningWith(const nuxo::VString& prefix, std::vector<nuxo::VString>& outNames) const;
    void GetGroupNames(std::vector<nuxo::VString>& outNames) const;
    // Calls the function with each constant until it answers false; false then.
    bool Enumerate(bool (*function)(void* user, const VZqConstant& constant), void* user) const;
    int32_t CountGroups() const { return int32_t(fGroupsByNumber.size()); }

    // Loading (the algorithm's steps; exposed for the tests of the legacy form).
    void _LoadFromBag(const nuxo::VValueBag& group, nuxo::VLocalizationManager* manager);
    void _AddOneConstant(VZqConstantGroup& group, int16_t groupNumber, int16_t index, const nuxo::VString& name,
                         const nuxo::VString& valueText, bool legacy);
    void _AddGroup(const VZqConstantGroup& group, const nuxo::VString& name, int16_t number);

private:
    VZqConstantList() = default;
    void _LoadFromXliff(nuxo::VLocalizationManager* manager, nuxo::VLocalizationManager* second);

    std::unordered_map<int32_t, std::unique_ptr<VZqConstant>> fByID;
    std::map<nuxo::VString, const VZqConstant*, nuxo::CompareTwoVStringsLoosely> fByName;
    uint16_t fCounter = 0;
    std::map<nuxo::VString, VZqConstantGroup, nuxo::CompareTwoVStringsLoosely> fGroupsByName;
    std::multimap<int16_t, VZqConstantGroup> fGroupsByNumber;
};

// The constants of a database: its lists in registration order, the first answer winning.
class VZqConstantsManager : public nuxo::VObject, public ILanguageConstants {
public:
    VZqConstantsManager() = default;
    ~VZqConstantsManager() override = default;

    // Appends a list not yet registered (null is ignored).
    void Register(VZqConstantList* list);
    // Registers each list of the other manager, in order.
    void RegisterAll(const VZqConstantsManager& other);

    const nuxo::VValueSingle* GetValue(const nuxo::VString& name) const;
    const nuxo::VValueSingle* GetValue(const champoper* token) const;
    // The value as a language value; undefined when none (false then).
    bool GetValue(const champoper* token, champvar* outValue) const override;
    // True with the name; false with "‘k<group>;<index>‘" or the name in the token.
    bool GetNameOf(const champoper* token, nuxo::VString& outName) const;
    bool GetName(int16_t group, int16_t index, nuxo::VString& outName) const;
    bool GetNameFromValue(int16_t group, int32_t value, nuxo::VString& outName) const;
    const VZqConstantGroup* GetGroupContents(const nuxo::VString& groupName) const;
    const VZqConstantGroup* GetFirstGroupContentsByResourceID(int16_t group) const;
    void GetGroupNames(std::vector<nuxo::VString>& outNames) const;
    bool Enumerate(bool (*function)(void* user, const VZqConstant& constant), void* user) const;

    // ILanguageConstants
    void GetName(const champoper* token, nuxo::VString& outName) const override;
    bool BuildTokenFromName(const nuxo::VString& name, champoper* outRecord) const override;
    void FindBeginsWith(const nuxo::VString& prefix, std::vector<nuxo::VString>& outNames, bool all) const override;

private:
    const VZqConstant* _Find(const champoper* token) const;

    std::vector<nuxo::VRefPtr<VZqConstantList>> fLists;
};
