// Structure definitions (XML files with the root "base") and the engine bases made from them:
// for a structure file, for a project from its catalogue, and new binary structures. The engine
// builds the tables; this layer reads the file, picks the collation and asks the engine.
#pragma once

#include "dbzq/CDBZqBase.h"
#include "nuxo/VValueBag.h"

namespace nuxo {
class IFile;
class VFile;
class VFolder;
class VIntlMgr;
}  // namespace nuxo
class CPseudoResContainer;

// The "base" element of a definition file, or null when the file is missing or cannot be parsed
// (then after an alert). A DTD the file names is read from the local DTD folder when it holds the
// file, and from nowhere else.
nuxo::VValueBag* CreateBagFromFromXMLDefinitionFile(const nuxo::IFile* inFile, nuxo::VFolder* inDTDFolder = nullptr);
// The international manager of a new base (retained): the preferred dialect, or that of the
// definition's "collation_locale"; collator options from its switches (+0x5C for Japanese).
nuxo::VIntlMgr* CreateIntlMgrForDatabase(const nuxo::VValueBag* inDefinition, nuxo::DialectCode inPreferredDialect);
// The option byte CreateIntlMgrForDatabase gives the collator.
uint8_t CollatorOptionsForDefinition(const nuxo::VValueBag* inDefinition, nuxo::DialectCode inDialect);
// A base in memory for a project, built from its catalogue file (which may be missing: an empty
// base; a packed project's lies in its archive). The flag tells whether the base's UUID was generated. The base is answered even when
// building its elements failed (after an alert).
CDBZqBase* CreateDBZqBaseForProject(const nuxo::IFile* inCatalogue, const nuxo::VString& inProjectName,
                                   nuxo::DialectCode inPreferredDialect, bool* outUUIDGenerated = nullptr);
// The engine base of a structure file, opened by the engine manager.
CDBZqBase* CreateDBZqBaseForStructureFile(const nuxo::VFile& inFile, uint32_t inFlags, nuxo::VError* outError,
                                          EDBZqFileAccess inAccess);
// Every field with exactly one "field_extra" gets "enumeration_id" -1: choice lists are not
// carried into a new structure. A field with several keeps them as they are.
void ResetFieldEnumerations(nuxo::VValueBag& ioDefinition);
// A new binary structure file from a definition (may be null: an empty structure). The settings
// and resources of the new structure are written by the structure store, not here.
bool CreateDatabaseStructureFromDefinition(const nuxo::VFile& inNewStructure, const nuxo::VFile* inDefinition,
                                           nuxo::DialectCode inPreferredDialect, bool inEngineOption);
// The first resources of a new binary structure, all number 0: the parameter record ('PRZq', 94
// bytes: versions 26, the program's version word, web port 8080 and the default switches), the
// security manager's defaults, an empty 'LIBA' and 'LiHe'. False when one could not be added.
bool SetNewBasePrefs(CPseudoResContainer* inContainer);
