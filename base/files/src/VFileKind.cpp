// File kinds and their registry. The registry is guarded by one recursive lock, so that lookups
// that build and insert public kinds may run from several tasks.
#include "nuxo/VFileKind.h"

#include "nuxo/XMacFile.h"

namespace nuxo {

VFileKindManager* VFileKindManager::sManager = nullptr;

// ---- Kinds ----

VFileKind::VFileKind(const VString& identifier, const std::vector<VString>& osKinds, const VString& description,
                     const std::vector<VString>& extensions, const std::vector<VString>& parentIDs, bool isPublic)
    : fDescription(description), fIdentifier(identifier), fOsKinds(osKinds), fExtensions(extensions),
      fParentIDs(parentIDs), fPublic(isPublic) {}

VFileKind* VFileKind::Create(const VString& identifier, const std::vector<VString>& osKinds,
                             const VString& description, const std::vector<VString>& extensions,
                             const std::vector<VString>& parentIDs, bool isPublic) {
    return new VFileKind(identifier, osKinds, description, extensions, parentIDs, isPublic);
}

bool VFileKind::MatchExtension(const VString& extension) const {
    for (const VString& e : fExtensions) {
        if (e.EqualToString(extension, false)) return true;
    }
    return false;
}

bool VFileKind::MatchOsKind(const VString& osKind) const {
    for (const VString& k : fOsKinds) {
        if (k.EqualToStringRaw(osKind)) return true;
    }
    return false;
}

bool VFileKind::GetPreferredExtension(VString& outExtension) const {
    if (fExtensions.empty()) {
        outExtension.Clear();
        return false;
    }
    outExtension = fExtensions.front();
    return true;
}

bool VFileKind::GetPreferredOsKind(VString& outOsKind) const {
    if (fOsKinds.empty()) {
        outOsKind.Clear();
        return false;
    }
    outOsKind = fOsKinds.front();
    return true;
}

bool VFileKind::GetParentIDs(std::vector<VString>& outParentIDs) const {
    outParentIDs = fParentIDs;
    return !fParentIDs.empty();
}

bool VFileKind::ConformsTo(const VFileKind& other) const { return XMacFile::IsFileKindConformsTo(*this, other); }

bool VFileKind::ConformsTo(const VString& identifier) const {
    VFileKind* other = VFileKindManager::sManager != nullptr ? VFileKindManager::sManager->RetainFileKind(identifier)
                                                   : XMacFile::CreatePublicFileKind(identifier);
    if (other == nullptr) return false;
    bool conforms = ConformsTo(*other);
    other->Release();
    return conforms;
}

// ---- Registry ----

bool VFileKindManager::IdentifierOrder::operator()(const VString& a, const VString& b) const {
    return a.CompareToString(b, false) < 0;
}

bool VFileKindManager::Init() {
    if (sManager == nullptr) sManager = new VFileKindManager();
    return true;
}

void VFileKindManager::DeInit() {
    VFileKindManager* manager = sManager;
    sManager = nullptr;
    if (manager != nullptr) manager->Release();
}

VFileKindManager::VFileKindManager() : fAllKinds("All"), fAllReadableKinds("All readable documents") {}

VFileKindManager::~VFileKindManager() {
    for (auto& entry : fKinds) {
        if (entry.second != nullptr) entry.second->Release();
    }
}

void VFileKindManager::_Register(VFileKind* kind) {
    kind->Retain();
    auto found = fKinds.find(kind->GetIdentifier());
    if (found != fKinds.end()) {
        if (found->second != nullptr) found->second->Release();
        found->second = kind;
    } else {
        fKinds.emplace(kind->GetIdentifier(), kind);
    }
}

VFileKind* VFileKindManager::RetainFileKind(const VString& identifier) {
    StLocker<VCriticalSection> lock(fLock);
    auto found = fKinds.find(identifier);
    if (found != fKinds.end()) {
        if (found->second != nullptr) found->second->Retain();
        return found->second;
    }
    VFileKind* kind = XMacFile::CreatePublicFileKind(identifier);
    if (kind != nullptr) _Register(kind);
    return kind;
}

void VFileKindManager::RegisterPrivateFileKind(const VString& identifier, const std::vector<VString>& osKinds,
                                               const VString& description, const std::vector<VString>& extensions,
                                               const std::vector<VString>& parentIDs) {
    VFileKind* kind = VFileKind::Create(identifier, osKinds, description, extensions, parentIDs, false);
    {
        StLocker<VCriticalSection> lock(fLock);
        _Register(kind);
    }
    kind->Release();
}

void VFileKindManager::RegisterPrivateFileKind(const VString& identifier, const VString& description,
                                               const std::vector<VString>& extensions,
                                               const std::vector<VString>& parentIDs) {
    RegisterPrivateFileKind(identifier, std::vector<VString>(), description, extensions, parentIDs);
}

VFileKind* VFileKindManager::RetainFirstFileKindMatchingWithExtension(const VString& extension) {
    StLocker<VCriticalSection> lock(fLock);
    for (const auto& entry : fKinds) {
        if (entry.second != nullptr && entry.second->MatchExtension(extension)) {
            entry.second->Retain();
            return entry.second;
        }
    }
    VFileKind* kind = XMacFile::CreatePublicFileKindFromExtension(extension);
    // A kind registered under that identifier without the extension stays as it is.
    if (kind != nullptr && fKinds.find(kind->GetIdentifier()) == fKinds.end()) _Register(kind);
    return kind;
}

VFileKind* VFileKindManager::RetainFirstFileKindMatchingWithOsKind(const VString& osKind) {
    {
        StLocker<VCriticalSection> lock(fLock);
        for (const auto& entry : fKinds) {
            if (entry.second != nullptr && entry.second->MatchOsKind(osKind)) {
                entry.second->Retain();
                return entry.second;
            }
        }
    }
    return XMacFile::CreatePublicFileKindFromOsKind(osKind);
}

void VFileKindManager::RegisterLocalizedString(int32_t key, const VString& text) {
    if (text.IsEmpty()) return;
    StLocker<VCriticalSection> lock(fLock);
    if (key == kAllKinds) {
        fAllKinds = text;
    } else if (key == kAllReadableKinds) {
        fAllReadableKinds = text;
    }
}

void VFileKindManager::GetLocalizedString(int32_t key, VString& outText) const {
    StLocker<VCriticalSection> lock(fLock);
    if (key == kAllKinds) {
        outText = fAllKinds;
    } else if (key == kAllReadableKinds) {
        outText = fAllReadableKinds;
    }
}

}  // namespace nuxo
