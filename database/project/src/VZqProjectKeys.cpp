// The root names and project file keys, defined in one unit.
#include "VZqProjectKeys.h"

using nuxo::VString;

const VString VZqProjectFileSystems::project("PROJECT");
const VString VZqProjectFileSystems::package("PACKAGE");
const VString VZqProjectFileSystems::resources("RESOURCES");
const VString VZqProjectFileSystems::sources("SOURCES");
const VString VZqProjectFileSystems::trash("TRASH");
const VString VZqProjectFileSystems::data("DATA");
const VString VZqProjectFileSystems::logs("LOGS");

const VString VZqProjectKeys::resourcesFolder("resourcesFolder");
const VString VZqProjectKeys::sourcesFolder("sourcesFolder");
const VString VZqProjectKeys::trashFolder("trashFolder");
const VString VZqProjectKeys::dataFolder("dataFolder");
const VString VZqProjectKeys::logsFolder("logsFolder");
const VString VZqProjectKeys::methodsFolder("methodsFolder");
const VString VZqProjectKeys::classesFolder("classesFolder");
const VString VZqProjectKeys::databaseMethodsFolder("databaseMethodsFolder");
const VString VZqProjectKeys::triggersFolder("triggersFolder");
const VString VZqProjectKeys::formsFolder("formsFolder");
const VString VZqProjectKeys::tableFormsFolder("tableFormsFolder");
const VString VZqProjectKeys::settingsFolder("settingsFolder");
const VString VZqProjectKeys::derivedDataFolder("derivedDataFolder");
const VString VZqProjectKeys::librariesFolder("librariesFolder");
const VString VZqProjectKeys::imagesFolder("imagesFolder");
const VString VZqProjectKeys::documentationFolder("documentationFolder");
const VString VZqProjectKeys::userPreferencesFolder("userPreferencesFolder");
const VString VZqProjectKeys::foldersDefinitionFile("foldersDefinitionFile");
const VString VZqProjectKeys::settingsFile("settingsFile");
const VString VZqProjectKeys::structureDefinitionFile("structureDefinitionFile");
const VString VZqProjectKeys::listsFile("listsFile");
const VString VZqProjectKeys::filtersFile("filtersFile");
const VString VZqProjectKeys::tipsFile("tipsFile");
const VString VZqProjectKeys::menusFile("menusFile");
const VString VZqProjectKeys::formMacrosFile("formMacrosFile");
const VString VZqProjectKeys::directoryFile("directoryFile");
const VString VZqProjectKeys::styleSheetsFolder("styleSheetsFolder");
const VString VZqProjectKeys::tokenizedText("tokenizedText");
const VString VZqProjectKeys::compatibilityVersion("compatibilityVersion");
