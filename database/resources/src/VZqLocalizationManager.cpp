// The program's localization manager over the base library's, and language detection.
#include "VZqLocalizationManager.h"

#include <string>

#include "CVConversions.h"
#include "TokenStrings.h"
#include "VDBLanguageContext.h"
#include "VMacResourceMgr.h"
#include "VUniToMacConverter.h"
#include "VZqCoreApplication.h"
#include "calculs.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VValueBag.h"

using nuxo::VString;

namespace {

constexpr int32_t kEnglishUS = 1033;
constexpr int32_t kNoDialect = -2;
constexpr char kXliffPrefix[] = ":xliff:";
constexpr char kFormObjectSeparator[] = "#}[{@";

// The dialect of a language name ("English", "fr", "en-GB"): the ISO name, else the RFC 3066bis
// code.
bool DialectOfLanguageName(const VString& name, int32_t& outDialect) {
    nuxo::DialectCode code = 0;
    if (nuxo::VIntlMgr::GetDialectCodeWithISOLanguageName(name, code) && nuxo::VIntlMgr::IsDialectCode(code)) {
        outDialect = int32_t(code);
        return true;
    }
    if (nuxo::VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(name, code, true, true) &&
        nuxo::VIntlMgr::IsDialectCode(code)) {
        outDialect = int32_t(code);
        return true;
    }
    return false;
}

// The ".lproj" sub-folders of a folder, in the iterator's order.
std::vector<nuxo::VRefPtr<nuxo::VFolder>> LocalizationSubFolders(const nuxo::VFolder* folder) {
    std::vector<nuxo::VRefPtr<nuxo::VFolder>> all, found;
    if (folder == nullptr || !folder->Exists()) return found;
    folder->GetContents(nullptr, &all);
    for (const nuxo::VRefPtr<nuxo::VFolder>& sub : all) {
        VString extension;
        sub->GetPath().GetExtension(extension);
        if (extension.EqualToStringRaw(VString("lproj"))) found.push_back(sub);
    }
    return found;
}

VString NameWithoutExtension(const nuxo::VFolder& folder) {
    VString name;
    folder.GetPath().GetFolderName(name, false);
    return name;
}

// The application's own language, -2 before it has a localization manager.
int32_t ApplicationDialect() {
    VZqCoreApplication* application = VZqCoreApplication::sSingleton;
    VZqLocalizationManager* manager = application != nullptr ? application->GetLocalizationManager() : nullptr;
    return manager != nullptr ? manager->GetDialect() : kNoDialect;
}

// A number written in decimal or read from a variable: "<>name" names an interprocess variable,
// "◊name" one too (the older spelling); without a context such a number is 0.
int32_t ReadReferenceNumber(VString part, VDBLanguageContext* context) {
    part.TrimeSpaces();
    uint8_t scope = 0;
    VString name;
    if (part.BeginsWith(VString("<>"))) {
        scope = kVariableInterprocess;
        part.GetSubString(3, part.GetLength() - 2, name);
    } else if (part.GetLength() > 0 && part.GetUniChar(1) == u'\u25CA') {
        scope = kVariableInterprocess;
        part.GetSubString(2, part.GetLength() - 1, name);
    } else {
        return part.GetLong();
    }
    if (context == nullptr) return 0;
    name.TrimeSpaces();
    uint8_t tokenName[256];
    VStringToTokenString(name, tokenName, sizeof(tokenName));
    const champvar* value = context->GetContextVariableValue(scope, tokenName, 0);
    return value == nullptr ? 0 : cv2long(value);
}

// The text of a variable named by a key: "<>name" an interprocess one, any other name a process one.
bool ReadVariableText(const VString& key, VDBLanguageContext* context, VString& outText) {
    uint8_t scope = kVariableProcess;
    VString name = key;
    if (key.BeginsWith(VString("<>"))) {
        scope = kVariableInterprocess;
        key.GetSubString(3, key.GetLength() - 2, name);
    }
    uint8_t tokenName[256];
    VStringToTokenString(name, tokenName, sizeof(tokenName));
    const champvar* value = context->GetContextVariableValue(scope, tokenName, 0);
    return value != nullptr && CVToString(value, outText);
}

// ":list,index" with a list other than 0 and an index above 0.
bool ParseStringListReference(const VString& text, VDBLanguageContext* context, int32_t& outList,
                              int32_t& outIndex) {
    if (text.GetLength() < 2 || text.GetUniChar(1) != u':') return false;
    const nuxo::VIndex comma = text.FindUniChar(u',');
    if (comma <= 0) return false;
    VString list, index;
    text.GetSubString(2, comma - 2, list);
    text.GetSubString(comma + 1, text.GetLength() - comma, index);
    outList = ReadReferenceNumber(list, context);
    outIndex = ReadReferenceNumber(index, context);
    return outList != 0 && outIndex > 0;
}

}  // namespace

VString MakeFormObjectLocalizationKey(const std::vector<VString>& path) {
    if (path.size() < 2 || path[0].IsEmpty() || path[1].IsEmpty()) return VString();
    VString key = path.size() > 2 && !path[2].IsEmpty() ? path[2] : VString("[ProjectForm]");
    key.AppendCString(kFormObjectSeparator).AppendString(path[1]).AppendCString(kFormObjectSeparator).AppendString(path[0]);
    return key;
}

void FormatLocalizedParameter(VString& ioText, const VString* name, const VString& value) {
    if (name == nullptr || name->IsEmpty()) return;
    VString placeholder("{");
    placeholder.AppendString(*name).AppendCString("}");
    ioText.Exchange(placeholder, value, 1, 0x7FFFFFFF);
}

// ---- the manager

VZqLocalizationManager::VZqLocalizationManager(VResourceChain* chain, int32_t dialect, nuxo::VLocalizationManager* base,
                                               const nuxo::VFolder* folder)
    : fChain(chain), fDialect(dialect), fFolder(const_cast<nuxo::VFolder*>(folder)), fBase(base) {
    if (fChain != nullptr) fChain->Retain();
    if (fFolder != nullptr) fFolder->Retain();
}

VZqLocalizationManager::~VZqLocalizationManager() {
    if (fOverride != nullptr) fOverride->Release();
    fBase->Release();
    if (fChain != nullptr) fChain->Release();
    if (fFolder != nullptr) fFolder->Release();
}

VZqLocalizationManager* VZqLocalizationManager::Create(VResourceChain* chain, int32_t dialect,
                                                       const nuxo::VFolder* folder) {
    if (dialect == kNoDialect) return nullptr;
    auto* base = new nuxo::VLocalizationManager(nuxo::DialectCode(dialect));
    if (folder != nullptr) base->LoadDefaultLocalizationFolders(folder);
    return new VZqLocalizationManager(chain, dialect, base, folder);
}

VZqLocalizationManager* VZqLocalizationManager::RetainLocalizationManagerForDialect(int32_t dialect) {
    if (dialect == fDialect) {
        Retain();
        return this;
    }
    return Create(nullptr, dialect, fFolder);
}

int32_t VZqLocalizationManager::GetDialect() const {
    return fOverride != nullptr ? int32_t(fOverride->GetLocalizationLanguage()) : fDialect;
}

bool VZqLocalizationManager::SetDialect(int32_t dialect) {
    if (dialect == fDialect) {
        if (fOverride != nullptr) fOverride->Release();
        fOverride = nullptr;
        return true;
    }
    if (fOverride != nullptr && int32_t(fOverride->GetLocalizationLanguage()) == dialect) return true;
    auto* manager = new nuxo::VLocalizationManager(nuxo::DialectCode(dialect));
    if (fFolder == nullptr || !manager->LoadDefaultLocalizationFolders(fFolder)) {
        manager->Release();
        return false;
    }
    if (fOverride != nullptr) fOverride->Release();
    fOverride = manager;
    return true;
}

bool VZqLocalizationManager::UpdateIfNeeded() {
    bool ok = fBase->UpdateIfNeeded();
    if (fOverride != nullptr) ok = fOverride->UpdateIfNeeded() && ok;
    return ok;
}

bool VZqLocalizationManager::LoadFile(const nuxo::VFile* file, bool avoidLanguageChecking) {
    return fBase->LoadFile(file, avoidLanguageChecking) == nuxo::VE_OK;
}

bool VZqLocalizationManager::_LookUpKey(const VString& key, VString& outText) {
    if (fOverride != nullptr && fOverride->LocalizeStringWithKey(key, outText)) return true;
    return fBase->LocalizeStringWithKey(key, outText);
}

bool VZqLocalizationManager::_LookUpList(int32_t list, int32_t item, VString& outText) {
    const nuxo::STRSharpCodes codes(list, uint32_t(item));
    if (fOverride != nullptr && fOverride->LocalizeStringWithSTRSharpCodes(codes, outText) && !outText.IsEmpty())
        return true;
    if (fBase->LocalizeStringWithSTRSharpCodes(codes, outText) && !outText.IsEmpty()) return true;
    std::string bytes;
    if (fChain != nullptr && item >= 1 && item <= INT16_MAX && list >= INT16_MIN && list <= INT16_MAX &&
        fChain->GetIndString(int16_t(list), int16_t(item), bytes) && !bytes.empty()) {
        MacStringToVString(bytes.data(), int32_t(bytes.size()), outText);
        return !outText.IsEmpty();
    }
    outText.Clear();
    return false;
}

bool VZqLocalizationManager::LocalizeStringWithKey(const VString& key, VString& outText) {
    outText.Clear();
    return _LookUpKey(key, outText);
}

bool VZqLocalizationManager::LocalizeStrSharpCode(int32_t list, int32_t item, VString& outText) {
    return _LookUpList(list, item, outText);
}

bool VZqLocalizationManager::LocalizeString(const VString& text, const std::vector<VString>* path,
                                            VDBLanguageContext* context, VString& outText) {
    int32_t list = 0, index = 0;
    if (ParseStringListReference(text, context, list, index)) {
        if (_LookUpList(list, index, outText)) return true;
        outText = text;
        return false;
    }
    const VString prefix(kXliffPrefix);
    if (text.GetLength() > prefix.GetLength() && text.BeginsWith(prefix, false)) {
        VString key;
        text.GetSubString(prefix.GetLength() + 1, text.GetLength() - prefix.GetLength(), key);
        if (_LookUpKey(key, outText)) return true;
        // An unknown key may name a variable that holds the key to use (codes below 8 are
        // reserved and never start a name).
        VString named;
        if (context != nullptr && !key.IsEmpty() && (key.BeginsWith(VString("<>")) || key.GetUniChar(1) > 7) &&
            ReadVariableText(key, context, named) && _LookUpKey(named, outText))
            return true;
        outText = text;
        return false;
    }
    if (text.BeginsWith(prefix, false)) {  // the prefix alone
        outText = text;
        return false;
    }
    if (path != nullptr) {
        const VString key = MakeFormObjectLocalizationKey(*path);
        if (!key.IsEmpty() && _LookUpKey(key, outText)) return true;
    }
    outText = text;
    return false;
}

bool VZqLocalizationManager::LocalizeGroupOfStringsWithAStrSharpID(int32_t list, std::vector<VString>& outTexts) {
    outTexts.clear();
    if (fOverride != nullptr && fOverride->LocalizeGroupOfStringsWithAStrSharpID(list, outTexts) && !outTexts.empty())
        return true;
    if (fBase->LocalizeGroupOfStringsWithAStrSharpID(list, outTexts) && !outTexts.empty()) return true;
    outTexts.clear();
    std::vector<std::string> strings;
    if (fChain != nullptr && list >= INT16_MIN && list <= INT16_MAX && fChain->GetStringList(int16_t(list), strings)) {
        outTexts.resize(strings.size());
        for (size_t i = 0; i < strings.size(); ++i)
            MacStringToVString(strings[i].data(), int32_t(strings[i].size()), outTexts[i]);
    }
    return !outTexts.empty();
}

bool VZqLocalizationManager::GetOrderedStringsOfGroup(int32_t list, std::vector<VString>& outTexts) {
    outTexts.clear();
    VString text;
    for (int32_t item = 1; item <= INT16_MAX && _LookUpList(list, item, text); ++item) outTexts.push_back(text);
    return !outTexts.empty();
}

bool VZqLocalizationManager::GetOrderedStringsOfGroup(const VString& group, std::vector<VString>& outTexts) {
    outTexts.clear();
    if (fOverride != nullptr && fOverride->GetOrderedStringsOfGroup(group, outTexts) && !outTexts.empty()) return true;
    outTexts.clear();
    return fBase->GetOrderedStringsOfGroup(group, outTexts) && !outTexts.empty();
}

void VZqLocalizationManager::RetainGroupBagsByRestype(const VString& restype,
                                                      std::vector<nuxo::VRefPtr<const nuxo::VValueBag>>& outBags) {
    outBags.clear();
    if (fOverride != nullptr) fOverride->RetainGroupBagsByRestype(restype, outBags);
    if (outBags.empty()) fBase->RetainGroupBagsByRestype(restype, outBags);
}

nuxo::VFile* VZqLocalizationManager::RetainLocalizationFile(const VString& name) const {
    if (fFolder == nullptr) return nullptr;
    const nuxo::VFilePath& parent = fFolder->GetPath();
    bool anyFolders = false;
    auto tryDialect = [&](int32_t dialect) -> nuxo::VFile* {
        bool folders = false;
        nuxo::VFile* file = nuxo::VIntlMgr::RetainLocalizationFile(parent, name, nuxo::DialectCode(dialect), &folders);
        anyFolders = anyFolders || folders;
        return file;
    };
    const int32_t overriding = fOverride != nullptr ? int32_t(fOverride->GetLocalizationLanguage()) : kNoDialect;
    if (overriding != kNoDialect)
        if (nuxo::VFile* file = tryDialect(overriding)) return file;
    if (nuxo::VFile* file = tryDialect(fDialect)) return file;
    if (fDialect != kEnglishUS && overriding != kEnglishUS)
        if (nuxo::VFile* file = tryDialect(kEnglishUS)) return file;
    int32_t arbitrary = 0;
    if (!anyFolders && GetArbitraryLanguage(arbitrary, fFolder))
        if (nuxo::VFile* file = tryDialect(arbitrary)) return file;
    auto* file = new nuxo::VFile(*fFolder, name, nuxo::FPS_POSIX);
    if (file->Exists()) return file;
    file->Release();
    return nullptr;
}

// ---- language detection

bool VZqLocalizationManager::HasLocalizationFolders(const nuxo::VFolder* folder, int32_t dialect) {
    if (folder == nullptr) return false;
    std::vector<nuxo::VRefPtr<nuxo::VFolder>> folders;
    return nuxo::VIntlMgr::GetLocalizationFoldersWithDialect(nuxo::DialectCode(dialect), folder->GetPath(), folders) &&
           !folders.empty();
}

bool VZqLocalizationManager::DetectOSLanguage(int32_t& outDialect, const nuxo::VFolder* folder) {
    std::vector<nuxo::DialectCode> preferred;
    nuxo::VIntlMgr::GetSystemUIDialectCodes(preferred);
    for (nuxo::DialectCode code : preferred) {
        if (folder != nullptr && !HasLocalizationFolders(folder, int32_t(code))) continue;
        outDialect = int32_t(code);
        return true;
    }
    return false;
}

bool VZqLocalizationManager::GetArbitraryLanguage(int32_t& outDialect, const nuxo::VFolder* folder) {
    for (const nuxo::VRefPtr<nuxo::VFolder>& sub : LocalizationSubFolders(folder))
        if (DialectOfLanguageName(NameWithoutExtension(*sub), outDialect)) return true;
    return false;
}

bool VZqLocalizationManager::DetectApplicationLanguage(const nuxo::VFolder* resources, int32_t& outDialect) {
    outDialect = kNoDialect;
    if (LocalizationSubFolders(resources).empty()) return false;
    if (DetectOSLanguage(outDialect, resources)) return true;
    if (HasLocalizationFolders(resources, kEnglishUS)) {
        outDialect = kEnglishUS;
        return true;
    }
    if (GetArbitraryLanguage(outDialect, resources)) return true;
    outDialect = kEnglishUS;  // localizations whose names are no language
    return true;
}

bool VZqLocalizationManager::DetectDatabaseLanguage(const nuxo::VFolder* folder, int32_t requested,
                                                    int32_t& outDialect) {
    if (LocalizationSubFolders(folder).empty()) {
        if (requested != kNoDialect) {
            outDialect = requested;
        } else if (!DetectOSLanguage(outDialect, nullptr)) {
            outDialect = kEnglishUS;
        }
        return true;
    }
    if (requested != kNoDialect && HasLocalizationFolders(folder, requested)) {
        outDialect = requested;
        return true;
    }
    if (DetectOSLanguage(outDialect, folder)) return true;
    const int32_t application = ApplicationDialect();
    if (application != kNoDialect && HasLocalizationFolders(folder, application)) {
        outDialect = application;
        return true;
    }
    if (HasLocalizationFolders(folder, kEnglishUS)) {
        outDialect = kEnglishUS;
        return true;
    }
    if (GetArbitraryLanguage(outDialect, folder)) return true;
    outDialect = kEnglishUS;
    return true;
}
