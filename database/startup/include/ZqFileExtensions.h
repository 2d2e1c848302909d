// The names under which the system recognises and creates its files: extensions (without the
// dot), file-type identifiers and three fixed names. They are built at load, before any other
// code runs, and never change; every test of a file name takes its text from here.
#pragma once

#include "nuxo/VString.h"

// File-name extensions.
extern const nuxo::VString kZqPackageExtension;
extern const nuxo::VString kZqStructureFileExtension;
extern const nuxo::VString kZqCompiledStructureFileExtension;
extern const nuxo::VString kZqPackedProjectExtension;
extern const nuxo::VString kZqDataFileExtension;
extern const nuxo::VString kZqStructureIndexFileExtension;
extern const nuxo::VString kZqDataIndexFileExtension;
extern const nuxo::VString kZqAlternateStructureFileExtension;
extern const nuxo::VString kZqLibraryPackageExtension;
extern const nuxo::VString kZqLibraryFileExtension;
extern const nuxo::VString kZqJournalFileExtension;
extern const nuxo::VString kZqFormulaFileExtension;
extern const nuxo::VString kZqQueryFileExtension;
extern const nuxo::VString kZqLabelFileExtension;
extern const nuxo::VString kZqLinkFileExtension;
extern const nuxo::VString kZqPreferencesExtension;
extern const nuxo::VString kZqSettingsExtension;
extern const nuxo::VString kZqProjectExtension;
extern const nuxo::VString kZqFormExtension;
extern const nuxo::VString kZqCatalogExtension;
extern const nuxo::VString kZqSyncHeaderExtension;
extern const nuxo::VString kZqSyncDataExtension;
extern const nuxo::VString kZqMethodExtension;

// File-type identifiers.
extern const nuxo::VString kZqPackageFileKind;
extern const nuxo::VString kZqStructureFileKind;
extern const nuxo::VString kZqInterpretedStructureFileKind;
extern const nuxo::VString kZqCompiledStructureFileKind;
extern const nuxo::VString kZqPackedProjectFileKind;
extern const nuxo::VString kZqDataFileKind;
extern const nuxo::VString kZqLibraryPackageFileKind;
extern const nuxo::VString kZqLibraryFileKind;
extern const nuxo::VString kZqJournalFileKind;
extern const nuxo::VString kZqMethodFileKind;
extern const nuxo::VString kZqMethodKind;
extern const nuxo::VString kZqFormMethodFileKind;
extern const nuxo::VString kZqFormulaFileKind;
extern const nuxo::VString kZqQueryFileKind;
extern const nuxo::VString kZqLabelFileKind;
extern const nuxo::VString kZqLinkFileKind;
extern const nuxo::VString kZqPreferencesFileKind;
extern const nuxo::VString kZqImportExportSettingsFileKind;
extern const nuxo::VString kZqSettingsFileKind;
extern const nuxo::VString kZqSolutionFileKind;
extern const nuxo::VString kZqProjectFileKind;
extern const nuxo::VString kZqCatalogKind;
extern const nuxo::VString kZqFormFileKind;
extern const nuxo::VString kZqListFileKind;
extern const nuxo::VString kZqSQLScriptKind;

// Fixed folder and file names.
extern const nuxo::VString kZqLogFolderName;
extern const nuxo::VString kZqDefaultDataFolderName;
extern const nuxo::VString kZqDefaultDataFileName;
