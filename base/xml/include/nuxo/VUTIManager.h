// The registry of uniform type identifiers: named document types with their extensions, OS types
// and MIME types, and the types they conform to, read from property-list declarations. A type
// named in a conformance list before it is declared is a temporary placeholder until the next
// ProcessExtractedUTIs links the declared type in its place.
#pragma once

#include <map>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {

class VFile;
class VUTI;
class VUTIManagerXMLHandler;
class VXMLParser;

// The tag classes of declarations and queries.
extern const char* const kUTTagClassFilenameExtension;  // "public.filename-extension"
extern const char* const kUTTagClassOSType;             // "com.apple.ostype"
extern const char* const kUTTagClassMIMEType;           // "public.mime-type"

using VUTIMap = std::map<VString, VUTI*, CompareTwoVStringsLoosely>;

class VUTI : public VObject, public IRefCountable {
public:
    VUTI() = default;
    ~VUTI() override;
    VUTI(const VUTI&) = delete;
    VUTI& operator=(const VUTI&) = delete;

    VString GetIdentifier() const { return fIdentifier; }
    void SetIdentifier(const VString& identifier) { fIdentifier = identifier; }
    VString GetDescription() const { return fDescription; }
    void SetDescription(const VString& description) { fDescription = description; }
    VString GetReference() const { return fReference; }
    void SetReference(const VString& reference) { fReference = reference; }
    VFilePath GetImagePath() const { return fImagePath; }
    void SetImagePath(const VFilePath& path) { fImagePath = path; }

    std::vector<VString> GetExtensionsVector() const { return fExtensions; }
    std::vector<VString> GetOSTypesVector() const { return fOSTypes; }
    std::vector<VString> GetMIMETypesVector() const { return fMIMETypes; }
    void SetExtensionsVector(const std::vector<VString>& v) { fExtensions = v; }
    void SetOSTypesVector(const std::vector<VString>& v) { fOSTypes = v; }
    void SetMIMETypesVector(const std::vector<VString>& v) { fMIMETypes = v; }
    // Appended unless an equal one (accents and case aside) is there.
    void AddExtension(const VString& tag) { _AddTag(fExtensions, tag); }
    void AddOSType(const VString& tag) { _AddTag(fOSTypes, tag); }
    void AddMIMEType(const VString& tag) { _AddTag(fMIMETypes, tag); }

    bool ConformsToExtension(const VString& tag) const;
    bool ConformsToOSType(const VString& tag) const;
    bool ConformsToMIMEType(const VString& tag) const;
    // The nearest type of the conformance chain that declares the tag itself, retained, or null.
    VUTI* GetHighestParentThatConformsToExtension(const VString& tag);
    VUTI* GetHighestParentThatConformsToOSType(const VString& tag);
    VUTI* GetHighestParentThatConformsToMIMEType(const VString& tag);
    void GetAllExtensionsVector(std::vector<VString>& ioExtensions) const;
    bool ConformsToIdentifier(const VString& identifier) const;

    // Copies whose pointers carry no reference.
    VUTIMap GetParentUTIsMap() const { return fParents; }
    VUTIMap GetChildrenUTIsMap() const { return fChildren; }
    void SetParentUTIsMap(const VUTIMap& map) { _SetMap(fParents, map); }
    void SetChildrenUTIsMap(const VUTIMap& map) { _SetMap(fChildren, map); }
    void AddParentUTI(VUTI* uti) { _AddToMap(fParents, uti); }
    void AddChildUTI(VUTI* uti) { _AddToMap(fChildren, uti); }

    bool IsParent(const VUTI* other) const;
    bool IsChild(const VUTI* other) const;
    bool CouldBeAParent(const VUTI* other) const;
    bool CouldBeAChild(const VUTI* other) const;
    bool IsChildOrChildOfAParent(const VUTI* other) const;
    void RemoveTemporaryUTI(const VString& identifier);

    bool IsPublic() const { return fIdentifier.BeginsWith(VString("public"), false); }
    bool IsTemporary() const { return fTemporary; }
    void SetTemporary(bool temporary) { fTemporary = temporary; }
    bool IsDynamic() const { return fDynamic; }
    void SetDynamic(bool dynamic) { fDynamic = dynamic; }
    // Drops every parent and child, breaking the reference cycles between them.
    void _Detach();

private:
    enum class ETagKind { kExtension, kOSType, kMIMEType };
    const std::vector<VString>& _Tags(ETagKind kind) const;
    VUTI* _FindTag(ETagKind kind, const VString& tag);
    static void _AddTag(std::vector<VString>& tags, const VString& tag);
    static void _SetMap(VUTIMap& map, const VUTIMap& other);
    static void _AddToMap(VUTIMap& map, VUTI* uti);

    bool fTemporary = false;
    VString fIdentifier;
    VString fDescription;
    VString fReference;
    VFilePath fImagePath;
    bool fDynamic = false;
    std::vector<VString> fOSTypes;
    std::vector<VString> fExtensions;
    std::vector<VString> fMIMETypes;
    VUTIMap fParents;
    VUTIMap fChildren;
};

class VUTIManager : public VObject, public IRefCountable {
public:
    // The process's registry, made on the first call.
    static VUTIManager* GetUTIManager();
    static bool Init() { return true; }
    static bool DeInit();
    static void Delete() { DeInit(); }

    VUTIManager();
    ~VUTIManager() override;
    VUTIManager(const VUTIManager&) = delete;
    VUTIManager& operator=(const VUTIManager&) = delete;

    void SetLocalizationManager(VLocalizationManager* manager) { fLocalizationManager = manager; }
    // Reads the declarations of a file and links them; false only for a missing file.
    bool LoadXMLFile(const VFile* file);
    VError AnalyzeXMLFile(const VFile* file);
    VError ProcessExtractedUTIs();
    // The first type of an identifier stays.
    bool AddNewUTI(VUTI* uti);
    int32_t GetUTIsCount() const { return int32_t(fTypes.size()); }

    static bool UTTypeEqual(const VString& a, const VString& b) { return a.EqualToString(b, false); }
    // Every type that declares the tag, retained, in a vector the caller owns; null without class or tag.
    std::vector<VUTI*>* UTTypeCreateAllIdentifiersForTag(const VString& tagClass, const VString& tag,
                                                         const VString& conformingTo);
    VUTI* UTTypeCreatePreferredIdentifierForTag(const VString& tagClass, const VString& tag,
                                                const VString& conformingTo);
    bool UTTypeConformsTo(const VFile* file, const VString& identifier);

private:
    static VUTI* _FindForTag(VUTI* uti, const VString& tagClass, const VString& tag);

    VUTIMap fTypes;
    VXMLParser* fParser = nullptr;
    VUTIManagerXMLHandler* fReader = nullptr;
    VLocalizationManager* fLocalizationManager = nullptr;
    static VUTIManager* sManager;
};

}  // namespace nuxo
