// File kinds: a type of document named by a uniform type identifier ("public.jpeg"), with its
// description, extensions, classic four-character types and the identifiers it conforms to, and
// the process-wide registry of kinds: private ones the program declares, and public ones built on
// demand from the system's declarations. Kinds never change once built and are shared by count.
// Identifiers and extensions match ignoring case and accents; four-character types exactly.
#pragma once

#include <map>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "nuxo/VSyncObject.h"

namespace nuxo {

class VFileKind : public VObject, public IRefCountable {
public:
    static VFileKind* Create(const VString& identifier, const std::vector<VString>& osKinds,
                             const VString& description, const std::vector<VString>& extensions,
                             const std::vector<VString>& parentIDs, bool isPublic);

    const VString& GetIdentifier() const { return fIdentifier; }
    const VString& GetDescription() const { return fDescription; }
    const std::vector<VString>& GetOsKinds() const { return fOsKinds; }
    const std::vector<VString>& GetExtensions() const { return fExtensions; }
    bool IsPublic() const { return fPublic; }

    bool MatchExtension(const VString& extension) const;
    bool MatchOsKind(const VString& osKind) const;
    // The first of the list, or empty; whether the list has one.
    bool GetPreferredExtension(VString& outExtension) const;
    bool GetPreferredOsKind(VString& outOsKind) const;
    bool GetParentIDs(std::vector<VString>& outParentIDs) const;

    // Whether this kind is the other or conforms to it through its parents.
    bool ConformsTo(const VFileKind& other) const;
    bool ConformsTo(const VString& identifier) const;

private:
    VFileKind(const VString& identifier, const std::vector<VString>& osKinds, const VString& description,
              const std::vector<VString>& extensions, const std::vector<VString>& parentIDs, bool isPublic);

    VString fDescription;
    VString fIdentifier;
    std::vector<VString> fOsKinds;
    std::vector<VString> fExtensions;
    std::vector<VString> fParentIDs;
    bool fPublic;
};

class VFileKindManager : public VObject, public IRefCountable {
public:
    // The texts of the generic entries of file dialogs.
    enum : int32_t { kAllKinds = 0, kAllReadableKinds = 1 };

    static bool Init();
    static void DeInit();
    static VFileKindManager* sManager;

    VFileKindManager();
    ~VFileKindManager() override;

    // The registered kind, else a public kind built from the system's declaration (registered);
    // null when the identifier is declared nowhere. Retained for the caller.
    VFileKind* RetainFileKind(const VString& identifier);
    // Registers a kind of the program's own, replacing whatever was registered for the identifier.
    void RegisterPrivateFileKind(const VString& identifier, const std::vector<VString>& osKinds,
                                 const VString& description, const std::vector<VString>& extensions,
                                 const std::vector<VString>& parentIDs);
    void RegisterPrivateFileKind(const VString& identifier, const VString& description,
                                 const std::vector<VString>& extensions, const std::vector<VString>& parentIDs);
    // The first registered kind (in identifier order) with the extension, else the system's kind
    // for it (registered unless its identifier already is). Retained; null when none.
    VFileKind* RetainFirstFileKindMatchingWithExtension(const VString& extension);
    // The first registered kind with the four-character type, else the system's (not registered).
    VFileKind* RetainFirstFileKindMatchingWithOsKind(const VString& osKind);

    // Keys 0 and 1 only; an empty text keeps the one there.
    void RegisterLocalizedString(int32_t key, const VString& text);
    // Keys 0 and 1 only; other keys leave the text unchanged.
    void GetLocalizedString(int32_t key, VString& outText) const;

private:
    struct IdentifierOrder {
        bool operator()(const VString& a, const VString& b) const;
    };

    void _Register(VFileKind* kind);

    mutable VCriticalSection fLock;
    std::map<VString, VFileKind*, IdentifierOrder> fKinds;  // retained; an entry may hold none
    VString fAllKinds;
    VString fAllReadableKinds;
};

}  // namespace nuxo
