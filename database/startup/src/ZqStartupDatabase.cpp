// Choosing what a start opens: command line, built application, data files and their mapping.
#include "ZqStartupDatabase.h"

#include <cstdio>
#include <unistd.h>

#include "LegacyServices.h"
#include "SettingsKeys.h"
#include "StructureDataPath.h"
#include "StructureDefinition.h"
#include "VDatabaseStartupParameters.h"
#include "VZqApplication.h"
#include "VZqDatabase.h"
#include "VZqProject.h"
#include "ZqBuildAppSettings.h"
#include "ZqFileExtensions.h"
#include "ZqFolders.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/DBZqBagKeys.h"
#include "markfold/VPreferences.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTime.h"
#include "nuxo/VURL.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"
#include "nuxo/VXMLBagHandler.h"
#include "nuxo/XMacFile.h"

using namespace nuxo;

const VString kLastDataPathMatrixFile("lastDataPath.xml");
const VString kDataPathMappingRootElementKind("DataPathMapping");

namespace {

namespace MappingKeys {
const StPackedDictionaryKey DataPathEntry("DataPathEntry");
const StPackedDictionaryKey executablePath("executablePath");
const StPackedDictionaryKey dataFilePath("dataFilePath");
const StPackedDictionaryKey lastOpened("lastOpened");
}  // namespace MappingKeys

using FileRef = VRefPtr<VFile>;

// The kinds of database files, told by their extensions.
bool IsProjectPath(const VFilePath& inPath) {
    return inPath.MatchExtension(kZqProjectExtension) || inPath.MatchExtension(kZqPackedProjectExtension);
}
bool IsStructureOrProjectPath(const VFilePath& inPath) {
    return IsProjectPath(inPath) || inPath.MatchExtension(kZqStructureFileExtension) ||
           inPath.MatchExtension(kZqCompiledStructureFileExtension);
}

bool OptionText(const VJSONObject* inOptions, const char* inKey, VString& outText) {
    outText.Clear();
    if (inOptions == nullptr) return false;
    VJSONValue value = inOptions->GetProperty(VString(inKey));
    if (!value.IsString()) return false;
    value.GetString(outText);
    return true;
}

bool OptionBool(const VJSONObject* inOptions, const char* inKey, bool& outValue) {
    if (inOptions == nullptr) return false;
    VJSONValue value = inOptions->GetProperty(VString(inKey));
    if (!value.IsBool()) return false;
    outValue = value.GetBool();
    return true;
}

// A path given as text: the command line writes POSIX paths.
VFilePath PathFromText(const VString& inText) { return VFilePath(inText, FPS_POSIX); }

// Replaces the first "{path}" of a text.
VString WithPath(const VString& inText, const VString& inPath) {
    VString text(inText);
    const VIndex at = text.Find(VString("{path}"));
    if (at > 0) text.Replace(inPath, at, 6);
    return text;
}

VString PosixText(const VFilePath& inPath) {
    VString posix;
    inPath.GetPosixPath(posix);
    return posix;
}

bool SamePath(const VFilePath& inA, const VFilePath& inB) { return inA.GetPath().EqualToStringRaw(inB.GetPath()); }

// The "data_file" and "create_data_file" fields from a "data" option (only a data-file path).
void TakeDataOption(const VString& inData, bool inCreate, VDatabaseStartupParameters* ioParameters) {
    const VFilePath path = PathFromText(inData);
    if (!path.IsValid() || !path.IsFile() || !path.MatchExtension(kZqDataFileExtension)) return;
    FileRef file = FileRef::Adopt(new VFile(path));
    ioParameters->SetDataFile(file.Get());
    ioParameters->SetCreateDataFile(inCreate);
}

// A structure file's folder's parent: Contents/Database/App.ZqZ → Contents/Database.
VFilePath FolderOf(const VFilePath& inPath) {
    VFilePath folder;
    inPath.GetFolder(folder);
    return folder;
}

// Resolves an alias file; the file stays as it is when it is none (no aliases on this system
// other than symbolic links, which the file layer follows).
FileRef ResolvedFile(VFile* inFile) { return FileRef(inFile); }

// The data file the missing-data-file dialog would give: without a window system none is chosen
// (headless, the request is logged).
VFile* AskForDataFile(const VString& inWhat, bool& outCreate) {
    outCreate = false;
    VZqApplication::LogInterceptedDialog(nullptr, inWhat, false);
    return nullptr;
}

}  // namespace

// ---- start-up sources

bool GetSystemStartupDatabase(VDatabaseStartupParameters* ioParameters) {
    VZqApplication* application = VZqApplication::Get();
    return GetSystemStartupDatabase(application != nullptr ? application->GetCommandLineOptions() : nullptr, {},
                                    ioParameters);
}

bool GetSystemStartupDatabase(const VJSONObject* inOptions, const std::vector<VFilePath>& inDocuments,
                              VDatabaseStartupParameters* ioParameters) {
    if (ioParameters == nullptr) return false;
    bool structureNamed = false;
    if (inOptions != nullptr) {
        VString structure, data, text;
        OptionText(inOptions, "structure", structure);
        OptionText(inOptions, "data", data);
        if (structure.IsEmpty()) OptionText(inOptions, "project", structure);
        bool flag = false;
        if (OptionBool(inOptions, "dataless", flag)) ioParameters->SetDataless(flag);
        if (OptionText(inOptions, "cache-folder-name", text)) ioParameters->SetCacheFolderName(text);
        if (!structure.IsEmpty()) {
            structureNamed = true;
            if (GetStartupParametersForFilePath(PathFromText(structure), ioParameters)) {
                bool createOption = false;
                const bool createGiven = OptionBool(inOptions, "create-data", createOption);
                VString mode;
                if (OptionText(inOptions, "opening-mode", mode)) {
                    if (mode.EqualToStringRaw(VString("interpreted"))) ioParameters->SetStructureOpeningMode(1);
                    else if (mode.EqualToStringRaw(VString("compiled"))) ioParameters->SetStructureOpeningMode(2);
                }
                const bool create = createGiven ? createOption : ioParameters->GetCreateDataFile();
                if (data.IsEmpty()) {
                    if (create) ioParameters->SetCreateDataFile(true);
                } else {
                    TakeDataOption(data, create, ioParameters);
                }
            }
        }
        if (OptionText(inOptions, "user-param", text)) ioParameters->SetUserParam(text);
    }
    if (!structureNamed && !inDocuments.empty()) {
        size_t accepted = inDocuments.size();
        for (size_t i = 0; i < inDocuments.size() && accepted == inDocuments.size(); ++i)
            if (GetStartupParametersForFilePath(inDocuments[i], ioParameters)) accepted = i;
        if (accepted < inDocuments.size()) {
            for (size_t i = 0; i < inDocuments.size(); ++i) {
                if (i == accepted || !inDocuments[i].IsFile()) continue;
                FileRef file = FileRef::Adopt(new VFile(inDocuments[i]));
                if (file->Exists() && inDocuments[i].MatchExtension(kZqDataFileExtension)) {
                    ioParameters->SetDataFile(file.Get());
                    ioParameters->SetCreateDataFile(false);
                    break;
                }
            }
        }
    }
    VString server;
    ioParameters->GetServerName(server);
    return !server.IsEmpty() || ioParameters->GetStructureFile() != nullptr;
}

// ---- start-up parameters for a path or URL

bool GetStartupParametersForFilePath(const VFilePath& inPath, VDatabaseStartupParameters* ioParameters) {
    if (ioParameters == nullptr || !inPath.IsValid()) return false;
    FileRef file;
    if (inPath.IsFile()) {
        file = FileRef::Adopt(new VFile(inPath));
    } else if (inPath.IsFolder()) {
        VFolder folder(inPath);
        file = FileRef::Adopt(RetainStructureFileFromPackageFolder(folder));
        if (!file) return false;
    } else {
        return false;
    }
    if (!file->Exists()) {
        const VString text = gs(VString("headless_invalid_structure"), "Structure \"{path}\" doesn't exist.");
        VString path;
        file->GetPlatformPath(path, FPS_POSIX);
        VZqApplication::LogInterceptedDialog(nullptr, WithPath(text, path), true);
        return false;
    }
    const VFilePath& path = file->GetPathRef();
    if (path.MatchExtension(kZqLinkFileExtension)) return ioParameters->LoadFromFile(file.Get());
    if (IsStructureOrProjectPath(path))
        return GetStartupParametersForStructureFileWithDefaultDataFileInDefaultMode(file.Get(), ioParameters);
    return false;
}

bool GetStartupParametersForURL(const VURL& inURL, VDatabaseStartupParameters* ioParameters) {
    if (ioParameters == nullptr) return false;
    VString scheme;
    inURL.GetScheme(scheme);
    if (scheme.EqualToStringRaw(VString("file"))) {
        VFilePath path;
        return inURL.GetFilePath(path) && GetStartupParametersForFilePath(path, ioParameters);
    }
    if (!scheme.EqualToStringRaw(VString("zq"))) return false;
    VString host, port, user, password;
    inURL.GetHostName(host, false);
    inURL.GetPortNumber(port, false);
    // The port stays with the host: a server listening elsewhere than the default is reachable.
    if (!port.IsEmpty()) host.AppendUniChar(u':').AppendString(port);
    inURL.GetUserName(user, false);
    inURL.GetPassword(password, false);
    ioParameters->SetServerToConnect(host, host, nullptr);
    ioParameters->SetLoginUser(user, password, VString());
    return true;
}

bool GetStartupParametersForStructureFileWithDefaultDataFileInDefaultMode(VFile* inStructure,
                                                                         VDatabaseStartupParameters* ioParameters) {
    if (inStructure == nullptr || ioParameters == nullptr || !inStructure->Exists()) return false;
    VString name;
    VFilePath dataPath;
    int32_t type = kZqDatabaseTypeUnknown, lastMode = 0;
    uint64_t version = 0;
    if (GetDatabaseInfos(*inStructure, name, dataPath, type, &lastMode, &version) != VE_OK ||
        type == kZqDatabaseTypeUnknown)
        return false;
    ioParameters->SetStructureFormatVersion(version);
    ioParameters->SetStructureFile(inStructure);
    ioParameters->SetCreateStructureFile(false);
    ioParameters->SetStructureOpeningMode(lastMode != 0 ? 2 : 1);
    if (dataPath.IsValid() && dataPath.IsFile()) {
        FileRef data = FileRef::Adopt(new VFile(dataPath));
        ioParameters->SetDataFile(data.Get());
    } else {
        ioParameters->SetDataFile(nullptr);
    }
    ioParameters->SetCreateDataFile(false);
    return true;
}

VFile* RetainStructureFileFromPackageFolder(const VFolder& inFolder) {
    if (!inFolder.Exists() || !inFolder.GetPathRef().MatchExtension(kZqPackageExtension)) return nullptr;
    VString name;
    inFolder.GetPathRef().GetFolderName(name, false);
    std::vector<VRefPtr<VFile>> files;
    inFolder.GetContents(&files, nullptr);
    auto firstWith = [&files](const VString& extension) -> VFile* {
        for (const VRefPtr<VFile>& file : files)
            if (file->GetPathRef().MatchExtension(extension)) return VRefPtr<VFile>(file).Forget();
        return nullptr;
    };
    auto named = [&inFolder, &name](const VString& extension) -> VFile* {
        VString fileName(name);
        fileName.AppendUniChar(u'.').AppendString(extension);
        FileRef file = FileRef::Adopt(new VFile(inFolder, fileName, FPS_POSIX));
        return file->Exists() ? file.Forget() : nullptr;
    };
    VFile* found = firstWith(kZqPackedProjectExtension);
    if (found == nullptr) found = named(kZqStructureFileExtension);
    if (found == nullptr) found = firstWith(kZqStructureFileExtension);
    if (found == nullptr) found = named(kZqCompiledStructureFileExtension);
    if (found == nullptr) found = firstWith(kZqCompiledStructureFileExtension);
    if (found == nullptr) {
        VFolder project(inFolder, VString("Project/"), FPS_POSIX);
        if (project.Exists()) {
            files.clear();
            project.GetContents(&files, nullptr);
            found = firstWith(kZqProjectExtension);
        }
    }
    return found;
}

// ---- the data file of a structure

namespace {

// A project's stored "data_path" (its user preferences), empty when none; the type is the
// project's compiled mode, 3 when the project cannot be opened.
VError ReadProjectInfos(const VFile& inProject, VString& outStored, int32_t& outType, int32_t& outLastMode) {
    outStored.Clear();
    outType = kZqDatabaseTypeUnknown;
    outLastMode = 0;
    StErrorContextInstaller quiet(false, true);
    VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(VZqProject::Create(&inProject, nullptr, false));
    if (!project) return VE_FILE_CANNOT_OPEN;
    outType = project->GetCompiledMode();
    VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(project->RetainUserPreferencesFile(eFAM_MustExist));
    auto* preferencesFile = dynamic_cast<VFile*>(file.Get());
    if (preferencesFile != nullptr) {
        VRefPtr<VPreferences> preferences = VRefPtr<VPreferences>::Adopt(VPreferences::Create(preferencesFile, nullptr));
        if (preferences) {
            outStored = preferences->GetValue(SettingsDataStorage::data_path);
            outLastMode = int32_t(preferences->GetValue(SettingsGeneral::last_opening_mode));
        }
    }
    return VE_OK;
}

}  // namespace

VError GetDatabaseInfos(const VFile& inStructure, VString& outName, VFilePath& outDataPath, int32_t& outType,
                        int32_t* outLastOpeningMode, uint64_t* outVersion) {
    outDataPath.Clear();
    outName.Clear();
    outType = kZqDatabaseTypeUnknown;
    int32_t lastMode = 0;
    uint64_t version = 0;
    VError err = VE_OK;
    VString stored;
    const bool project = IsProjectPath(inStructure.GetPathRef());
    if (inStructure.Exists()) {
        if (project) {
            err = ReadProjectInfos(inStructure, stored, outType, lastMode);
        } else {
            err = GetStructPathToData(inStructure, stored, outType, lastMode);
            VUUID id;
            int32_t unusedType = 0;
            GetDatabaseFileProperties(inStructure, &id, &unusedType, &version, nullptr);
        }
    }
    if (!stored.IsEmpty()) {
        if (project) {
            // Relative to the folder holding the project file, where the open writes it.
            ResolveStoredRelativePosixPath(inStructure.GetPathRef(), stored, outDataPath);
        } else {
            VRefPtr<VFolder> bundleParent = VRefPtr<VFolder>::Adopt(RetainZqFolder(eFolder_BundleParent, false, nullptr));
            VFilePath base = bundleParent ? bundleParent->GetPath() : FolderOf(inStructure.GetPathRef());
            ResolveStoredRelativPath(base, stored, outDataPath);
        }
    }
    outName = stored;
    if (outLastOpeningMode != nullptr) *outLastOpeningMode = lastMode;
    if (outVersion != nullptr) *outVersion = version;
    return err;
}

bool GetDefaultDataFileForStructure(const VFile& inStructure, VDatabaseStartupParameters* ioParameters) {
    VFilePath candidate = inStructure.GetPathRef();
    if (candidate.MatchExtension(kZqProjectExtension)) {
        VString name;
        candidate.GetFileName(name, false);
        candidate.ToParent().ToParent();
        name.AppendUniChar(u'.').AppendString(kZqDataFileExtension);
        candidate.ToSubFile(name);
    } else {
        candidate.SetExtension(kZqDataFileExtension);
    }
    FileRef file = FileRef::Adopt(new VFile(candidate));
    const bool exists = file->Exists();
    if (exists && ioParameters != nullptr) {
        ioParameters->SetDataFile(file.Get());
        ioParameters->SetCreateDataFile(false);
    }
    return exists;
}

bool GetProvisionedDefaultDataFileForStructure(const VFile& inStructure, VDatabaseStartupParameters* ioParameters) {
    VFilePath candidate;
    GetDefaultReadOnlyDataFilePath(inStructure, candidate);
    FileRef file = FileRef::Adopt(new VFile(candidate));
    const bool exists = file->Exists();
    if (exists && ioParameters != nullptr) {
        ioParameters->SetDataFile(file.Get());
        ioParameters->SetCreateDataFile(false);
    }
    return exists;
}

VFile* RetainDataFileForStructure(VFile* inStructure, VDatabaseStartupParameters* inParameters, bool inAsk,
                                  bool& outCreate) {
    outCreate = false;
    if (inAsk) return AskForDataFile(VString("Select a data file"), outCreate);
    FileRef file;
    if (inParameters != nullptr && inParameters->GetDataFile() != nullptr) {
        outCreate = inParameters->GetCreateDataFile();
        file = ResolvedFile(inParameters->GetDataFile());
        if (inParameters->GetCreateStructureFile()) {
            outCreate = true;
            return file.Forget();
        }
    } else if (inStructure != nullptr) {
        VString name;
        VFilePath stored;
        int32_t type = 0;
        GetDatabaseInfos(*inStructure, name, stored, type);
        if (stored.IsValid() && stored.IsFile()) {
            file = FileRef::Adopt(new VFile(stored));
        } else {
            VFilePath beside = inStructure->GetPathRef();
            beside.SetExtension(kZqDataFileExtension);
            file = FileRef::Adopt(new VFile(beside));
        }
        if (inParameters != nullptr && inParameters->GetCreateStructureFile()) {
            outCreate = true;
            return file.Forget();
        }
    }
    if (!outCreate && (!file || !file->Exists())) return AskForDataFile(VString("Select a data file"), outCreate);
    return file.Forget();
}

VFile* RetainNamedDataFileForProject(const VZqProject* inProject, VDatabaseStartupParameters* inParameters) {
    if (inParameters != nullptr && inParameters->GetDataFile() != nullptr)
        return ResolvedFile(inParameters->GetDataFile()).Forget();
    if (inProject == nullptr) return nullptr;
    FileRef file;
    VRefPtr<IFile> preferencesFile = VRefPtr<IFile>::Adopt(inProject->RetainUserPreferencesFile(eFAM_MustExist));
    if (auto* local = dynamic_cast<VFile*>(preferencesFile.Get())) {
        VRefPtr<VPreferences> preferences = VRefPtr<VPreferences>::Adopt(VPreferences::Create(local, nullptr));
        const VString stored = preferences ? preferences->GetValue(SettingsDataStorage::data_path) : VString();
        IFile* projectFile = inProject->GetProjectFile();
        if (!stored.IsEmpty() && projectFile != nullptr) {
            VFilePath path;
            ResolveStoredRelativePosixPath(projectFile->GetPath(), stored, path);
            if (path.IsValid() && path.IsFile()) file = FileRef::Adopt(new VFile(path));
        }
    }
    if (!file) {
        // Named only: the data folder is made when the file is, not by looking for it.
        VRefPtr<IFile> defaultFile = VRefPtr<IFile>::Adopt(inProject->RetainDefaultDataFile(eFAM_None));
        if (auto* local = dynamic_cast<VFile*>(defaultFile.Get())) file = FileRef(local);
    }
    return file.Forget();
}

VFile* RetainDataFileForProject(const VZqProject* inProject, const VUUID&, VDatabaseStartupParameters* inParameters,
                                bool inAsk, bool& outCreate) {
    outCreate = false;
    if (inAsk) return AskForDataFile(VString("Select a data file"), outCreate);
    FileRef file = FileRef::Adopt(RetainNamedDataFileForProject(inProject, inParameters));
    if (inParameters != nullptr && inParameters->GetDataFile() != nullptr) {
        outCreate = inParameters->GetCreateDataFile();
        // An existing file is opened, not made again.
        if (outCreate && file && file->Exists()) outCreate = false;
    }
    if (file && (outCreate || file->Exists())) return file.Forget();
    outCreate = false;
    return nullptr;
}

VError GetDatabaseFileProperties(const VFile& inFile, VUUID* outID, int32_t* outType, uint64_t* outVersion,
                                 VValueBag** outProperties) {
    StErrorContextInstaller quiet(false, true);
    VError err = VE_OK;
    int32_t type = kZqDatabaseTypeUnknown;
    uint64_t version = 0;
    VRefPtr<VValueBag> properties;
    VUUID id;
    if (IsProjectPath(inFile.GetPathRef())) {
        VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(VZqProject::Create(&inFile, nullptr, false));
        if (!project) {
            err = quiet.GetLastError();
            if (err == VE_OK) err = VE_FILE_CANNOT_OPEN;
        } else {
            if (outType != nullptr) type = project->GetCompiledMode();
            if (outID != nullptr || outProperties != nullptr) {
                VRefPtr<IFile> catalog = VRefPtr<IFile>::Adopt(project->RetainCatalogFile(eFAM_MustExist));
                VRefPtr<VValueBag> bag;
                if (catalog) bag = VRefPtr<VValueBag>::Adopt(CreateBagFromFromXMLDefinitionFile(catalog.Get()));
                if (bag) {
                    VString text;
                    if (bag->GetAttribute(DBZqBagKeys::uuid, text)) id.FromString(text);
                    VBagArray* extra = bag->GetElements(DBZqBagKeys::base_extra);
                    if (extra != nullptr && extra->GetCount() == 1) properties = VRefPtr<VValueBag>(extra->GetNth(1));
                }
            }
        }
    } else {
        VRefPtr<CDBZqManager> manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
        int32_t format = 0;
        if (manager) properties = VRefPtr<VValueBag>::Adopt(manager->ReadStoredProperties(inFile, &id, &format, &err));
        else err = VE_FILE_CANNOT_OPEN;
        // The engine numbers its formats with one integer: the major version.
        if (err == VE_OK && format > 0) version = uint64_t(uint32_t(format)) << 32;
        if (properties && !inFile.GetPathRef().MatchExtension(kZqDataFileExtension))
            type = VZqDatabase::GetDatabaseTypeFromBag(properties.Get(), nullptr);
        else
            type = inFile.GetPathRef().MatchExtension(kZqCompiledStructureFileExtension) ? kZqDatabaseCompiledOnly
                                                                                        : kZqDatabaseTypeUnknown;
    }
    if (outID != nullptr) *outID = id;
    if (outType != nullptr) *outType = type;
    if (outVersion != nullptr) *outVersion = version;
    if (outProperties != nullptr) *outProperties = properties.Forget();
    return err;
}

// ---- built applications

bool GetEngineDataBase(VDatabaseStartupParameters* ioParameters) {
    VProcess* process = VProcess::Get();
    if (process == nullptr) return false;
    VZqApplication* application = VZqApplication::Get();
    return GetEngineDataBase(process->GetExecutableFilePath(),
                             application != nullptr ? application->GetCommandLineOptions() : nullptr,
                             GetBuildAppSettings(), ioParameters);
}

bool GetEngineDataBase(const VFilePath& inExecutable, const VJSONObject* inOptions, const VBuildAppSettings& inSettings,
                       VDatabaseStartupParameters* ioParameters) {
    if (ioParameters == nullptr || !inExecutable.IsFile()) return false;
    ioParameters->SetDataConversionMode(inSettings.fDataConversionMode);
    // Contents/Linux/<exe> → Contents/Database/
    VFilePath contents = FolderOf(inExecutable);
    contents.ToParent();
    VFilePath database = contents;
    database.ToSubFolder(VString("Database"));
    VString name;
    inExecutable.GetFileName(name, true);
    FileRef structure;
    for (const VString* extension : {&kZqPackedProjectExtension, &kZqCompiledStructureFileExtension}) {
        VString fileName(name);
        fileName.AppendUniChar(u'.').AppendString(*extension);
        VFilePath candidate = database;
        candidate.ToSubFile(fileName);
        FileRef file = FileRef::Adopt(new VFile(candidate));
        if (file->Exists()) {
            structure = file;
            break;
        }
    }
    if (!structure) {
        VString relative("Project/");
        relative.AppendString(name).AppendUniChar(u'.').AppendString(kZqProjectExtension);
        FileRef file = FileRef::Adopt(new VFile(VFilePath(database, relative, FPS_POSIX)));
        if (file->Exists()) structure = file;
    }
    if (!structure) return false;
    ioParameters->SetStructureFile(structure.Get());
    ioParameters->SetCreateStructureFile(false);

    if (inOptions != nullptr) {
        VString text;
        if (OptionText(inOptions, "user-param", text)) ioParameters->SetUserParam(text);
        bool create = false;
        const bool createGiven = OptionBool(inOptions, "create-data", create);
        if (OptionText(inOptions, "data", text) && !text.IsEmpty()) {
            TakeDataOption(text, createGiven ? create : ioParameters->GetCreateDataFile(), ioParameters);
        } else if (createGiven && create) {
            ioParameters->SetCreateDataFile(true);
        }
    }
    bool search = false;
    if (ioParameters->GetDataFile() == nullptr) {
        if (inSettings.fDataless) ioParameters->SetDataless(true);
        else search = true;
    }
    if (inSettings.fHasCacheFolderName) ioParameters->SetCacheFolderName(inSettings.fCacheFolderName);

    if (search) {
        FileRef found;
        if (inSettings.UsesDataPathMapping()) {
            VRefPtr<VValueBag> mapping = VRefPtr<VValueBag>::Adopt(LoadDataPathMapping());
            VFilePath path;
            if (mapping && FindMappedDataFile(*mapping, inSettings.fLookupMode, inExecutable, path)) {
                FileRef file = FileRef::Adopt(new VFile(path));
                if (file->Exists()) found = file;
            }
        }
        if (!found) {
            VString text;
            bool given = false;
            if (inSettings.fHasBuildDataPath) {
                text = inSettings.fBuildDataPath;
                given = true;
            } else if (inSettings.fLookupMode == eDataLookup_InDbStruct) {
                int32_t type = 0, mode = 0;
                GetStructPathToData(*structure, text, type, mode);
                given = true;
            }
            if (given && !text.IsEmpty()) {
                VFilePath path;
                if (text.FindUniChar(u':') == 0 && text.FindUniChar(u'\\') == 0) {
                    path.FromRelativePath(FolderOf(structure->GetPathRef()), text, FPS_POSIX);
                } else {
                    ResolveStoredRelativPath(structure->GetPathRef(), text, path);
                }
                if (path.IsValid() && path.IsFile()) {
                    FileRef file = FileRef::Adopt(new VFile(path));
                    if (file->Exists()) found = file;
                }
            }
        }
        if (found) {
            ioParameters->SetDataFile(found.Get());
            ioParameters->SetCreateDataFile(false);
        } else if (!GetProvisionedDefaultDataFileForStructure(*structure, ioParameters)) {
            GetDefaultDataFileForStructure(*structure, ioParameters);
        }
    }
    if (ioParameters->GetDataFile() != nullptr) {
        StErrorContextInstaller filtered(false, true);
        FileRef resolved = ResolvedFile(ioParameters->GetDataFile());
        if (resolved && resolved->Exists()) {
            ioParameters->SetDataFile(resolved.Get());
            ioParameters->SetCreateDataFile(false);
        }
    }
    return true;
}

// ---- the data path mapping

bool FindMappedDataFile(const VValueBag& inMapping, int32_t inLookupMode, const VFilePath& inExecutable,
                        VFilePath& outDataFile) {
    outDataFile.Clear();
    VBagArray* entries = inMapping.GetElements(MappingKeys::DataPathEntry);
    if (entries == nullptr) return false;
    bool found = false;
    VTime best;
    for (VIndex i = entries->GetCount(); i >= 1 && !(found && inLookupMode == eDataLookup_ByAppPath); --i) {
        const VValueBag* entry = entries->GetNth(i);
        VString executable, data, opened;
        entry->GetAttribute(MappingKeys::executablePath, executable);
        entry->GetAttribute(MappingKeys::dataFilePath, data);
        if (data.IsEmpty()) continue;
        if (inLookupMode == eDataLookup_ByAppPath) {
            if (!VFilePath(executable).GetPath().EqualToStringRaw(inExecutable.GetPath())) continue;
            outDataFile.FromFullPath(data);
            found = outDataFile.IsValid();
        } else if (inLookupMode == eDataLookup_ByAppName) {
            VTime time;
            if (!entry->GetAttribute(MappingKeys::lastOpened, opened) || !time.FromRfc3339String(opened)) continue;
            // From the last entry back: a strictly later time wins, so equal times keep the later entry.
            if (found && !(time > best)) continue;
            VFilePath path(data);
            if (!path.IsValid()) continue;
            best = time;
            outDataFile = path;
            found = true;
        }
    }
    return found;
}

VFile* RetainDataPathMappingFile() {
    if (!GetBuildAppSettings().UsesDataPathMapping()) return nullptr;
    VRefPtr<VFolder> product = VRefPtr<VFolder>::Adopt(RetainZqFolder(eFolder_UserSupport, true, nullptr));
    return product ? new VFile(*product, kLastDataPathMatrixFile, FPS_POSIX) : nullptr;
}

VValueBag* LoadDataPathMapping() {
    FileRef file = FileRef::Adopt(RetainDataPathMappingFile());
    return file ? LoadDataPathMapping(*file) : nullptr;
}

VValueBag* LoadDataPathMapping(const VFile& inMappingFile) {
    if (!inMappingFile.Exists()) return nullptr;
    StErrorContextInstaller quiet(false, true);
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
    if (LoadBagFromXML(inMappingFile, kDataPathMappingRootElementKind, *bag) != VE_OK) return nullptr;
    return bag.Forget();
}

bool SaveDataFilePathMapping(const VFilePath& inExecutable, const VFilePath& inDataFile) {
    FileRef file = FileRef::Adopt(RetainDataPathMappingFile());
    return file && SaveDataFilePathMapping(*file, inExecutable, inDataFile);
}

bool SaveDataFilePathMapping(const VFile& inMappingFile, const VFilePath& inExecutable, const VFilePath& inDataFile) {
    VRefPtr<VValueBag> entry = VRefPtr<VValueBag>::Adopt(new VValueBag);
    entry->SetAttribute(MappingKeys::executablePath, inExecutable.GetPath());
    entry->SetAttribute(MappingKeys::dataFilePath, inDataFile.GetPath());
    VTime now;
    VTime::Now(now);
    VString opened;
    now.GetRfc3339String(opened);
    entry->SetAttribute(MappingKeys::lastOpened, opened);

    VRefPtr<VValueBag> mapping = VRefPtr<VValueBag>::Adopt(LoadDataPathMapping(inMappingFile));
    if (!mapping) mapping = VRefPtr<VValueBag>::Adopt(new VValueBag);
    VBagArray* entries = mapping->GetElements(MappingKeys::DataPathEntry);
    bool replaced = false;
    for (VIndex i = entries != nullptr ? entries->GetCount() : 0; i >= 1 && !replaced; --i) {
        VValueBag* existing = entries->GetNth(i);
        VString executable;
        existing->GetAttribute(MappingKeys::executablePath, executable);
        if (SamePath(VFilePath(executable), inExecutable)) {
            existing->Override(entry.Get());
            replaced = true;
        }
    }
    if (!replaced) mapping->AddElement(MappingKeys::DataPathEntry, entry.Get());

    // Written beside under a name of its own, then renamed over the mapping: a reader, or a crash
    // in the middle, never sees half a file.
    VString temporaryName(".");
    temporaryName.AppendString(kLastDataPathMatrixFile).AppendCString(".writing-");
    temporaryName.AppendLong(int32_t(getpid()));
    VFilePath temporaryPath = FolderOf(inMappingFile.GetPathRef());
    temporaryPath.ToSubFile(temporaryName);
    FileRef temporary = FileRef::Adopt(new VFile(temporaryPath));
    StErrorContextInstaller quiet(false, true);
    if (WriteBagToFileInXML(*mapping, kDataPathMappingRootElementKind, temporary.Get(), true) != VE_OK) {
        temporary->Delete();
        return false;
    }
    const std::string from = XMacFile::AllocatePosixPathFromString(PosixText(temporaryPath));
    const std::string to = XMacFile::AllocatePosixPathFromString(PosixText(inMappingFile.GetPathRef()));
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        temporary->Delete();
        return false;
    }
    return true;
}

// ---- the project token of a server project's local copy

VFile* RetainProjectTokenFile(const VString& inName) {
    VRefPtr<VFolder> support = VRefPtr<VFolder>::Adopt(VFolder::RetainSystemFolder(eFK_UserApplicationData, true));
    if (!support) return nullptr;
    VFolder server(*support, VString("Zq Server/"), FPS_POSIX);
    if (!server.Exists()) return nullptr;
    VString relative(inName);
    relative.AppendCString("/projectToken.json");
    return server.RetainRelativeFile(relative, FPS_POSIX);
}

bool ParseProjectToken(const VString& inJSON, VString& outToken, VFilePath& outPath) {
    outToken.Clear();
    outPath.Clear();
    VJSONValue value;
    {
        StErrorContextInstaller quiet(false, true);
        if (VJSONImporter::ParseString(inJSON, value) != VE_OK) return false;
    }
    VJSONObject* object = value.GetObject();
    if (object == nullptr) return false;
    VJSONValue token = object->GetProperty(VString("token"));
    if (!token.IsString()) return false;
    token.GetString(outToken);
    VJSONValue path = object->GetProperty(VString("path"));
    if (!path.IsString()) return false;
    VString text;
    path.GetString(text);
    // Only a full POSIX path names the project.
    if (text.GetUniChar(1) != u'/') return false;
    outPath.FromFullPath(text, FPS_POSIX);
    return outPath.IsValid();
}

bool ReadProjectToken(const VString& inName, VString& outToken, VFilePath& outPath) {
    outToken.Clear();
    outPath.Clear();
    FileRef file = FileRef::Adopt(RetainProjectTokenFile(inName));
    if (!file || !file->Exists()) return false;
    VMemoryBuffer<> content;
    {
        StErrorContextInstaller quiet(false, true);
        if (file->GetContent(content) != VE_OK) return false;
    }
    VString text;
    text.FromBlock(content.GetDataPtr(), content.GetDataSize(), VTC_UTF_8);
    return ParseProjectToken(text, outToken, outPath);
}
