// Constant lists and the constants manager.
#include "VZqConstants.h"

#include <cstring>

#include "CVConversions.h"
#include "TokenStrings.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"

namespace {

// The identifier form of a constant token: length 5, then 2, the group and the index.
constexpr uint8_t kIdentifierFormLength = 5;
constexpr uint8_t kIdentifierFormMark = 2;

bool IsIdentifierForm(const champoper* token) {
    return token->payload[0] == kIdentifierFormLength && token->payload[1] == kIdentifierFormMark;
}

int32_t IdentifierOf(int16_t group, int16_t index) { return int32_t(group) * 65536 + index; }

nuxo::VValueSingle* NewLong(int32_t value) {
    auto* result = new nuxo::VLong;
    result->FromLong(value);
    return result;
}

nuxo::VValueSingle* NewReal(double value) {
    auto* result = new nuxo::VReal;
    result->FromReal(value);
    return result;
}

nuxo::VString BagText(const nuxo::VValueBag& bag, const char* key) {
    nuxo::VString text;
    bag.GetAttribute(key, text);
    return text;
}

// The localized text of a key, or the marked text with the key in place of %S.
nuxo::VString Localize(nuxo::VLocalizationManager* manager, const nuxo::VString& key, const char* missing) {
    nuxo::VString text;
    if (manager != nullptr && manager->LocalizeStringWithKey(key, text)) return text;
    text.FromCString(missing);
    text.ExchangeRawString(nuxo::VString("%S"), key);
    return text;
}

}  // namespace

// ---- constants

VZqConstant::VZqConstant(const nuxo::VString& name, int32_t id, int16_t group, int16_t index,
                         nuxo::VValueSingle* value)
    : fName(name), fID(id), fGroup(group), fIndex(index), fValue(value) {}

VZqConstant::~VZqConstant() { delete fValue; }

// ---- lists

nuxo::VValueSingle* VZqConstantList::MakeValue(const nuxo::VString& text, bool legacy) {
    nuxo::VIndex length = text.GetLength();
    nuxo::VIndex colon = 0;
    for (nuxo::VIndex i = length; i >= 1; --i) {
        if (text.GetUniChar(i) == u':') {
            colon = i;
            break;
        }
    }
    if (colon == 0) {
        if (legacy) return NewLong(int32_t(text.GetLong()));
        return nuxo::ParseXMLValue(text);
    }
    // In XLIFF a colon elsewhere than before a last letter belongs to the text (addresses...).
    if (!legacy && colon != length - 1) return new nuxo::VString(text);
    if (colon == length) return nullptr;
    nuxo::VString before;
    text.GetSubString(1, colon - 1, before);
    switch (text.GetUniChar(colon + 1)) {
        case u'I':
        case u'L':
        case u'i':
        case u'l': return NewLong(int32_t(before.GetLong()));
        case u'S':
        case u'T':
        case u's':
        case u't': return new nuxo::VString(before);
        case u'R':
        case u'r':
            before.ExchangeRawString(nuxo::VString(","), nuxo::VString("."));
            return NewReal(before.GetReal());
        default: return nullptr;
    }
}

VZqConstantList* VZqConstantList::Create(nuxo::VLocalizationManager* manager, nuxo::VLocalizationManager* second) {
    auto* list = new VZqConstantList;
    if (manager != nullptr) list->_LoadFromXliff(manager, second);
    // The legacy 'ZqK#' resources have no files on this platform: nothing more is read.
    if (list->fGroupsByNumber.empty()) {
        list->Release();
        return nullptr;
    }
    return list;
}

void VZqConstantList::_LoadFromXliff(nuxo::VLocalizationManager* manager, nuxo::VLocalizationManager* second) {
    const nuxo::VString restype("x-ZqK#");
    nuxo::VLocalizationManager* source = second != nullptr ? second : manager;
    std::vector<nuxo::VRefPtr<const nuxo::VValueBag>> groups;
    source->RetainGroupBagsByRestype(restype, groups);
    for (const auto& group : groups) _LoadFromBag(*group, manager);
}

void VZqConstantList::_LoadFromBag(const nuxo::VValueBag& group, nuxo::VLocalizationManager* manager) {
    nuxo::VBagArray* units = group.GetElements("trans-unit");
    if (units == nullptr || units->GetCount() == 0) return;
    nuxo::VString groupName;
    bool named = group.AttributeExists("qz:groupName");
    if (named) groupName = Localize(manager, BagText(group, "qz:groupName"), "!! resname '%S' not found !!");
    nuxo::VLong number;
    number.FromLong(15000);
    group.GetAttribute("qz:groupID", number);
    int16_t groupNumber = int16_t(number.GetLong());
    VZqConstantGroup constants;
    int16_t index = 0;
    for (nuxo::VIndex i = 1; i <= units->GetCount(); ++i) {
        const nuxo::VValueBag* unit = units->GetNth(i);
        nuxo::VString name = BagText(*unit, "target");
        if (name.IsEmpty()) {
            ++index;
            continue;
        }
        nuxo::VString valueText;
        if (unit->AttributeExists("qz:value")) {
            valueText = BagText(*unit, "qz:value");
        } else if (unit->AttributeExists("qz:valueName")) {
            valueText = Localize(manager, BagText(*unit, "qz:valueName"), "!! resname '%S' unfound !!");
        } else {
            // A unit without a value names a group that names none.
            if (!named && groupName.IsEmpty()) groupName = name;
            continue;
        }
        ++index;
        _AddOneConstant(constants, groupNumber, index, name, valueText, false);
    }
    if (groupName.IsEmpty()) groupName.FromCString("!! undefined group name");
    _AddGroup(constants, groupName, groupNumber);
}

void VZqConstantList::_AddOneConstant(VZqConstantGroup& group, int16_t groupNumber, int16_t index,
                                      const nuxo::VString& name, const nuxo::VString& valueText, bool legacy) {
    std::unique_ptr<nuxo::VValueSingle> value(MakeValue(valueText, legacy));
    if (value == nullptr) return;
    int32_t id;
    auto named = fByName.find(name);
    if (groupNumber <= kLastNumberedConstantGroup) {
        id = IdentifierOf(groupNumber, index);
    } else {
        // A name that the list already holds is not entered twice.
        if (named != fByName.end()) return;
        id = ++fCounter;
    }
    if (fByID.count(id) != 0) return;
    auto constant = std::make_unique<VZqConstant>(name, id, groupNumber, index, value.release());
    const VZqConstant* added = constant.get();
    fByID.emplace(id, std::move(constant));
    group.push_back(added);
    if (named == fByName.end()) fByName.emplace(name, added);
}

void VZqConstantList::_AddGroup(const VZqConstantGroup& group, const nuxo::VString& name, int16_t number) {
    fGroupsByNumber.emplace(number, group);
    fGroupsByName.emplace(name, group);
}

const VZqConstant* VZqConstantList::_GetFromToken(const champoper* token) const {
    if (IsIdentifierForm(token)) {
        auto found = fByID.find(IdentifierOf(ReadTokenInt16(token->payload + 2), ReadTokenInt16(token->payload + 4)));
        return found != fByID.end() ? found->second.get() : nullptr;
    }
    nuxo::VString name;
    TokenStringToVString(token->payload, name);
    return FindByName(name);
}

const VZqConstant* VZqConstantList::FindByName(const nuxo::VString& name) const {
    auto found = fByName.find(name);
    return found != fByName.end() ? found->second : nullptr;
}

const VZqConstantGroup* VZqConstantList::GetGroupByName(const nuxo::VString& name) const {
    auto found = fGroupsByName.find(name);
    return found != fGroupsByName.end() ? &found->second : nullptr;
}

const VZqConstantGroup* VZqConstantList::GetFirstGroupByNumber(int16_t group) const {
    auto found = fGroupsByNumber.find(group);
    return found != fGroupsByNumber.end() ? &found->second : nullptr;
}

void VZqConstantList::GetNamesBeginningWith(const nuxo::VString& prefix, std::vector<nuxo::VString>& outNames) const {
    for (auto it = fByName.lower_bound(prefix); it != fByName.end(); ++it) {
        if (!it->first.BeginsWith(prefix, false)) break;
        outNames.push_back(it->first);
    }
}

void VZqConstantList::GetGroupNames(std::vector<nuxo::VString>& outNames) const {
    for (const auto& entry : fGroupsByName) outNames.push_back(entry.first);
}

bool VZqConstantList::Enumerate(bool (*function)(void*, const VZqConstant&), void* user) const {
    for (const auto& entry : fByID)
        if (!function(user, *entry.second)) return false;
    return true;
}

// ---- the manager

void VZqConstantsManager::Register(VZqConstantList* list) {
    if (list == nullptr) return;
    for (const auto& registered : fLists)
        if (registered.Get() == list) return;
    fLists.emplace_back(list);
}

void VZqConstantsManager::RegisterAll(const VZqConstantsManager& other) {
    for (const auto& list : other.fLists) Register(list.Get());
}

const VZqConstant* VZqConstantsManager::_Find(const champoper* token) const {
    for (const auto& list : fLists)
        if (const VZqConstant* constant = list->_GetFromToken(token)) return constant;
    return nullptr;
}

const nuxo::VValueSingle* VZqConstantsManager::GetValue(const nuxo::VString& name) const {
    for (const auto& list : fLists) {
        const VZqConstant* constant = list->FindByName(name);
        if (constant != nullptr && constant->GetValue() != nullptr) return constant->GetValue();
    }
    return nullptr;
}

const nuxo::VValueSingle* VZqConstantsManager::GetValue(const champoper* token) const {
    for (const auto& list : fLists) {
        const VZqConstant* constant = list->_GetFromToken(token);
        if (constant != nullptr && constant->GetValue() != nullptr) return constant->GetValue();
    }
    return nullptr;
}

bool VZqConstantsManager::GetValue(const champoper* token, champvar* outValue) const {
    outValue->kind = typkind_undefined;
    const nuxo::VValueSingle* value = GetValue(token);
    if (value == nullptr || VValueToCV(*value, outValue) != 0) {
        outValue->kind = typkind_undefined;
        return false;
    }
    return true;
}

bool VZqConstantsManager::GetNameOf(const champoper* token, nuxo::VString& outName) const {
    if (const VZqConstant* constant = _Find(token)) {
        outName = constant->GetName();
        return true;
    }
    if (IsIdentifierForm(token)) {
        outName.Clear();
        outName.AppendUniChar(0x2018).AppendCString("k");
        outName.AppendLong(ReadTokenInt16(token->payload + 2)).AppendCString(";");
        outName.AppendLong(ReadTokenInt16(token->payload + 4)).AppendUniChar(0x2018);
    } else {
        TokenStringToVString(token->payload, outName);
    }
    return false;
}

bool VZqConstantsManager::GetName(int16_t group, int16_t index, nuxo::VString& outName) const {
    champoper token{};
    token.type = xconstant;
    token.payload[0] = kIdentifierFormLength;
    token.payload[1] = kIdentifierFormMark;
    WriteTokenInt16(token.payload + 2, group);
    WriteTokenInt16(token.payload + 4, index);
    return GetNameOf(&token, outName);
}

bool VZqConstantsManager::GetNameFromValue(int16_t group, int32_t value, nuxo::VString& outName) const {
    nuxo::VLong wanted;
    wanted.FromLong(value);
    for (const auto& list : fLists) {
        const VZqConstantGroup* constants = list->GetFirstGroupByNumber(group);
        if (constants == nullptr) continue;
        for (const VZqConstant* constant : *constants) {
            if (constant->GetValue() != nullptr && constant->GetValue()->EqualTo(wanted, false)) {
                outName = constant->GetName();
                return true;
            }
        }
    }
    return false;
}

const VZqConstantGroup* VZqConstantsManager::GetGroupContents(const nuxo::VString& groupName) const {
    for (const auto& list : fLists)
        if (const VZqConstantGroup* group = list->GetGroupByName(groupName)) return group;
    return nullptr;
}

const VZqConstantGroup* VZqConstantsManager::GetFirstGroupContentsByResourceID(int16_t group) const {
    for (const auto& list : fLists)
        if (const VZqConstantGroup* constants = list->GetFirstGroupByNumber(group)) return constants;
    return nullptr;
}

void VZqConstantsManager::GetGroupNames(std::vector<nuxo::VString>& outNames) const {
    for (const auto& list : fLists) list->GetGroupNames(outNames);
}

bool VZqConstantsManager::Enumerate(bool (*function)(void*, const VZqConstant&), void* user) const {
    for (const auto& list : fLists)
        if (!list->Enumerate(function, user)) return false;
    return true;
}

void VZqConstantsManager::GetName(const champoper* token, nuxo::VString& outName) const {
    if (!GetNameOf(token, outName)) outName.Clear();
}

bool VZqConstantsManager::BuildTokenFromName(const nuxo::VString& name, champoper* outRecord) const {
    for (const auto& list : fLists) {
        const VZqConstant* constant = list->FindByName(name);
        if (constant == nullptr) continue;
        champoper token{};
        token.type = xconstant;
        if (constant->GetGroup() > kLastNumberedConstantGroup) {
            // A name longer than a token string holds could not designate its constant.
            uint8_t name[256];
            if (!VStringToTokenString(constant->GetName(), name, sizeof name)) return false;
            nuxo::VString back;
            TokenStringToVString(name, back);
            if (!back.EqualToString(constant->GetName(), true)) return false;
            std::memcpy(token.payload, name, size_t(name[0]) + 1);
        } else {
            token.payload[0] = kIdentifierFormLength;
            token.payload[1] = kIdentifierFormMark;
            WriteTokenInt16(token.payload + 2, constant->GetGroup());
            WriteTokenInt16(token.payload + 4, constant->GetIndex());
        }
        std::memcpy(outRecord, &token, sizeof token);
        return true;
    }
    return false;
}

void VZqConstantsManager::FindBeginsWith(const nuxo::VString& prefix, std::vector<nuxo::VString>& outNames,
                                         bool all) const {
    for (const auto& list : fLists) {
        list->GetNamesBeginningWith(prefix, outNames);
        if (!all && outNames.size() >= 3) return;
    }
}
