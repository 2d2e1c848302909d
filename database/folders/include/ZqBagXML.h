// Value bags written as standalone XML documents and read back from XML text. Every document the
// program writes from a bag has the same header and document type line; every bag it reads from
// XML finds the program's DTDs in the local DTD folder and never fetches one.
#pragma once

#include <cstdint>

#include "nuxo/VString.h"

namespace nuxo {
class VFile;
class VValueBag;
}  // namespace nuxo

// The public address the program's documents name for their DTDs; mapped to the local DTD folder.
extern const char kZqDTDPublicLocation[];

// The document's text: the XML declaration, the document type line when a DTD is named, the bag.
nuxo::VString MakeXMLDocumentFromBag(const nuxo::VValueBag& bag, const nuxo::VString& rootName,
                                     const nuxo::VString& dtdSystemID);
// Writes the document as the file's whole content (UTF-8, replaced at once); false without file
// or on a write error.
bool SaveBagToXMLFile(const nuxo::VValueBag& bag, const nuxo::VString& rootName, const nuxo::VString& dtdSystemID,
                      const nuxo::VFile* file);
// Asks where to save, proposing the default name with ".xml"; false when nothing was chosen.
bool SaveBagToXMLFile(const nuxo::VValueBag& bag, const nuxo::VString& rootName, const nuxo::VString& dtdSystemID,
                      const nuxo::VString& defaultName);
// Without an output file false. With an XSL file nothing is written and the answer is false: no
// transformation is applied.
bool SaveBagToXSLTransformedFile(const nuxo::VValueBag& bag, const nuxo::VString& rootName,
                                 const nuxo::VString& dtdSystemID, const nuxo::VFile* xslFile,
                                 const nuxo::VFile* outputFile);
// A new bag from the text when its root element is the expected one, else null; the parse's
// errors are shown when asked (otherwise dropped).
nuxo::VValueBag* CreateBagFromXML(const nuxo::VString& xml, const nuxo::VString& rootName, uint32_t options,
                                  bool showErrors);
// "default.ZqSettings" of the application's resources, retained, or null.
nuxo::VFile* RetainDefaultDBSettingsFile();
