// The declaration readers: a plist "key" names what its following value element means; the
// readers remember the last key's text and decide from it how to read the next element.
#include "nuxo/VUTIManagerXMLHandler.h"

#include "nuxo/VUTIManager.h"

namespace nuxo {

namespace {

bool Is(const VString& text, const char* ascii) { return text.EqualToString(VString(ascii), false); }

bool IsTagClass(const VString& key) {
    return Is(key, kUTTagClassFilenameExtension) || Is(key, kUTTagClassOSType) || Is(key, kUTTagClassMIMEType);
}

void AddTag(VUTI* uti, const VString& tagClass, const VString& tag) {
    if (tag.IsEmpty()) return;
    if (Is(tagClass, kUTTagClassFilenameExtension))
        uti->AddExtension(tag);
    else if (Is(tagClass, kUTTagClassOSType))
        uti->AddOSType(tag);
    else if (Is(tagClass, kUTTagClassMIMEType))
        uti->AddMIMEType(tag);
}

}  // namespace

// ---- document

IXMLHandler* VUTIManagerXMLHandler::StartElement(const VString& elementName) {
    if ((Is(fKey, "UTExportedTypeDeclarations") || Is(fKey, "UTImportedTypeDeclarations")) && Is(elementName, "array")) {
        fKey.Clear();
        return new VUTIManagerArrayHandler(fManager);
    }
    fInKey = Is(elementName, "key");
    fElement = elementName;
    fKey.Clear();
    Retain();
    return this;
}

void VUTIManagerXMLHandler::EndElement(const VString&) { fInKey = false; }

void VUTIManagerXMLHandler::SetText(const VString& text) {
    if (!text.IsEmpty() && fInKey && Is(fElement, "key")) fKey.AppendString(text);
}

// ---- declarations array

IXMLHandler* VUTIManagerArrayHandler::StartElement(const VString& elementName) {
    return Is(elementName, "dict") ? new VUTIManagerUTIHandler(fManager) : nullptr;
}

// ---- one declaration

VUTIManagerUTIHandler::VUTIManagerUTIHandler(VUTIManager* manager) : fManager(manager), fUTI(new VUTI()) {}

VUTIManagerUTIHandler::~VUTIManagerUTIHandler() { fUTI->Release(); }

IXMLHandler* VUTIManagerUTIHandler::StartElement(const VString& elementName) {
    fElement = elementName;
    fOpen.push_back(elementName);
    fInText = Is(elementName, "key") || Is(elementName, "string");
    IXMLHandler* result = this;
    if (fKey.IsEmpty()) {
        fValueKey.Clear();
    } else if (Is(elementName, "string") && (Is(fKey, "UTTypeIdentifier") || Is(fKey, "UTTypeDescription"))) {
        fValueKey = fKey;
    } else if (Is(elementName, "array") && Is(fKey, "UTTypeConformsTo")) {
        fOpen.pop_back();
        result = new VUTIManagerUTIKeyArrayStringHandler(fManager, fUTI, fKey);
    } else if (Is(elementName, "dict") && Is(fKey, "UTTypeTagSpecification")) {
        fOpen.pop_back();
        result = new VUTIManagerUTIKeyUTISpecificationHandler(fUTI);
    } else {
        fValueKey.Clear();
    }
    fKey.Clear();
    if (result == this) Retain();
    return result;
}

void VUTIManagerUTIHandler::SetText(const VString& text) {
    if (text.IsEmpty() || !fInText) return;
    if (Is(fElement, "key")) {
        fKey.AppendString(text);
    } else if (Is(fElement, "string")) {
        if (Is(fValueKey, "UTTypeIdentifier"))
            fUTI->SetIdentifier(fUTI->GetIdentifier() + text);
        else if (Is(fValueKey, "UTTypeDescription"))
            fUTI->SetDescription(fUTI->GetDescription() + text);
    }
}

void VUTIManagerUTIHandler::EndElement(const VString&) {
    if (fOpen.empty())
        fManager->AddNewUTI(fUTI);  // the declaration's own dict has ended
    else
        fOpen.pop_back();
    fInText = false;
}

// ---- tag dictionary

VUTIManagerUTIKeyUTISpecificationHandler::VUTIManagerUTIKeyUTISpecificationHandler(VUTI* uti) : fUTI(uti) {
    fUTI->Retain();
}

VUTIManagerUTIKeyUTISpecificationHandler::~VUTIManagerUTIKeyUTISpecificationHandler() { fUTI->Release(); }

IXMLHandler* VUTIManagerUTIKeyUTISpecificationHandler::StartElement(const VString& elementName) {
    fElement = elementName;
    fInText = Is(elementName, "key") || Is(elementName, "string");
    if (Is(elementName, "string") && IsTagClass(fKey)) fTagClass = fKey;
    if (Is(elementName, "array") && !fKey.IsEmpty()) {
        VString key(fKey);
        fKey.Clear();
        return new VUTIManagerUTIKeyArrayStringHandler(nullptr, fUTI, key);
    }
    fKey.Clear();
    Retain();
    return this;
}

void VUTIManagerUTIKeyUTISpecificationHandler::SetText(const VString& text) {
    if (text.IsEmpty() || !fInText) return;
    if (Is(fElement, "key")) {
        fKey.AppendString(text);
    } else if (Is(fElement, "string")) {
        if (Is(fTagClass, kUTTagClassFilenameExtension))
            fExtension.AppendString(text);
        else if (Is(fTagClass, kUTTagClassOSType))
            fOSType.AppendString(text);
        else if (Is(fTagClass, kUTTagClassMIMEType))
            fMIMEType.AppendString(text);
    }
}

void VUTIManagerUTIKeyUTISpecificationHandler::EndElement(const VString&) {
    if (!fExtension.IsEmpty())
        fUTI->AddExtension(fExtension);
    else if (!fOSType.IsEmpty())
        fUTI->AddOSType(fOSType);
    else if (!fMIMEType.IsEmpty())
        fUTI->AddMIMEType(fMIMEType);
    fExtension.Clear();
    fOSType.Clear();
    fMIMEType.Clear();
    fInText = false;
}

// ---- array of strings under a key

VUTIManagerUTIKeyArrayStringHandler::VUTIManagerUTIKeyArrayStringHandler(VUTIManager*, VUTI* uti, const VString& key)
    : fUTI(uti), fKey(key) {
    fUTI->Retain();
}

VUTIManagerUTIKeyArrayStringHandler::~VUTIManagerUTIKeyArrayStringHandler() { fUTI->Release(); }

IXMLHandler* VUTIManagerUTIKeyArrayStringHandler::StartElement(const VString& elementName) {
    fInText = Is(elementName, "string");
    fElement = elementName;
    Retain();
    return this;
}

void VUTIManagerUTIKeyArrayStringHandler::SetText(const VString& text) {
    if (text.IsEmpty() || !fInText || !Is(fElement, "string")) return;
    if (Is(fKey, "UTTypeConformsTo"))
        fConformsTo.AppendString(text);
    else if (Is(fKey, kUTTagClassFilenameExtension))
        fExtension.AppendString(text);
    else if (Is(fKey, kUTTagClassOSType))
        fOSType.AppendString(text);
    else if (Is(fKey, kUTTagClassMIMEType))
        fMIMEType.AppendString(text);
}

void VUTIManagerUTIKeyArrayStringHandler::EndElement(const VString&) {
    if (Is(fElement, "string")) {
        if (Is(fKey, "UTTypeConformsTo") && !fConformsTo.IsEmpty()) {
            VUTI* placeholder = new VUTI();
            placeholder->SetTemporary(true);
            placeholder->SetIdentifier(fConformsTo);
            fUTI->AddParentUTI(placeholder);
            placeholder->Release();  // the parents map keeps the only reference
        } else {
            AddTag(fUTI, fKey, Is(fKey, kUTTagClassFilenameExtension) ? fExtension
                               : Is(fKey, kUTTagClassOSType)          ? fOSType
                                                                      : fMIMEType);
        }
    }
    fConformsTo.Clear();
    fExtension.Clear();
    fOSType.Clear();
    fMIMEType.Clear();
    fInText = false;
}

}  // namespace nuxo
