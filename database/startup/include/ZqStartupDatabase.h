// Which structure and data file a start opens, and with which options: the command line and the
// documents the system opened the program with, the structure a built application carries, and
// the data file of a structure (stored with it, beside it, or remembered per user for a built
// application in "lastDataPath.xml"). Also the token file of a server project's local copy.
// Free functions; nothing is kept between calls but the two files.
#pragma once

#include <vector>

#include "nuxo/Kernel.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VString.h"

class VDatabaseStartupParameters;
class VZqProject;
struct VBuildAppSettings;
namespace nuxo {
class VFile;
class VFolder;
class VJSONObject;
class VURL;
class VUUID;
class VValueBag;
}  // namespace nuxo

// The name of the mapping file in the product's folder of the user's data folder, and its root.
extern const nuxo::VString kLastDataPathMatrixFile;             // "lastDataPath.xml"
extern const nuxo::VString kDataPathMappingRootElementKind;     // "DataPathMapping"

// From the application's command-line options and launch documents (the headless application has
// none: its positional paths are options already). True when a server or a structure is named.
bool GetSystemStartupDatabase(VDatabaseStartupParameters* ioParameters);
// The same over given options (may be null) and documents.
bool GetSystemStartupDatabase(const nuxo::VJSONObject* inOptions, const std::vector<nuxo::VFilePath>& inDocuments,
                              VDatabaseStartupParameters* ioParameters);

// A structure, project, package folder ("zqbase") or shortcut file. A missing file is logged when
// headless ("headless_invalid_structure") and refused.
bool GetStartupParametersForFilePath(const nuxo::VFilePath& inPath, VDatabaseStartupParameters* ioParameters);
// "file" URLs as their path; "zq" URLs name a server (its host, with the port when one is given,
// is both the server's name and address) and a login; other schemes are refused.
bool GetStartupParametersForURL(const nuxo::VURL& inURL, VDatabaseStartupParameters* ioParameters);
// The structure, its stored data file and its last opening mode.
bool GetStartupParametersForStructureFileWithDefaultDataFileInDefaultMode(nuxo::VFile* inStructure,
                                                                         VDatabaseStartupParameters* ioParameters);
// The structure inside a "zqbase" package folder (retained), or null.
nuxo::VFile* RetainStructureFileFromPackageFolder(const nuxo::VFolder& inFolder);

// The data path stored with a structure, resolved (a project's against the folder of its project
// file, a binary structure's against the folder holding the application bundle); the stored text
// goes to outName. Type 3 when nothing could be read. Answers the reader's error.
nuxo::VError GetDatabaseInfos(const nuxo::VFile& inStructure, nuxo::VString& outName, nuxo::VFilePath& outDataPath,
                              int32_t& outType, int32_t* outLastOpeningMode = nullptr, uint64_t* outVersion = nullptr);
// The data file beside the structure (for Pkg/Project/App.ZqProject: Pkg/App.ZqD); set into the
// parameters (when given) only when it exists. Answers whether it exists.
bool GetDefaultDataFileForStructure(const nuxo::VFile& inStructure, VDatabaseStartupParameters* ioParameters);
// The same for the read-only default data file a built application carries.
bool GetProvisionedDefaultDataFileForStructure(const nuxo::VFile& inStructure, VDatabaseStartupParameters* ioParameters);
// The data file to open for a binary structure (retained) or null, and whether to create it.
nuxo::VFile* RetainDataFileForStructure(nuxo::VFile* inStructure, VDatabaseStartupParameters* inParameters, bool inAsk,
                                        bool& outCreate);
// The data file to open for a project (retained) or null, and whether to create it: the one the
// parameters name, else the project's stored "data_path" (relative to the folder holding the
// project file), else Data/data.ZqD of the package. Without "create", a missing file gives null.
nuxo::VFile* RetainDataFileForProject(const VZqProject* inProject, const nuxo::VUUID& inStructureID,
                                      VDatabaseStartupParameters* inParameters, bool inAsk, bool& outCreate);
// The file the above would name for a project, existing or not, without deciding on creation
// (null when the project has no data folder).
nuxo::VFile* RetainNamedDataFileForProject(const VZqProject* inProject, VDatabaseStartupParameters* inParameters);
// Properties of a structure, project or data file; the outputs are optional. Errors stay off the
// caller's stack; the answer is the reader's error ('nuxo' 602 for a project that cannot open).
nuxo::VError GetDatabaseFileProperties(const nuxo::VFile& inFile, nuxo::VUUID* outID, int32_t* outType,
                                       uint64_t* outVersion, nuxo::VValueBag** outProperties);

// A stand-alone built application's structure (in Contents/Database) and data file; false when
// it carries no structure.
bool GetEngineDataBase(VDatabaseStartupParameters* ioParameters);
bool GetEngineDataBase(const nuxo::VFilePath& inExecutable, const nuxo::VJSONObject* inOptions,
                       const VBuildAppSettings& inSettings, VDatabaseStartupParameters* ioParameters);

// The per-user mapping from executables to the data file they last opened; only for a
// stand-alone application looking its data file up by name or path (false or null otherwise).
// The file is replaced whole: a reader sees the old mapping or the new one.
bool SaveDataFilePathMapping(const nuxo::VFilePath& inExecutable, const nuxo::VFilePath& inDataFile);
nuxo::VValueBag* LoadDataPathMapping();
nuxo::VFile* RetainDataPathMappingFile();
// The same over a given mapping file.
bool SaveDataFilePathMapping(const nuxo::VFile& inMappingFile, const nuxo::VFilePath& inExecutable,
                             const nuxo::VFilePath& inDataFile);
nuxo::VValueBag* LoadDataPathMapping(const nuxo::VFile& inMappingFile);
// The data file a mapping gives this executable in a lookup mode (1 by name, 2 by path); false
// when it gives none.
bool FindMappedDataFile(const nuxo::VValueBag& inMapping, int32_t inLookupMode, const nuxo::VFilePath& inExecutable,
                        nuxo::VFilePath& outDataFile);

// "Zq Server/<name>/projectToken.json" in the user's data folder (retained, existing or not), or
// null when a folder is missing.
nuxo::VFile* RetainProjectTokenFile(const nuxo::VString& inName);
bool ReadProjectToken(const nuxo::VString& inName, nuxo::VString& outToken, nuxo::VFilePath& outPath);
// The reading of a token file's text: true with a "token" and a full POSIX "path".
bool ParseProjectToken(const nuxo::VString& inJSON, nuxo::VString& outToken, nuxo::VFilePath& outPath);
inline bool ExportPseudoRessourcesEnabled() { return false; }
