// The start-up record and its shortcut file. Reading is lenient (a missing key takes its
// default, unknown keys are ignored); writing leaves out what equals the default, so that files
// stay small and a later default change reaches old shortcuts. File keys hold "file://" and the
// absolute POSIX path, unencoded: names with "#", "?" or "%" come back as they were written.
#include "VDatabaseStartupParameters.h"

#include <sys/stat.h>

#include "ZqFileExtensions.h"
#include "nuxo/VDebugMgr.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"
#include "nuxo/VXMLBagHandler.h"

using namespace nuxo;

namespace StartupParametersBagKeys {
const StPackedDictionaryKey database_shortcut("database_shortcut");
const StPackedDictionaryKey is_remote("is_remote");
const StPackedDictionaryKey user_name("user_name");
const StPackedDictionaryKey password("password");
const StPackedDictionaryKey md5_password("md5_password");
const StPackedDictionaryKey structure_opening_mode("structure_opening_mode");
const StPackedDictionaryKey reopen_design_windows("reopen_design_windows");
const StPackedDictionaryKey user_param("user_param");
const StPackedDictionaryKey server_database_name("server_database_name");
const StPackedDictionaryKey server_path("server_path");
const StPackedDictionaryKey open_login_dialog("open_login_dialog");
const StPackedDictionaryKey clear_cache_folder("clear_cache_folder");
const StPackedDictionaryKey cache_folder_name("cache_folder_name");
const StPackedDictionaryKey data_opening_mode("data_opening_mode");
const StPackedDictionaryKey create_structure_file("create_structure_file");
const StPackedDictionaryKey open_tools("open_tools");
const StPackedDictionaryKey structure_file("structure_file");
const StPackedDictionaryKey create_data_file("create_data_file");
const StPackedDictionaryKey data_file("data_file");
const StPackedDictionaryKey skip_onstartup_method("skip_onstartup_method");
const StPackedDictionaryKey structure_conversion_mode("structure_conversion_mode");
const StPackedDictionaryKey data_conversion_mode("data_conversion_mode");
const StPackedDictionaryKey definition_import_file("definition_import_file");
const StPackedDictionaryKey resources_import_file("resources_import_file");
const StPackedDictionaryKey allowed_to_open_one_version_more_recent_data(
    "allowed_to_open_one_version_more_recent_data");
const StPackedDictionaryKey open_primary_key_assistant("open_primary_key_assistant");
const StPackedDictionaryKey explorer_groups_file("explorer_groups_file");
const StPackedDictionaryKey dataless("dataless");
const StPackedDictionaryKey use_journal_file("use_journal_file");
const StPackedDictionaryKey open_in_custom_mode("open_in_custom_mode");
const StPackedDictionaryKey pre_dbzq_structure("pre_dbzq_structure");
const StPackedDictionaryKey project_file("project_file");
}  // namespace StartupParametersBagKeys

namespace Keys = StartupParametersBagKeys;

namespace {

constexpr char kFileScheme[] = "file://";
constexpr int32_t kFileSchemeLength = 7;

VBoolean Boolean(bool value) {
    VBoolean boolean;
    boolean.FromBoolean(value ? 1 : 0);
    return boolean;
}

bool IsSet(const VString& text) { return !text.IsNull() && !text.IsEmpty(); }

VString ReadText(const VValueBag& bag, const StPackedDictionaryKey& key) {
    VString text;
    if (!bag.GetAttribute(key, text)) text.Clear();
    return text;
}

bool ReadBool(const VValueBag& bag, const StPackedDictionaryKey& key, bool defaultValue) {
    VBoolean value;
    return bag.GetAttribute(key, value) ? value.GetBoolean() != 0 : defaultValue;
}

int32_t ReadLong(const VValueBag& bag, const StPackedDictionaryKey& key, int32_t defaultValue) {
    VLong value;
    return bag.GetAttribute(key, value) ? value.GetLong() : defaultValue;
}

// A file from "file://" and an absolute path taken literally; anything else names no file.
VFile* ReadFile(const VValueBag& bag, const StPackedDictionaryKey& key) {
    VString text = ReadText(bag, key);
    if (!IsSet(text) || text.GetLength() <= kFileSchemeLength) return nullptr;
    VString scheme;
    text.GetSubString(1, kFileSchemeLength, scheme);
    if (!scheme.EqualToString(VString(kFileScheme), false)) return nullptr;
    VString path;
    text.GetSubString(kFileSchemeLength + 1, text.GetLength() - kFileSchemeLength, path);
    if (path.GetUniChar(1) != u'/') return nullptr;
    VFilePath filePath(path, FPS_POSIX);
    if (!filePath.IsValid() || filePath.IsFolder()) return nullptr;
    return new VFile(filePath);
}

void WriteFile(VValueBag& bag, const StPackedDictionaryKey& key, const VFile* file) {
    if (file == nullptr) return;
    VString path;
    file->GetPathRef().GetPosixPath(path);
    VString url(kFileScheme);
    url.AppendString(path);
    bag.SetAttribute(key, url);
}

void WriteTrueWhenSet(VValueBag& bag, const StPackedDictionaryKey& key, bool value) {
    if (value) bag.SetAttribute(key, Boolean(true));
}

void WriteLongUnless(VValueBag& bag, const StPackedDictionaryKey& key, int32_t value, int32_t defaultValue) {
    if (value == defaultValue) return;
    VLong number;
    number.FromLong(value);
    bag.SetAttribute(key, number);
}

// The document handler that remembers whether the root element was the expected one, so that a
// well-formed file of another kind is refused rather than read as an empty shortcut.
class ShortcutRootHandler : public VXMLBagHandler_UniqueElement {
public:
    explicit ShortcutRootHandler(VValueBag* bag)
        : VXMLBagHandler_UniqueElement(bag, VString(Keys::database_shortcut.GetKey())) {}

    IXMLHandler* StartElement(const VString& elementName) override {
        IXMLHandler* handler = VXMLBagHandler_UniqueElement::StartElement(elementName);
        if (handler != nullptr) fRootAccepted = true;
        return handler;
    }

    bool fRootAccepted = false;
};

}  // namespace

VDatabaseStartupParameters::VDatabaseStartupParameters() = default;

VDatabaseStartupParameters::VDatabaseStartupParameters(const VDatabaseStartupParameters& other)
    : VObject(other),
      IRefCountable(other),
      fUserName(other.fUserName),
      fPassword(other.fPassword),
      fPasswordDigest(other.fPasswordDigest),
      fStructureOpeningMode(other.fStructureOpeningMode),
      fServerName(other.fServerName),
      fServerAddress(other.fServerAddress),
      fServerUsesTLS(other.fServerUsesTLS),
      fCacheFolderName(other.fCacheFolderName),
      fResolvedAddress(other.fResolvedAddress),
      fOpenLoginDialog(other.fOpenLoginDialog),
      fClearCacheFolder(other.fClearCacheFolder),
      fCreateStructureFile(other.fCreateStructureFile),
      fCreateDataFile(other.fCreateDataFile),
      fSkipOnStartupMethod(other.fSkipOnStartupMethod),
      fStructureConversionMode(other.fStructureConversionMode),
      fDataConversionMode(other.fDataConversionMode),
      fStructureFormatVersion(other.fStructureFormatVersion),
      fDataOpeningMode(other.fDataOpeningMode),
      fOpenTools(other.fOpenTools),
      fAllowedToOpenOneVersionMoreRecentData(other.fAllowedToOpenOneVersionMoreRecentData),
      fOpenPrimaryKeyAssistant(other.fOpenPrimaryKeyAssistant),
      fReopenDesignWindows(other.fReopenDesignWindows),
      fKeepRunningWithoutDatabase(other.fKeepRunningWithoutDatabase),
      fDataless(other.fDataless),
      fUserParam(other.fUserParam),
      fUseJournalFile(other.fUseJournalFile) {
    DuplicateFindAddrPtr(&fResolvedAddress);
    if (other.fExtraBag != nullptr) fExtraBag = new VValueBag(*other.fExtraBag);
    SetStructureFile(other.fStructureFile);
    SetDataFile(other.fDataFile);
    SetDefinitionImportFile(other.fDefinitionImportFile);
    SetResourcesImportFile(other.fResourcesImportFile);
    SetExplorerGroupsFile(other.fExplorerGroupsFile);
}

VDatabaseStartupParameters::~VDatabaseStartupParameters() {
    if (fExtraBag != nullptr) fExtraBag->Release();
    for (VFile* file : {fStructureFile, fDataFile, fDefinitionImportFile, fResourcesImportFile, fExplorerGroupsFile})
        if (file != nullptr) file->Release();
    if (fClientCacheFolder != nullptr) fClientCacheFolder->Release();
    freefindAddrPtr(fResolvedAddress, false);
}

void VDatabaseStartupParameters::_SetFile(VFile*& ioField, VFile* file) {
    if (file == ioField) return;
    if (file != nullptr) file->Retain();
    if (ioField != nullptr) ioField->Release();
    ioField = file;
}

VDatabaseStartupParameters* VDatabaseStartupParameters::CreateFromFile(const VFolder& folder, const VString& name) {
    VFile file(folder, name);
    return CreateFromFile(file);
}

VDatabaseStartupParameters* VDatabaseStartupParameters::CreateFromFile(VFile& file) {
    if (!file.Exists()) return nullptr;
    VDatabaseStartupParameters* parameters = new VDatabaseStartupParameters;
    parameters->LoadFromFile(&file);
    return parameters;
}

bool VDatabaseStartupParameters::ReadShortcutFile(const VFile& file, VValueBag& outBag) {
    // A damaged shortcut is an answer, not an error: nothing of the parse stays on the stack.
    StDebugBreakSuppressor noBreak;
    StErrorContextInstaller quiet(false, true);
    VXMLParser parser;
    ShortcutRootHandler* handler = new ShortcutRootHandler(&outBag);
    bool ok = parser.Parse(&file, handler, 0) && handler->fRootAccepted;
    handler->Release();
    return ok;
}

VError VDatabaseStartupParameters::WriteShortcutFile(const VValueBag& bag, const VFile& file) {
    // The digest stands for the password: the file is its owner's alone before any byte is
    // written, whether it is new or was readable by others.
    VError err = VE_OK;
    if (!file.Exists()) {
        VRefPtr<VFolder> parent = VRefPtr<VFolder>::Adopt(file.RetainParentFolder());
        if (parent != nullptr) err = parent->CreateRecursive();
        if (err == VE_OK) err = file.Create();
    }
    if (err == VE_OK) err = file.MAC_SetPermissions(S_IRUSR | S_IWUSR);
    if (err == VE_OK) err = WriteBagToFileInXML(bag, VString(Keys::database_shortcut.GetKey()), &file, true);
    return err;
}

bool VDatabaseStartupParameters::LoadFromFile(const VFile* file) {
    if (file == nullptr || !file->Exists()) return false;
    VValueBag* bag = new VValueBag;
    bool ok = ReadShortcutFile(*file, *bag);
    if (ok) LoadFromBag(*bag);
    bag->Release();
    return ok;
}

VError VDatabaseStartupParameters::SaveToFile(const VFile& file) const {
    VValueBag* bag = new VValueBag;
    SaveToBag(*bag);
    VError err = WriteShortcutFile(*bag, file);
    bag->Release();
    return err;
}

void VDatabaseStartupParameters::LoadFromBag(const VValueBag& bag) {
    fUserName.Clear();
    fPassword.Clear();
    fPasswordDigest.Clear();
    fServerName.Clear();
    fServerAddress.Clear();
    SetResolvedAddress(nullptr);
    if (fExtraBag != nullptr) {
        fExtraBag->Release();
        fExtraBag = nullptr;
    }
    for (VFile** file : {&fStructureFile, &fDataFile, &fDefinitionImportFile, &fResourcesImportFile, &fExplorerGroupsFile})
        _SetFile(*file, nullptr);
    fStructureOpeningMode = 0;
    fDataOpeningMode = 1;
    fStructureConversionMode = 0;
    fDataConversionMode = 0;
    fStructureFormatVersion = 0;
    fCreateStructureFile = fCreateDataFile = fSkipOnStartupMethod = false;
    fOpenLoginDialog = fClearCacheFolder = fOpenTools = false;
    fAllowedToOpenOneVersionMoreRecentData = fOpenPrimaryKeyAssistant = false;

    bool remote = ReadBool(bag, Keys::is_remote, false);
    fUserName = ReadText(bag, Keys::user_name);
    fPassword = ReadText(bag, Keys::password);
    fPasswordDigest = ReadText(bag, Keys::md5_password);
    fStructureOpeningMode = ReadLong(bag, Keys::structure_opening_mode, 0);
    fReopenDesignWindows = ReadBool(bag, Keys::reopen_design_windows, true);
    if (!bag.GetAttribute(Keys::user_param, fUserParam)) {
        fUserParam.Clear();
        fUserParam.SetNull(true);
    }

    if (remote) {
        fServerName = ReadText(bag, Keys::server_database_name);
        fServerAddress = ReadText(bag, Keys::server_path);
        fOpenLoginDialog = ReadBool(bag, Keys::open_login_dialog, false);
        fClearCacheFolder = ReadBool(bag, Keys::clear_cache_folder, false);
        fCacheFolderName = ReadText(bag, Keys::cache_folder_name);
        return;
    }
    fDataOpeningMode = ReadLong(bag, Keys::data_opening_mode, 0);
    fCreateStructureFile = ReadBool(bag, Keys::create_structure_file, false);
    fOpenTools = ReadBool(bag, Keys::open_tools, false);
    fStructureFile = ReadFile(bag, Keys::structure_file);
    if (fStructureFile == nullptr && !bag.AttributeExists(Keys::structure_file))
        fStructureFile = ReadFile(bag, Keys::project_file);
    fCreateDataFile = ReadBool(bag, Keys::create_data_file, false);
    fDataFile = ReadFile(bag, Keys::data_file);
    fSkipOnStartupMethod = ReadBool(bag, Keys::skip_onstartup_method, false);
    fStructureConversionMode = ReadLong(bag, Keys::structure_conversion_mode, 0);
    fDataConversionMode = ReadLong(bag, Keys::data_conversion_mode, 0);
    fDefinitionImportFile = ReadFile(bag, Keys::definition_import_file);
    fResourcesImportFile = ReadFile(bag, Keys::resources_import_file);
    fExplorerGroupsFile = ReadFile(bag, Keys::explorer_groups_file);
    fAllowedToOpenOneVersionMoreRecentData = ReadBool(bag, Keys::allowed_to_open_one_version_more_recent_data, false);
    fOpenPrimaryKeyAssistant = ReadBool(bag, Keys::open_primary_key_assistant, false);
    fDataless = ReadBool(bag, Keys::dataless, false);
    VBoolean journal;
    fUseJournalFile = bag.GetAttribute(Keys::use_journal_file, journal) ? (journal.GetBoolean() ? 1 : 0) : 2;
}

void VDatabaseStartupParameters::SaveToBag(VValueBag& bag) const {
    const bool remote = IsRemote();
    if (remote) bag.SetAttribute(Keys::is_remote, Boolean(true));
    if (IsSet(fUserName)) {
        bag.SetAttribute(Keys::user_name, fUserName);
        if (IsSet(fPasswordDigest)) bag.SetAttribute(Keys::md5_password, fPasswordDigest);
    }
    WriteLongUnless(bag, Keys::structure_opening_mode, fStructureOpeningMode, 0);
    if (!fReopenDesignWindows) bag.SetAttribute(Keys::reopen_design_windows, Boolean(false));
    if (remote) {
        bag.SetAttribute(Keys::server_database_name, fServerName);
        if (IsSet(fServerAddress)) bag.SetAttribute(Keys::server_path, fServerAddress);
        if (IsSet(fCacheFolderName)) bag.SetAttribute(Keys::cache_folder_name, fCacheFolderName);
        WriteTrueWhenSet(bag, Keys::open_login_dialog, fOpenLoginDialog);
        WriteTrueWhenSet(bag, Keys::clear_cache_folder, fClearCacheFolder);
    }
    if (fStructureFile == nullptr) return;

    WriteLongUnless(bag, Keys::data_opening_mode, fDataOpeningMode, 1);
    WriteTrueWhenSet(bag, Keys::create_structure_file, fCreateStructureFile);
    WriteTrueWhenSet(bag, Keys::open_tools, fOpenTools);
    WriteFile(bag, Keys::structure_file, fStructureFile);
    WriteTrueWhenSet(bag, Keys::create_data_file, fCreateDataFile);
    WriteFile(bag, Keys::data_file, fDataFile);
    WriteTrueWhenSet(bag, Keys::skip_onstartup_method, fSkipOnStartupMethod);
    WriteLongUnless(bag, Keys::structure_conversion_mode, fStructureConversionMode, 0);
    WriteLongUnless(bag, Keys::data_conversion_mode, fDataConversionMode, 0);
    WriteFile(bag, Keys::definition_import_file, fDefinitionImportFile);
    WriteFile(bag, Keys::resources_import_file, fResourcesImportFile);
    WriteTrueWhenSet(bag, Keys::allowed_to_open_one_version_more_recent_data, fAllowedToOpenOneVersionMoreRecentData);
    WriteTrueWhenSet(bag, Keys::open_primary_key_assistant, fOpenPrimaryKeyAssistant);
    WriteFile(bag, Keys::explorer_groups_file, fExplorerGroupsFile);
    if (IsSet(fUserParam)) bag.SetAttribute(Keys::user_param, fUserParam);
    if (fUseJournalFile == 0) bag.SetAttribute(Keys::use_journal_file, Boolean(false));
    WriteTrueWhenSet(bag, Keys::dataless, fDataless);
}

VDatabaseStartupParameters* VDatabaseStartupParameters::CloneForRestart() const {
    if (fServerName.IsEmpty() && fStructureFile == nullptr) return nullptr;
    VDatabaseStartupParameters* clone = new VDatabaseStartupParameters;
    if (IsRemote()) {
        FindAddrPtr address = fResolvedAddress;
        DuplicateFindAddrPtr(&address);
        clone->SetServerToConnect(fServerName, fServerAddress, address);
        clone->fCacheFolderName = fCacheFolderName;
        clone->fReconnectingAfterRestart = true;
    } else {
        clone->SetStructureFile(fStructureFile);
        clone->SetDataFile(fDataFile);
        clone->fCreateStructureFile = false;
        clone->fCreateDataFile = false;
        clone->fStructureOpeningMode = fStructureOpeningMode;
    }
    clone->SetLoginUser(fUserName, fPassword, fPasswordDigest);
    return clone;
}

void VDatabaseStartupParameters::SetLoginUser(const VString& userName, const VString& password, const VString& digest) {
    fUserName = userName;
    fPassword = password;
    fPasswordDigest = digest;
}

void VDatabaseStartupParameters::GetLoginUser(VString& outUserName, VString& outPassword, VString& outDigest) const {
    outUserName = fUserName;
    outPassword = fPassword;
    outDigest = fPasswordDigest;
}

bool VDatabaseStartupParameters::SetLoginUser(const VValueBag* bag) {
    if (bag == nullptr) return false;
    VString userName = ReadText(*bag, Keys::user_name);
    VString digest = ReadText(*bag, Keys::md5_password);
    if (!IsSet(userName) && !IsSet(digest)) return false;
    SetLoginUser(userName, ReadText(*bag, Keys::password), digest);
    return true;
}

void VDatabaseStartupParameters::SetServerToConnect(const VString& serverName, const VString& serverAddress,
                                                    FindAddrPtr resolved) {
    fServerName = serverName;
    fServerAddress = serverAddress;
    SetResolvedAddress(resolved);
}

void VDatabaseStartupParameters::SetResolvedAddress(FindAddrPtr address) {
    if (address == fResolvedAddress) return;
    freefindAddrPtr(fResolvedAddress, false);
    fResolvedAddress = address;
}

VFolder* VDatabaseStartupParameters::RetainClientCacheFolder() const {
    if (fClientCacheFolder != nullptr) fClientCacheFolder->Retain();
    return fClientCacheFolder;
}

void VDatabaseStartupParameters::SetClientCacheFolder(VFolder* folder) {
    if (folder == fClientCacheFolder) return;
    if (folder != nullptr) folder->Retain();
    if (fClientCacheFolder != nullptr) fClientCacheFolder->Release();
    fClientCacheFolder = folder;
}

VValueBag* VDatabaseStartupParameters::GetExtraBag() {
    if (fExtraBag == nullptr) fExtraBag = new VValueBag;
    return fExtraBag;
}

void VDatabaseStartupParameters::GetDatabaseName(VString& outName) const {
    outName.Clear();
    if (IsRemote()) {
        outName = fServerName;
    } else if (fStructureFile != nullptr) {
        VFilePath folder = fStructureFile->GetPath();
        folder.ToParent();
        VString extension;
        folder.GetExtension(extension);
        if (extension.EqualToString(kZqPackageExtension, false))
            folder.GetFolderName(outName, false);
        else
            fStructureFile->GetPathRef().GetFileName(outName, false);
    }
}
