// The XLIFF readers that fill a localization manager. A unit's text is its target, else its source;
// where it is stored follows from the unit's ID, its resname and the resnames of its groups.
// Element names are compared exactly; anything not read here is skipped with its subtree.
#include "nuxo/VLocalizationXMLHandler.h"

#include "nuxo/VIntlMgr.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VValueBag.h"

namespace nuxo {

const char* const kLocalizationPlatformWord = "mac";

namespace {

bool Is(const VString& name, const char* ascii) { return name.EqualToStringRaw(VString(ascii)); }

// The separator between the parts of an object URL.
const char* const kObjectURLSeparator = "#}[{@";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Root reader

IXMLHandler* VLocalizationXMLHandler::StartElement(const VString& elementName) {
    if (Is(elementName, "file"))
        fCurrentElement = elementName;
    else
        fCurrentElement.Clear();
    bool read = fLanguageMatch || fAvoidLanguageChecking;
    if (read && Is(elementName, "group")) return new VLocalizationGroupHandler(fReplace, fManager);
    if (read && Is(elementName, "trans-unit")) return new VLocalizationTransUnitHandler(fReplace, fManager);
    Retain();
    return this;
}

void VLocalizationXMLHandler::SetAttribute(const VString& name, const VString& value) {
    if (!Is(fCurrentElement, "file") || !Is(name, "target-language")) return;
    VString managerCode;
    if (!VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(fManager->GetLocalizationLanguage(), managerCode, u'-'))
        return;
    VString fileCode(value);
    managerCode.ToLowerCase();
    fileCode.ToLowerCase();
    switch (VIntlMgr::Compare2RFC3066LanguageCodes(managerCode, fileCode)) {
        case 4:
            fLanguageMatch = true;
            fReplace = true;
            break;
        case 1:
        case 2:
        case 3:
            fLanguageMatch = true;
            fReplace = false;
            break;
        default:
            fLanguageMatch = false;
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Group reader

VLocalizationGroupHandler::VLocalizationGroupHandler(bool replace, VLocalizationManager* manager)
    : fManager(manager), fReplace(replace), fGroupIDs(1, 0), fResnames(1) {}

VLocalizationGroupHandler::~VLocalizationGroupHandler() {
    if (fGroupBag != nullptr) fGroupBag->Release();
}

IXMLHandler* VLocalizationGroupHandler::StartElement(const VString& elementName) {
    if (Is(elementName, "trans-unit")) {
        VValueBag* bag = fRestype.IsEmpty() ? nullptr : fGroupBag;
        return new VLocalizationTransUnitHandler(fGroupIDs.back(), fResnames, bag, fReplace, fManager);
    }
    if (Is(elementName, "group")) {
        // A nested group lives under its parent's ID until it names its own.
        fGroupIDs.push_back(fGroupIDs.back());
        fResnames.emplace_back();
        Retain();
        return this;
    }
    return nullptr;
}

void VLocalizationGroupHandler::SetAttribute(const VString& name, const VString& value) {
    if (fGroupBag == nullptr) fGroupBag = new VValueBag();
    if (Is(name, "id")) {
        int32_t id = value.GetLong();
        if (id != 0) fGroupIDs.back() = id;
    } else if (Is(name, "resname")) {
        if (!value.IsEmpty()) fResnames.back() = value;
    } else if (Is(name, "restype")) {
        fRestype = value;
    }
    fGroupBag->SetAttribute(name, value);
}

void VLocalizationGroupHandler::EndElement(const VString&) {
    if (fGroupBag != nullptr) {
        if (!fRestype.IsEmpty()) {
            if (!fResnames.back().IsEmpty()) fGroupBag->SetAttribute("resname", fResnames.back());
            fManager->_InsertGroupBag(fResnames.back(), fRestype, fGroupBag);
        }
        fGroupBag->Release();
        fGroupBag = nullptr;
    }
    fRestype.Clear();
    if (fResnames.size() > 1) fResnames.pop_back();
    if (fGroupIDs.size() > 1) fGroupIDs.pop_back();
}

// ---------------------------------------------------------------------------------------------
// Unit reader

VLocalizationTransUnitHandler::VLocalizationTransUnitHandler(int32_t groupID, const std::vector<VString>& resnames,
                                                             VValueBag* groupBag, bool replace,
                                                             VLocalizationManager* manager)
    : fManager(manager), fGroupID(groupID), fGroupBag(groupBag), fReplace(replace), fResnames(resnames) {
    if (fGroupBag != nullptr) {
        fGroupBag->Retain();
        fUnitBag = new VValueBag();
    }
}

VLocalizationTransUnitHandler::VLocalizationTransUnitHandler(bool replace, VLocalizationManager* manager)
    : fManager(manager), fReplace(replace) {}

VLocalizationTransUnitHandler::~VLocalizationTransUnitHandler() {
    if (fUnitBag != nullptr) fUnitBag->Release();
    if (fGroupBag != nullptr) fGroupBag->Release();
}

IXMLHandler* VLocalizationTransUnitHandler::StartElement(const VString& elementName) {
    if (fDepth > 0) {
        // Inline markup inside a source or target: its text belongs to the enclosing one.
        ++fDepth;
        Retain();
        return this;
    }
    fCurrentChild = elementName;
    if (Is(elementName, "source") || Is(elementName, "target")) {
        fDepth = 1;
        Retain();
        return this;
    }
    if (Is(elementName, "alt-trans")) return new VLocalizationAltTransHandler(fResnames, fUnitBag);
    return nullptr;
}

void VLocalizationTransUnitHandler::SetAttribute(const VString& name, const VString& value) {
    if (fDepth > 1) return;  // attributes of inline markup are not the unit's
    if (fUnitBag != nullptr) fUnitBag->SetAttribute(name, value);
    if (Is(name, "id")) {
        int32_t id = value.GetLong();
        if (id > 0) fUnitID = uint32_t(id);
    } else if (Is(name, "resname")) {
        fResname = value;
    } else if (Is(name, "qz:excludeIf")) {
        CheckPlatformTag(value, false, &fExcluded);
    } else if (Is(name, "qz:includeIf")) {
        CheckPlatformTag(value, true, &fExcluded);
    }
}

void VLocalizationTransUnitHandler::SetText(const VString& text) {
    if (fDepth == 0) return;
    if (Is(fCurrentChild, "source"))
        fSource.AppendString(text);
    else if (Is(fCurrentChild, "target"))
        fTarget.AppendString(text);
}

void VLocalizationTransUnitHandler::CheckPlatformTag(const VString& value, bool include, bool* ioExcluded) {
    std::vector<VString> pieces;
    value.GetSubStrings(u' ', pieces, false, true);
    bool ours = false;
    bool known = false;
    VString platform(kLocalizationPlatformWord);
    for (const VString& piece : pieces) {
        if (piece.EqualToString(platform, false)) {
            ours = known = true;
        } else if (piece.EqualToString(VString("win"), false) || piece.EqualToString(VString("linux"), false) ||
                   piece.EqualToString(VString("mac"), false)) {
            known = true;
        }
    }
    if (!known) return;
    if ((include && !ours) || (!include && ours)) *ioExcluded = true;
}

namespace {

// The text of a unit: its target when it had character data, else its source, else empty.
VString UnitText(const VString& source, const VString& target) {
    if (!target.IsNull()) return target;
    if (!source.IsNull()) return source;
    return VString();
}

void AddUnitToBag(VValueBag* unitBag, VValueBag* parentBag, const VString& text, const char* elementName) {
    if (unitBag == nullptr) return;
    unitBag->SetAttribute("target", text);
    if (parentBag != nullptr) parentBag->AddElement(elementName, unitBag);
}

}  // namespace

void VLocalizationTransUnitHandler::EndElement(const VString&) {
    if (fDepth > 0) {
        if (--fDepth == 0) fCurrentChild.Clear();
        return;
    }
    fCurrentChild.Clear();
    if (fExcluded) return;
    VString text = UnitText(fSource, fTarget);
    AddUnitToBag(fUnitBag, fGroupBag, text, "trans-unit");
    if (fStored || fManager == nullptr) return;
    if (fUnitID != 0 && fGroupID != 0)
        fStored = fManager->_InsertSTRSharpCodeAndString(STRSharpCodes(fGroupID, fUnitID), text, fReplace);
    if (text.IsEmpty()) return;

    if (fResnames.size() >= 2 && !fResname.IsEmpty()) {
        const VString& inner = fResnames[fResnames.size() - 1];
        const VString& outer = fResnames[fResnames.size() - 2];
        if (!inner.IsEmpty() && !outer.IsEmpty() && outer.GetUniChar(1) == u'[' && outer.GetUniChar(outer.GetLength()) == u']') {
            VString url(outer);
            url.AppendString(VString(kObjectURLSeparator)).AppendString(inner);
            url.AppendString(VString(kObjectURLSeparator)).AppendString(fResname);
            if (fManager->_InsertObjectURLAndString(url, text, fReplace)) fStored = true;
            return;
        }
    }
    if (!fResname.IsEmpty() && fManager->_InsertObjectURLAndString(fResname, text, fReplace)) fStored = true;
    for (auto it = fResnames.rbegin(); it != fResnames.rend(); ++it)
        if (fManager->_InsertIDAndStringInAGroup(fUnitID, text, *it, fReplace)) fStored = true;
}

// ---------------------------------------------------------------------------------------------
// Alternative reader

VLocalizationAltTransHandler::VLocalizationAltTransHandler(const std::vector<VString>& resnames, VValueBag* parentBag)
    : fParentBag(parentBag), fResnames(resnames) {
    if (fParentBag != nullptr) {
        fParentBag->Retain();
        fUnitBag = new VValueBag();
    }
}

VLocalizationAltTransHandler::~VLocalizationAltTransHandler() {
    if (fUnitBag != nullptr) fUnitBag->Release();
    if (fParentBag != nullptr) fParentBag->Release();
}

IXMLHandler* VLocalizationAltTransHandler::StartElement(const VString& elementName) {
    if (fDepth > 0) {
        ++fDepth;
        Retain();
        return this;
    }
    fCurrentChild = elementName;
    if (Is(elementName, "source") || Is(elementName, "target")) {
        fDepth = 1;
        Retain();
        return this;
    }
    return nullptr;
}

void VLocalizationAltTransHandler::SetAttribute(const VString& name, const VString& value) {
    if (fDepth > 1) return;
    if (fUnitBag != nullptr) fUnitBag->SetAttribute(name, value);
    if (Is(name, "id")) {
        int32_t id = value.GetLong();
        if (id > 0) fUnitID = uint32_t(id);
    } else if (Is(name, "resname")) {
        fResname = value;
    } else if (Is(name, "qz:excludeIf")) {
        VLocalizationTransUnitHandler::CheckPlatformTag(value, false, &fExcluded);
    } else if (Is(name, "qz:includeIf")) {
        VLocalizationTransUnitHandler::CheckPlatformTag(value, true, &fExcluded);
    }
}

void VLocalizationAltTransHandler::SetText(const VString& text) {
    if (fDepth == 0) return;
    if (Is(fCurrentChild, "source"))
        fSource.AppendString(text);
    else if (Is(fCurrentChild, "target"))
        fTarget.AppendString(text);
}

void VLocalizationAltTransHandler::EndElement(const VString&) {
    if (fDepth > 0) {
        if (--fDepth == 0) fCurrentChild.Clear();
        return;
    }
    fCurrentChild.Clear();
    if (fExcluded) return;
    AddUnitToBag(fUnitBag, fParentBag, UnitText(fSource, fTarget), "alt-trans");
}

}  // namespace nuxo
