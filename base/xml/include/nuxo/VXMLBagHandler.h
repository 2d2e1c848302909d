// Value bags read from XML and written as XML to files, streams and DOM trees. Reading keeps the
// structure and names, not value kinds: every attribute comes back as a string, and an element's
// text is appended to the bag's text attribute "<>". No reader clears the target bag first.
#pragma once

#include <vector>

#include "nuxo/VXMLParser.h"

namespace nuxo {

class IFile;
class VFolder;
class VStream;
class VValueBag;
class VBagArray;

// Writes into bags: each element becomes a new bag in its parent's element list.
class VXMLBagHandler : public VObject, public IXMLHandler {
public:
    explicit VXMLBagHandler(VValueBag* bag);
    ~VXMLBagHandler() override;

    IXMLHandler* StartElement(const VString& elementName) override;
    void EndElement(const VString& elementName) override;
    void SetAttribute(const VString& name, const VString& value) override;
    void SetText(const VString& text) override;

private:
    // White space with a line break next to child elements is the writer's layout, not text.
    void _FlushPendingSpace(bool layout);

    std::vector<VValueBag*> fStack;  // retained; the bottom entry is the bag given
    VString fPendingSpace;           // white space read since the last element or text
};

// The root handler of every bag reader: the document element, when its name is the expected one
// (case and accents aside; any name when none is expected), fills the target bag itself.
class VXMLBagHandler_UniqueElement : public VObject, public IXMLHandler {
public:
    VXMLBagHandler_UniqueElement(VValueBag* bag, const VString& rootName);
    ~VXMLBagHandler_UniqueElement() override;

    IXMLHandler* StartElement(const VString& elementName) override;
    void SetText(const VString&) override {}

private:
    VValueBag* fBag;
    VString fRootName;
    int32_t fCount = 0;
};

// Whether the bag can be written as XML under the root name: every element and attribute name is
// an XML name and the bags nest no deeper than a parse reads. outBadName gets the first name that
// is not (or the root name when the bag is too deep).
bool BagHasXMLNames(const VValueBag& bag, const VString& rootName, VString* outBadName = nullptr);

VError LoadBagFromXML(const VString& xml, const VString& rootName, VValueBag& bag, uint32_t options = 0,
                      const VString* entityPrefix = nullptr, VFolder* entitiesFolder = nullptr);
VError LoadBagFromXML(const IFile& file, const VString& rootName, VValueBag& bag, uint32_t options = 0,
                      const VString* entityPrefix = nullptr, VFolder* entitiesFolder = nullptr);
// A failed write deletes the file, so that no half-written settings remain. A bag with a name
// that is not an XML name is refused ('xmlc' 3) and nothing is written.
VError WriteBagToFileInXML(const VValueBag& bag, const VString& rootName, const IFile* file,
                           bool withIndentation);
// A 32-bit tag 1, then the bag's XML under "bag" as one string.
VError WriteBagToStreamInXML(const VValueBag& bag, VStream* stream);
VError ReadBagFromStreamInXML(VValueBag& bag, VStream* stream);

}  // namespace nuxo
