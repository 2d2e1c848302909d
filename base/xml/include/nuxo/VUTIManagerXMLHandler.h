// The readers of type declarations in property-list form: the document, a declarations array,
// one declaration, its tag dictionary, and an array of strings under a key. Keys and element
// names compare without accents or case; only the text of key and string elements is gathered.
#pragma once

#include <vector>

#include "nuxo/VXMLParser.h"

namespace nuxo {

class VUTI;
class VUTIManager;

class VUTIManagerXMLHandler : public VObject, public IXMLHandler {
public:
    explicit VUTIManagerXMLHandler(VUTIManager* manager) : fManager(manager) {}
    IXMLHandler* StartElement(const VString& elementName) override;
    void EndElement(const VString& elementName) override;
    void SetText(const VString& text) override;

private:
    VUTIManager* fManager;  // owns this reader
    VString fElement;
    VString fKey;
    bool fInKey = false;
};

class VUTIManagerArrayHandler : public VObject, public IXMLHandler {
public:
    explicit VUTIManagerArrayHandler(VUTIManager* manager) : fManager(manager) {}
    IXMLHandler* StartElement(const VString& elementName) override;

private:
    VUTIManager* fManager;
};

class VUTIManagerUTIHandler : public VObject, public IXMLHandler {
public:
    explicit VUTIManagerUTIHandler(VUTIManager* manager);
    ~VUTIManagerUTIHandler() override;
    IXMLHandler* StartElement(const VString& elementName) override;
    void EndElement(const VString& elementName) override;
    void SetText(const VString& text) override;

private:
    VUTIManager* fManager;
    VString fElement;
    VString fKey;
    VString fValueKey;
    bool fInText = false;
    VUTI* fUTI;
    std::vector<VString> fOpen;  // elements open inside the declaration
};

class VUTIManagerUTIKeyUTISpecificationHandler : public VObject, public IXMLHandler {
public:
    explicit VUTIManagerUTIKeyUTISpecificationHandler(VUTI* uti);
    ~VUTIManagerUTIKeyUTISpecificationHandler() override;
    IXMLHandler* StartElement(const VString& elementName) override;
    void EndElement(const VString& elementName) override;
    void SetText(const VString& text) override;

private:
    VUTI* fUTI;
    VString fElement;
    VString fKey;
    VString fTagClass;
    bool fInText = false;
    VString fExtension;
    VString fOSType;
    VString fMIMEType;
};

class VUTIManagerUTIKeyArrayStringHandler : public VObject, public IXMLHandler {
public:
    VUTIManagerUTIKeyArrayStringHandler(VUTIManager* manager, VUTI* uti, const VString& key);
    ~VUTIManagerUTIKeyArrayStringHandler() override;
    IXMLHandler* StartElement(const VString& elementName) override;
    void EndElement(const VString& elementName) override;
    void SetText(const VString& text) override;

private:
    VUTI* fUTI;
    VString fKey;
    VString fElement;
    bool fInText = false;
    VString fConformsTo;
    VString fExtension;
    VString fOSType;
    VString fMIMEType;
};

}  // namespace nuxo
