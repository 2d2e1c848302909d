// The readers of XLIFF 1.x localization files: a root reader per manager, and one reader per group,
// unit and alternative translation. Units and groups end on the element that opened them (depth
// is counted), so inline markup inside a target neither ends a unit nor loses its text.
#pragma once

#include <vector>

#include "nuxo/VXMLParser.h"

namespace nuxo {

class VLocalizationManager;
class VValueBag;

// The platform word of "qz:includeIf" and "qz:excludeIf" lists that stands for this system.
extern const char* const kLocalizationPlatformWord;

class VLocalizationXMLHandler : public VObject, public IXMLHandler {
public:
    explicit VLocalizationXMLHandler(VLocalizationManager* manager) : fManager(manager) {}

    IXMLHandler* StartElement(const VString& elementName) override;
    void SetAttribute(const VString& name, const VString& value) override;
    void SetText(const VString&) override {}

    void SetAvoidLanguageChecking(bool avoid) { fAvoidLanguageChecking = avoid; }
    // Before each document: no language match yet, replacing on.
    void ResetLanguageFlags() {
        fLanguageMatch = false;
        fReplace = true;
    }

private:
    VLocalizationManager* fManager;  // owns this reader
    bool fLanguageMatch = false;
    bool fReplace = true;
    VString fCurrentElement;
    bool fAvoidLanguageChecking = false;
};

class VLocalizationGroupHandler : public VObject, public IXMLHandler {
public:
    VLocalizationGroupHandler(bool replace, VLocalizationManager* manager);
    ~VLocalizationGroupHandler() override;

    IXMLHandler* StartElement(const VString& elementName) override;
    void EndElement(const VString& elementName) override;
    void SetAttribute(const VString& name, const VString& value) override;
    void SetText(const VString&) override {}

private:
    VLocalizationManager* fManager;
    bool fReplace;
    std::vector<int32_t> fGroupIDs;      // one per open group level: a nested group's ID ends with it
    std::vector<VString> fResnames;      // one per open group level
    VValueBag* fGroupBag = nullptr;
    VString fRestype;
};

class VLocalizationTransUnitHandler : public VObject, public IXMLHandler {
public:
    VLocalizationTransUnitHandler(int32_t groupID, const std::vector<VString>& resnames, VValueBag* groupBag,
                                  bool replace, VLocalizationManager* manager);
    VLocalizationTransUnitHandler(bool replace, VLocalizationManager* manager);
    ~VLocalizationTransUnitHandler() override;

    IXMLHandler* StartElement(const VString& elementName) override;
    void EndElement(const VString& elementName) override;
    void SetAttribute(const VString& name, const VString& value) override;
    void SetText(const VString& text) override;

    static void CheckPlatformTag(const VString& value, bool include, bool* ioExcluded);

private:
    VLocalizationManager* fManager;
    VString fCurrentChild;
    int32_t fGroupID = 0;
    VValueBag* fGroupBag = nullptr;
    VValueBag* fUnitBag = nullptr;
    uint32_t fUnitID = 0;
    VString fResname;
    VString fSource{true};
    VString fTarget{true};
    bool fStored = false;
    bool fReplace;
    bool fExcluded = false;
    int32_t fDepth = 0;  // elements open below the unit: source or target, then inline markup
    std::vector<VString> fResnames;
};

// An alternative translation lives only in the enclosing unit's bag.
class VLocalizationAltTransHandler : public VObject, public IXMLHandler {
public:
    VLocalizationAltTransHandler(const std::vector<VString>& resnames, VValueBag* parentBag);
    ~VLocalizationAltTransHandler() override;

    IXMLHandler* StartElement(const VString& elementName) override;
    void EndElement(const VString& elementName) override;
    void SetAttribute(const VString& name, const VString& value) override;
    void SetText(const VString& text) override;

private:
    VString fCurrentChild;
    VValueBag* fParentBag = nullptr;
    VValueBag* fUnitBag = nullptr;
    uint32_t fUnitID = 0;
    VString fResname;
    VString fSource{true};
    VString fTarget{true};
    bool fExcluded = false;
    int32_t fDepth = 0;
    std::vector<VString> fResnames;
};

}  // namespace nuxo
