// The localization manager's tables and lookups. Texts are copied in; every stored bag holds one
// reference per table. The lock is recursive because lookups call each other through the
// interface (an error message is a key lookup).
#include "nuxo/VLocalizationManager.h"

#include <cstdio>

#include "nuxo/VFolder.h"
#include "nuxo/VLocalizationXMLHandler.h"
#include "nuxo/VValueBag.h"
#include "nuxo/VXMLParser.h"

namespace nuxo {

VLocalizationManager::VLocalizationManager(DialectCode dialect) : fDialect(dialect) {
    fParser = new VXMLParser();
    VXMLParser::Init();
    fXLIFFReader = new VLocalizationXMLHandler(this);
}

VLocalizationManager::~VLocalizationManager() {
    ClearLocalizations();
    fXLIFFReader->Release();
    delete fParser;
    VXMLParser::DeInit();
}

bool VLocalizationManager::LocalizeStringWithKey(const VString& key, VString& outText) {
    StLocker<VCriticalSection> lock(fLock);
    auto it = fKeyStrings.find(key);
    if (it == fKeyStrings.end()) return false;
    outText = it->second;
    return true;
}

// The .strings reader files its entries in the key table, so both lookups read it.
bool VLocalizationManager::LocalizeStringWithDotStringsKey(const VString& key, VString& outText) {
    return LocalizeStringWithKey(key, outText);
}

bool VLocalizationManager::LocalizeErrorMessage(VError code, VString& outText) {
    char key[64];
    std::snprintf(key, sizeof key, "ERR_%c%c%c%c_%d", char(code >> 56), char(code >> 48), char(code >> 40),
                  char(code >> 32), VErrorNumber(code));
    return static_cast<ILocalizer*>(this)->LocalizeStringWithKey(VString(key), outText);
}

const VValueBag* VLocalizationManager::RetainGroupBag(const VString& resname) {
    StLocker<VCriticalSection> lock(fLock);
    auto it = fBagsByResname.find(resname);
    if (it == fBagsByResname.end()) return nullptr;
    it->second->Retain();
    return it->second;
}

bool VLocalizationManager::LocalizeStringWithSTRSharpCodes(const STRSharpCodes& code, VString& outText) {
    StLocker<VCriticalSection> lock(fLock);
    auto it = fSTRSharpStrings.find(code);
    if (it == fSTRSharpStrings.end()) return false;
    outText = it->second;
    return true;
}

bool VLocalizationManager::LocalizeGroupOfStringsWithAStrSharpID(int32_t id, std::vector<VString>& outTexts) {
    StLocker<VCriticalSection> lock(fLock);
    outTexts.clear();
    for (uint32_t index = 1;; ++index) {
        auto it = fSTRSharpStrings.find(STRSharpCodes(id, index));
        if (it == fSTRSharpStrings.end()) break;
        outTexts.push_back(it->second);
    }
    return !outTexts.empty();
}

bool VLocalizationManager::GetOrderedStringsOfGroup(const VString& groupName, std::vector<VString>& outTexts) {
    StLocker<VCriticalSection> lock(fLock);
    outTexts.clear();
    auto it = fGroups.find(groupName);
    if (it == fGroups.end() || it->second.empty()) return false;
    for (const auto& entry : it->second) outTexts.push_back(entry.second);
    return true;
}

void VLocalizationManager::RetainGroupBagsByRestype(const VString& restype,
                                                    std::vector<VRefPtr<const VValueBag>>& ioBags) {
    StLocker<VCriticalSection> lock(fLock);
    auto range = fBagsByRestype.equal_range(restype);
    for (auto it = range.first; it != range.second; ++it) ioBags.emplace_back(it->second);
}

bool VLocalizationManager::ClearLocalizations() {
    StLocker<VCriticalSection> lock(fLock);
    fSTRSharpStrings.clear();
    fKeyStrings.clear();
    fGroups.clear();
    fDotStrings.clear();
    for (auto& entry : fBagsByResname) entry.second->Release();
    fBagsByResname.clear();
    for (auto& entry : fBagsByRestype) entry.second->Release();
    fBagsByRestype.clear();
    return true;
}

namespace {

template <class Map, class Key>
bool Insert(Map& map, const Key& key, const VString& text, bool replace) {
    auto result = map.emplace(key, text);
    if (!result.second && replace) result.first->second = text;
    return true;
}

}  // namespace

bool VLocalizationManager::_InsertSTRSharpCodeAndString(const STRSharpCodes& code, const VString& text,
                                                        bool replace) {
    StLocker<VCriticalSection> lock(fLock);
    return Insert(fSTRSharpStrings, code, text, replace);
}

bool VLocalizationManager::_InsertObjectURLAndString(const VString& key, const VString& text, bool replace) {
    StLocker<VCriticalSection> lock(fLock);
    return Insert(fKeyStrings, key, text, replace);
}

bool VLocalizationManager::_InsertDotStringsKeyAndString(const VString& key, const VString& text, bool replace) {
    StLocker<VCriticalSection> lock(fLock);
    return Insert(fKeyStrings, key, text, replace);
}

bool VLocalizationManager::_InsertIDAndStringInAGroup(uint32_t id, const VString& text, const VString& groupName,
                                                      bool) {
    StLocker<VCriticalSection> lock(fLock);
    fGroups[groupName][id] = text;
    return true;
}

void VLocalizationManager::_InsertGroupBag(const VString& resname, const VString& restype, const VValueBag* bag) {
    if (bag == nullptr) return;
    StLocker<VCriticalSection> lock(fLock);
    if (!resname.IsEmpty() && fBagsByResname.find(resname) == fBagsByResname.end()) {
        bag->Retain();
        fBagsByResname.emplace(resname, bag);
    }
    bag->Retain();
    fBagsByRestype.emplace(restype, bag);
}

}  // namespace nuxo
