// The file-name table. Defined in one unit so that the order of construction is the table's.
#include "ZqFileExtensions.h"

using nuxo::VString;

const VString kZqPackageExtension("zqbase");
const VString kZqStructureFileExtension("ZqB");
const VString kZqCompiledStructureFileExtension("ZqC");
const VString kZqPackedProjectExtension("ZqZ");
const VString kZqDataFileExtension("ZqD");
const VString kZqStructureIndexFileExtension("ZqIndy");
const VString kZqDataIndexFileExtension("ZqIndx");
const VString kZqAlternateStructureFileExtension("ZqA");
const VString kZqLibraryPackageExtension("ZqLibrary");
const VString kZqLibraryFileExtension("ZIL");
const VString kZqJournalFileExtension("journal");
const VString kZqFormulaFileExtension("zfr");
const VString kZqQueryFileExtension("zqf");
const VString kZqLabelFileExtension("zlb");
const VString kZqLinkFileExtension("ZqLink");
const VString kZqPreferencesExtension("ZqPreferences");
const VString kZqSettingsExtension("ZqSettings");
const VString kZqProjectExtension("ZqProject");
const VString kZqFormExtension("ZqForm");
const VString kZqCatalogExtension("ZqCatalog");
const VString kZqSyncHeaderExtension("ZqSyncHeader");
const VString kZqSyncDataExtension("ZqSyncData");
const VString kZqMethodExtension("zqm");

const VString kZqPackageFileKind("com.zq.zq.database-package");
const VString kZqStructureFileKind("com.zq.zq.structure-file");
const VString kZqInterpretedStructureFileKind("com.zq.zq.interpreted-structure-file");
const VString kZqCompiledStructureFileKind("com.zq.zq.compiled-structure-file");
const VString kZqPackedProjectFileKind("com.zq.zq.packed-project");
const VString kZqDataFileKind("com.zq.zq.data-file");
const VString kZqLibraryPackageFileKind("com.zq.zq.objectLibrary-package");
const VString kZqLibraryFileKind("com.zq.zq.objectLibrary");
const VString kZqJournalFileKind("com.zq.zq.journalFile");
const VString kZqMethodFileKind("com.zq.zq.methodFile");
const VString kZqMethodKind("com.zq.zq.method");
const VString kZqFormMethodFileKind("com.zq.zq.formMethodFile");
const VString kZqFormulaFileKind("com.zq.zq.formula");
const VString kZqQueryFileKind("com.zq.zq.queryFile");
const VString kZqLabelFileKind("com.zq.zq.labelFile");
const VString kZqLinkFileKind("com.zq.zq.database-shortcut");
const VString kZqPreferencesFileKind("com.zq.zq.preferences");
const VString kZqImportExportSettingsFileKind("com.zq.zq.ie-settings");
const VString kZqSettingsFileKind("com.zq.zq.settings");
const VString kZqSolutionFileKind("com.zq.zq.solution");
const VString kZqProjectFileKind("com.zq.zq.project");
const VString kZqCatalogKind("com.zq.zq.catalog");
const VString kZqFormFileKind("com.zq.zq.form");
const VString kZqListFileKind("com.zq.zq.list");
const VString kZqSQLScriptKind("public.sql");

const VString kZqLogFolderName("Logs");
const VString kZqDefaultDataFolderName("Default Data");
const VString kZqDefaultDataFileName("Default");
