// The type registry and its types: conformance, tag searches, the preferred type for a tag and
// the linking of placeholders. Types refer to their parents and children both ways; the registry
// breaks those cycles with _Detach when it goes.
#include "nuxo/VUTIManager.h"

#include "nuxo/VFile.h"
#include "nuxo/VFileKind.h"
#include "nuxo/VUTIManagerXMLHandler.h"
#include "nuxo/VXMLParser.h"

namespace nuxo {

const char* const kUTTagClassFilenameExtension = "public.filename-extension";
const char* const kUTTagClassOSType = "com.apple.ostype";
const char* const kUTTagClassMIMEType = "public.mime-type";

VUTIManager* VUTIManager::sManager = nullptr;

// ---------------------------------------------------------------------------------------------
// Types

VUTI::~VUTI() { _Detach(); }

void VUTI::_AddTag(std::vector<VString>& tags, const VString& tag) {
    for (const VString& t : tags)
        if (t.EqualToString(tag, false)) return;
    tags.push_back(tag);
}

void VUTI::_SetMap(VUTIMap& map, const VUTIMap& other) {
    VUTIMap old;
    old.swap(map);
    for (const auto& entry : other) {
        entry.second->Retain();
        map.emplace(entry.first, entry.second);
    }
    for (auto& entry : old) entry.second->Release();
}

void VUTI::_AddToMap(VUTIMap& map, VUTI* uti) {
    if (uti == nullptr || uti->fIdentifier.IsEmpty()) return;
    if (map.find(uti->fIdentifier) != map.end()) return;
    uti->Retain();
    map.emplace(uti->fIdentifier, uti);
}

void VUTI::_Detach() {
    VUTIMap parents, children;
    parents.swap(fParents);
    children.swap(fChildren);
    for (auto& entry : parents) entry.second->Release();
    for (auto& entry : children) entry.second->Release();
}

const std::vector<VString>& VUTI::_Tags(ETagKind kind) const {
    switch (kind) {
        case ETagKind::kExtension:
            return fExtensions;
        case ETagKind::kOSType:
            return fOSTypes;
        default:
            return fMIMETypes;
    }
}

VUTI* VUTI::_FindTag(ETagKind kind, const VString& tag) {
    for (const VString& t : _Tags(kind))
        if (t.EqualToString(tag, false)) {
            Retain();
            return this;
        }
    for (auto& entry : fParents) {
        if (entry.second->IsTemporary()) continue;
        if (VUTI* found = entry.second->_FindTag(kind, tag)) return found;
    }
    return nullptr;
}

VUTI* VUTI::GetHighestParentThatConformsToExtension(const VString& tag) { return _FindTag(ETagKind::kExtension, tag); }
VUTI* VUTI::GetHighestParentThatConformsToOSType(const VString& tag) { return _FindTag(ETagKind::kOSType, tag); }
VUTI* VUTI::GetHighestParentThatConformsToMIMEType(const VString& tag) { return _FindTag(ETagKind::kMIMEType, tag); }

namespace {

bool Found(VUTI* uti) {
    if (uti == nullptr) return false;
    uti->Release();
    return true;
}

}  // namespace

bool VUTI::ConformsToExtension(const VString& tag) const {
    return Found(const_cast<VUTI*>(this)->GetHighestParentThatConformsToExtension(tag));
}
bool VUTI::ConformsToOSType(const VString& tag) const {
    return Found(const_cast<VUTI*>(this)->GetHighestParentThatConformsToOSType(tag));
}
bool VUTI::ConformsToMIMEType(const VString& tag) const {
    return Found(const_cast<VUTI*>(this)->GetHighestParentThatConformsToMIMEType(tag));
}

void VUTI::GetAllExtensionsVector(std::vector<VString>& ioExtensions) const {
    for (const VString& e : fExtensions) _AddTag(ioExtensions, e);
    for (const auto& entry : fParents)
        if (!entry.second->IsTemporary()) entry.second->GetAllExtensionsVector(ioExtensions);
}

bool VUTI::ConformsToIdentifier(const VString& identifier) const {
    if (identifier.IsEmpty()) return false;
    if (identifier.EqualToString(fIdentifier, false)) return true;
    for (const auto& entry : fParents)
        if (!entry.second->IsTemporary() && entry.second->ConformsToIdentifier(identifier)) return true;
    return false;
}

bool VUTI::IsParent(const VUTI* other) const {
    if (other == nullptr) return false;
    for (const auto& entry : fParents) {
        if (entry.second->IsTemporary()) continue;
        if (entry.second->fIdentifier.EqualToString(other->fIdentifier, false) || entry.second->IsParent(other))
            return true;
    }
    return false;
}

bool VUTI::IsChild(const VUTI* other) const {
    if (other == nullptr) return false;
    for (const auto& entry : fChildren) {
        if (entry.second->IsTemporary()) continue;
        if (entry.second->fIdentifier.EqualToString(other->fIdentifier, false) || entry.second->IsChild(other))
            return true;
    }
    return false;
}

bool VUTI::CouldBeAParent(const VUTI* other) const {
    if (other == nullptr) return false;
    for (const auto& entry : fParents)
        if (entry.second->fIdentifier.EqualToString(other->fIdentifier, false) || entry.second->IsParent(other))
            return true;
    return false;
}

bool VUTI::CouldBeAChild(const VUTI* other) const {
    if (other == nullptr) return false;
    for (const auto& entry : fChildren)
        if (entry.second->fIdentifier.EqualToString(other->fIdentifier, false) || entry.second->IsChild(other))
            return true;
    return false;
}

bool VUTI::IsChildOrChildOfAParent(const VUTI* other) const {
    if (IsChild(other)) return true;
    for (const auto& entry : fParents)
        if (!entry.second->IsTemporary() && entry.second->IsChildOrChildOfAParent(other)) return true;
    return false;
}

void VUTI::RemoveTemporaryUTI(const VString& identifier) {
    for (VUTIMap* map : {&fParents, &fChildren}) {
        auto it = map->find(identifier);
        if (it != map->end() && it->second->IsTemporary()) {
            VUTI* uti = it->second;
            map->erase(it);
            uti->Release();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Registry

VUTIManager* VUTIManager::GetUTIManager() {
    if (sManager == nullptr) sManager = new VUTIManager();
    return sManager;
}

bool VUTIManager::DeInit() {
    if (sManager != nullptr) {
        VUTIManager* manager = sManager;
        sManager = nullptr;
        manager->Release();
    }
    return true;
}

VUTIManager::VUTIManager() {
    fParser = new VXMLParser();
    VXMLParser::Init();
    fReader = new VUTIManagerXMLHandler(this);
}

VUTIManager::~VUTIManager() {
    fReader->Release();
    delete fParser;
    VXMLParser::DeInit();
    for (auto& entry : fTypes) entry.second->_Detach();
    for (auto& entry : fTypes) entry.second->Release();
    fTypes.clear();
}

bool VUTIManager::LoadXMLFile(const VFile* file) {
    if (file == nullptr || !file->Exists()) return false;
    AnalyzeXMLFile(file);
    ProcessExtractedUTIs();
    return true;
}

VError VUTIManager::AnalyzeXMLFile(const VFile* file) {
    if (file != nullptr) fParser->Parse(file, fReader, kXMLParseNeverValidate);
    return VE_OK;
}

bool VUTIManager::AddNewUTI(VUTI* uti) {
    if (uti == nullptr || uti->GetIdentifier().IsEmpty()) return false;
    if (fTypes.find(uti->GetIdentifier()) != fTypes.end()) return false;
    uti->Retain();
    fTypes.emplace(uti->GetIdentifier(), uti);
    return true;
}

VError VUTIManager::ProcessExtractedUTIs() {
    for (auto& a : fTypes) {
        VUTI* typeA = a.second;
        for (auto& b : fTypes) {
            VUTI* typeB = b.second;
            if (typeA == typeB || typeA->GetIdentifier().EqualToString(typeB->GetIdentifier(), false)) continue;
            VUTIMap parents = typeB->GetParentUTIsMap();
            for (auto& p : parents) {
                VUTI* placeholder = p.second;
                if (!placeholder->IsTemporary()) continue;
                if (!placeholder->GetIdentifier().EqualToString(typeA->GetIdentifier(), false)) continue;
                if (typeB->IsChildOrChildOfAParent(typeA)) continue;
                if (typeA->IsParent(placeholder)) continue;  // would make a cycle
                typeB->RemoveTemporaryUTI(typeA->GetIdentifier());
                typeA->AddChildUTI(typeB);
                typeB->AddParentUTI(typeA);
            }
        }
    }
    // Every type, those of earlier files too, goes to the file kinds when they exist.
    if (VFileKindManager* kinds = VFileKindManager::sManager) {
        for (auto& entry : fTypes) {
            VUTI* uti = entry.second;
            VString description = uti->GetDescription();
            VString localized;
            if (fLocalizationManager != nullptr &&
                fLocalizationManager->LocalizeStringWithDotStringsKey(description, localized))
                description = localized;
            std::vector<VString> parents;
            for (const auto& parent : uti->GetParentUTIsMap()) parents.push_back(parent.second->GetIdentifier());
            kinds->RegisterPrivateFileKind(uti->GetIdentifier(), uti->GetOSTypesVector(), description,
                                           uti->GetExtensionsVector(), parents);
        }
    }
    return VE_OK;
}

VUTI* VUTIManager::_FindForTag(VUTI* uti, const VString& tagClass, const VString& tag) {
    if (tagClass.EqualToString(VString(kUTTagClassFilenameExtension), false))
        return uti->GetHighestParentThatConformsToExtension(tag);
    if (tagClass.EqualToString(VString(kUTTagClassOSType), false)) return uti->GetHighestParentThatConformsToOSType(tag);
    if (tagClass.EqualToString(VString(kUTTagClassMIMEType), false))
        return uti->GetHighestParentThatConformsToMIMEType(tag);
    return nullptr;
}

std::vector<VUTI*>* VUTIManager::UTTypeCreateAllIdentifiersForTag(const VString& tagClass, const VString& tag,
                                                                  const VString&) {
    if (tagClass.IsEmpty() || tag.IsEmpty()) return nullptr;
    std::vector<VUTI*>* result = new std::vector<VUTI*>();
    for (auto& entry : fTypes) {
        if (!Found(_FindForTag(entry.second, tagClass, tag))) continue;
        entry.second->Retain();
        result->push_back(entry.second);
    }
    return result;
}

VUTI* VUTIManager::UTTypeCreatePreferredIdentifierForTag(const VString& tagClass, const VString& tag,
                                                         const VString& conformingTo) {
    if (tagClass.IsEmpty() || tag.IsEmpty()) return nullptr;
    std::vector<VUTI*> candidates;
    for (auto& entry : fTypes) {
        VUTI* found = _FindForTag(entry.second, tagClass, tag);
        if (found == nullptr) continue;
        bool keep = conformingTo.IsEmpty() || found->ConformsToIdentifier(conformingTo);
        for (VUTI* c : candidates)
            if (c == found) keep = false;
        if (keep)
            candidates.push_back(found);
        else
            found->Release();
    }
    if (candidates.empty()) return nullptr;
    bool anyPublic = false, anyPrivate = false;
    for (VUTI* c : candidates) (c->IsPublic() ? anyPublic : anyPrivate) = true;
    VUTI* chosen = nullptr;
    for (VUTI* c : candidates) {
        if (chosen == nullptr && (!(anyPublic && anyPrivate) || c->IsPublic()))
            chosen = c;
        else
            c->Release();
    }
    return chosen;
}

bool VUTIManager::UTTypeConformsTo(const VFile* file, const VString& identifier) {
    if (file == nullptr || !file->Exists() || identifier.IsEmpty()) return false;
    VString extension;
    file->GetExtension(extension);
    VUTI* byExtension = extension.IsEmpty()
                            ? nullptr
                            : UTTypeCreatePreferredIdentifierForTag(VString(kUTTagClassFilenameExtension), extension,
                                                                    VString());
    OsType kind = 0;
    VUTI* chosen = byExtension;
    VUTI* byOSType = nullptr;
    if (file->MAC_GetKind(&kind) == VE_OK && kind != 0) {
        char text[5] = {char(kind >> 24), char(kind >> 16), char(kind >> 8), char(kind), 0};
        byOSType = UTTypeCreatePreferredIdentifierForTag(VString(kUTTagClassOSType), VString(text), VString());
        if (byExtension == nullptr)
            chosen = byOSType;
        else if (byOSType != nullptr &&
                 !byExtension->GetIdentifier().EqualToString(byOSType->GetIdentifier(), false) &&
                 byOSType->IsParent(byExtension))
            chosen = byOSType;
    }
    bool result = chosen != nullptr && chosen->ConformsToIdentifier(identifier);
    if (byExtension != nullptr) byExtension->Release();
    if (byOSType != nullptr) byOSType->Release();
    return result;
}

}  // namespace nuxo
