// The names of a project's named roots and the keys of its project file.
#pragma once

#include "nuxo/VString.h"

// The roots a project registers in its file-system namespace, reached as /NAME/relative/path.
class VZqProjectFileSystems {
public:
    static const nuxo::VString project;    // "PROJECT"
    static const nuxo::VString package;    // "PACKAGE"
    static const nuxo::VString resources;  // "RESOURCES"
    static const nuxo::VString sources;    // "SOURCES"
    static const nuxo::VString trash;      // "TRASH"
    static const nuxo::VString data;       // "DATA"
    static const nuxo::VString logs;       // "LOGS"
};

// The top-level keys of a project file: where roots, folders and files lie when not at their
// default place, and two settings.
class VZqProjectKeys {
public:
    static const nuxo::VString resourcesFolder;
    static const nuxo::VString sourcesFolder;
    static const nuxo::VString trashFolder;
    static const nuxo::VString dataFolder;
    static const nuxo::VString logsFolder;
    static const nuxo::VString methodsFolder;
    static const nuxo::VString classesFolder;
    static const nuxo::VString databaseMethodsFolder;
    static const nuxo::VString triggersFolder;
    static const nuxo::VString formsFolder;
    static const nuxo::VString tableFormsFolder;
    static const nuxo::VString settingsFolder;
    static const nuxo::VString derivedDataFolder;
    static const nuxo::VString librariesFolder;
    static const nuxo::VString imagesFolder;
    static const nuxo::VString documentationFolder;
    static const nuxo::VString userPreferencesFolder;
    static const nuxo::VString foldersDefinitionFile;
    static const nuxo::VString settingsFile;
    static const nuxo::VString structureDefinitionFile;
    static const nuxo::VString listsFile;
    static const nuxo::VString filtersFile;
    static const nuxo::VString tipsFile;
    static const nuxo::VString menusFile;
    static const nuxo::VString formMacrosFile;
    static const nuxo::VString directoryFile;      // defined with the others; nothing reads it
    static const nuxo::VString styleSheetsFolder;  // likewise
    static const nuxo::VString tokenizedText;
    static const nuxo::VString compatibilityVersion;
};
