// What the program is to open and how: a local database (structure or project file, data file,
// modes, files to import) or a remote one (server name and address), the login, a user parameter
// and free-form instructions. The same record is the database shortcut file, an XML document
// whose root "database_shortcut" carries the keys below as attributes.
// The record describes a remote database exactly when the server name is non-empty: no operation
// reads a separate flag. It has no lock: the thread that opens the database fills it, others read.
#pragma once

#include "FindAddrPtr.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VPackedDictionary.h"
#include "nuxo/VString.h"

namespace nuxo {
class VFile;
class VFolder;
class VValueBag;
}  // namespace nuxo

// The vocabulary of the shortcut file: the root name and thirty keys. "project_file" is read in
// place of a missing "structure_file" and never written; "open_in_custom_mode" and
// "pre_dbzq_structure" belong to the vocabulary and are neither read nor written.
namespace StartupParametersBagKeys {
extern const nuxo::StPackedDictionaryKey database_shortcut;
extern const nuxo::StPackedDictionaryKey is_remote;
extern const nuxo::StPackedDictionaryKey user_name;
extern const nuxo::StPackedDictionaryKey password;
extern const nuxo::StPackedDictionaryKey md5_password;
extern const nuxo::StPackedDictionaryKey structure_opening_mode;
extern const nuxo::StPackedDictionaryKey reopen_design_windows;
extern const nuxo::StPackedDictionaryKey user_param;
extern const nuxo::StPackedDictionaryKey server_database_name;
extern const nuxo::StPackedDictionaryKey server_path;
extern const nuxo::StPackedDictionaryKey open_login_dialog;
extern const nuxo::StPackedDictionaryKey clear_cache_folder;
extern const nuxo::StPackedDictionaryKey cache_folder_name;
extern const nuxo::StPackedDictionaryKey data_opening_mode;
extern const nuxo::StPackedDictionaryKey create_structure_file;
extern const nuxo::StPackedDictionaryKey open_tools;
extern const nuxo::StPackedDictionaryKey structure_file;
extern const nuxo::StPackedDictionaryKey create_data_file;
extern const nuxo::StPackedDictionaryKey data_file;
extern const nuxo::StPackedDictionaryKey skip_onstartup_method;
extern const nuxo::StPackedDictionaryKey structure_conversion_mode;
extern const nuxo::StPackedDictionaryKey data_conversion_mode;
extern const nuxo::StPackedDictionaryKey definition_import_file;
extern const nuxo::StPackedDictionaryKey resources_import_file;
extern const nuxo::StPackedDictionaryKey allowed_to_open_one_version_more_recent_data;
extern const nuxo::StPackedDictionaryKey open_primary_key_assistant;
extern const nuxo::StPackedDictionaryKey explorer_groups_file;
extern const nuxo::StPackedDictionaryKey dataless;
extern const nuxo::StPackedDictionaryKey use_journal_file;
extern const nuxo::StPackedDictionaryKey open_in_custom_mode;
extern const nuxo::StPackedDictionaryKey pre_dbzq_structure;
extern const nuxo::StPackedDictionaryKey project_file;
}  // namespace StartupParametersBagKeys

class VDatabaseStartupParameters : public nuxo::VObject, public nuxo::IRefCountable {
public:
    VDatabaseStartupParameters();
    // Strings by value, files retained, the resolved address duplicated, the extra bag deep-copied;
    // the copy is never reconnecting after a restart and has no client cache folder.
    VDatabaseStartupParameters(const VDatabaseStartupParameters& other);
    VDatabaseStartupParameters& operator=(const VDatabaseStartupParameters&) = delete;
    ~VDatabaseStartupParameters() override;

    // Null when the file does not exist; otherwise a new record (count 1) on which LoadFromFile
    // ran, whatever it answered.
    static VDatabaseStartupParameters* CreateFromFile(const nuxo::VFolder& folder, const nuxo::VString& name);
    static VDatabaseStartupParameters* CreateFromFile(nuxo::VFile& file);

    // True when the file was parsed as a "database_shortcut" document; otherwise the record is
    // unchanged. A null or missing file gives false.
    bool LoadFromFile(const nuxo::VFile* file);
    // Replaces the content in place; the cache folder name, TLS, reconnecting, keep-running,
    // dataless and journal fields survive a remote bag.
    void LoadFromBag(const nuxo::VValueBag& bag);
    // Writes the keys into the bag, replacing those present; other keys stay as they were.
    void SaveToBag(nuxo::VValueBag& bag) const;
    // Writes the record alone as a shortcut file (WriteShortcutFile).
    nuxo::VError SaveToFile(const nuxo::VFile& file) const;

    // The attributes of a "database_shortcut" document; false for a file that cannot be read or
    // parsed, or whose root is another element. No error stays on the caller's stack.
    static bool ReadShortcutFile(const nuxo::VFile& file, nuxo::VValueBag& outBag);
    // The one writer of shortcut files (restart files, the built client's server, favorites): the
    // file is made readable and writable by its owner only before the bag is written, since it
    // holds the password digest.
    static nuxo::VError WriteShortcutFile(const nuxo::VValueBag& bag, const nuxo::VFile& file);
    // The record a restart begins with; null without server name and structure file.
    VDatabaseStartupParameters* CloneForRestart() const;

    // ---- login
    void SetLoginUser(const nuxo::VString& userName, const nuxo::VString& password, const nuxo::VString& digest);
    void GetLoginUser(nuxo::VString& outUserName, nuxo::VString& outPassword, nuxo::VString& outDigest) const;
    // From "user_name", "password" and "md5_password"; false, nothing changed, for a null bag or
    // one with neither a user name nor a digest.
    bool SetLoginUser(const nuxo::VValueBag* bag);

    // ---- server
    // The resolved address passes to the record (may be null).
    void SetServerToConnect(const nuxo::VString& serverName, const nuxo::VString& serverAddress, FindAddrPtr resolved);
    void GetServerName(nuxo::VString& outName) const { outName = fServerName; }
    bool IsRemote() const { return !fServerName.IsEmpty(); }
    const nuxo::VString& GetServerAddress() const { return fServerAddress; }
    void SetServerAddress(const nuxo::VString& address) { fServerAddress = address; }
    FindAddrPtr GetResolvedAddress() const { return fResolvedAddress; }
    // The record owns the new address; the old one is freed unless it is the same.
    void SetResolvedAddress(FindAddrPtr address);
    bool GetServerUsesTLS() const { return fServerUsesTLS; }
    void SetServerUsesTLS(bool value) { fServerUsesTLS = value; }
    const nuxo::VString& GetCacheFolderName() const { return fCacheFolderName; }
    void SetCacheFolderName(const nuxo::VString& name) { fCacheFolderName = name; }
    bool GetOpenLoginDialog() const { return fOpenLoginDialog; }
    void SetOpenLoginDialog(bool value) { fOpenLoginDialog = value; }
    bool GetClearCacheFolder() const { return fClearCacheFolder; }
    void SetClearCacheFolder(bool value) { fClearCacheFolder = value; }
    bool IsReconnectingAfterRestart() const { return fReconnectingAfterRestart; }
    void SetReconnectingAfterRestart(bool value) { fReconnectingAfterRestart = value; }
    // With a new reference for the caller (null when none).
    nuxo::VFolder* RetainClientCacheFolder() const;
    void SetClientCacheFolder(nuxo::VFolder* folder);

    // ---- files (getters do not retain; setters retain the new file before releasing the old)
    nuxo::VFile* GetStructureFile() const { return fStructureFile; }
    void SetStructureFile(nuxo::VFile* file) { _SetFile(fStructureFile, file); }
    nuxo::VFile* GetDataFile() const { return fDataFile; }
    void SetDataFile(nuxo::VFile* file) { _SetFile(fDataFile, file); }
    nuxo::VFile* GetDefinitionImportFile() const { return fDefinitionImportFile; }
    void SetDefinitionImportFile(nuxo::VFile* file) { _SetFile(fDefinitionImportFile, file); }
    nuxo::VFile* GetResourcesImportFile() const { return fResourcesImportFile; }
    void SetResourcesImportFile(nuxo::VFile* file) { _SetFile(fResourcesImportFile, file); }
    nuxo::VFile* GetExplorerGroupsFile() const { return fExplorerGroupsFile; }
    void SetExplorerGroupsFile(nuxo::VFile* file) { _SetFile(fExplorerGroupsFile, file); }

    // ---- modes and flags
    int32_t GetStructureOpeningMode() const { return fStructureOpeningMode; }
    void SetStructureOpeningMode(int32_t mode) { fStructureOpeningMode = mode; }
    bool GetCreateStructureFile() const { return fCreateStructureFile; }
    void SetCreateStructureFile(bool value) { fCreateStructureFile = value; }
    bool GetCreateDataFile() const { return fCreateDataFile; }
    void SetCreateDataFile(bool value) { fCreateDataFile = value; }
    bool GetSkipOnStartupMethod() const { return fSkipOnStartupMethod; }
    void SetSkipOnStartupMethod(bool value) { fSkipOnStartupMethod = value; }
    int32_t GetStructureConversionMode() const { return fStructureConversionMode; }
    void SetStructureConversionMode(int32_t mode) { fStructureConversionMode = mode; }
    int32_t GetDataConversionMode() const { return fDataConversionMode; }
    void SetDataConversionMode(int32_t mode) { fDataConversionMode = mode; }
    uint64_t GetStructureFormatVersion() const { return fStructureFormatVersion; }
    void SetStructureFormatVersion(uint64_t version) { fStructureFormatVersion = version; }
    int32_t GetDataOpeningMode() const { return fDataOpeningMode; }
    void SetDataOpeningMode(int32_t mode) { fDataOpeningMode = mode; }
    bool GetOpenTools() const { return fOpenTools; }
    void SetOpenTools(bool value) { fOpenTools = value; }
    bool GetAllowedToOpenOneVersionMoreRecentData() const { return fAllowedToOpenOneVersionMoreRecentData; }
    void SetAllowedToOpenOneVersionMoreRecentData(bool value) { fAllowedToOpenOneVersionMoreRecentData = value; }
    bool GetOpenPrimaryKeyAssistant() const { return fOpenPrimaryKeyAssistant; }
    void SetOpenPrimaryKeyAssistant(bool value) { fOpenPrimaryKeyAssistant = value; }
    bool GetReopenDesignWindows() const { return fReopenDesignWindows; }
    void SetReopenDesignWindows(bool value) { fReopenDesignWindows = value; }
    bool GetKeepRunningWithoutDatabase() const { return fKeepRunningWithoutDatabase; }
    void SetKeepRunningWithoutDatabase(bool value) { fKeepRunningWithoutDatabase = value; }
    bool GetDataless() const { return fDataless; }
    void SetDataless(bool value) { fDataless = value; }
    // 0 no journal, 1 journal, 2 the default policy.
    int32_t GetUseJournalFile() const { return fUseJournalFile; }
    void SetUseJournalFile(int32_t value) { fUseJournalFile = value; }
    // Null when a shortcut gave none.
    const nuxo::VString& GetUserParam() const { return fUserParam; }
    void SetUserParam(const nuxo::VString& value) { fUserParam = value; }

    // Made empty on first call; never null.
    nuxo::VValueBag* GetExtraBag();

    // The server name; for a local record the package folder's name when the structure file lies
    // in a ".zqbase" folder, otherwise the structure file's name, both without extension.
    void GetDatabaseName(nuxo::VString& outName) const;

private:
    static void _SetFile(nuxo::VFile*& ioField, nuxo::VFile* file);

    nuxo::VString fUserName;
    nuxo::VString fPassword;
    nuxo::VString fPasswordDigest;
    nuxo::VValueBag* fExtraBag = nullptr;
    int32_t fStructureOpeningMode = 0;
    nuxo::VString fServerName;
    nuxo::VString fServerAddress;
    bool fServerUsesTLS = false;
    nuxo::VString fCacheFolderName;
    FindAddrPtr fResolvedAddress = nullptr;
    bool fOpenLoginDialog = false;
    bool fClearCacheFolder = false;
    bool fReconnectingAfterRestart = false;
    nuxo::VFile* fStructureFile = nullptr;
    bool fCreateStructureFile = false;
    nuxo::VFile* fDataFile = nullptr;
    bool fCreateDataFile = false;
    bool fSkipOnStartupMethod = false;
    int32_t fStructureConversionMode = 0;
    int32_t fDataConversionMode = 0;
    uint64_t fStructureFormatVersion = 0;
    int32_t fDataOpeningMode = 1;
    bool fOpenTools = false;
    bool fAllowedToOpenOneVersionMoreRecentData = false;
    bool fOpenPrimaryKeyAssistant = false;
    bool fReopenDesignWindows = true;
    bool fKeepRunningWithoutDatabase = false;
    bool fDataless = false;
    nuxo::VString fUserParam;
    nuxo::VFile* fDefinitionImportFile = nullptr;
    nuxo::VFile* fResourcesImportFile = nullptr;
    nuxo::VFile* fExplorerGroupsFile = nullptr;
    int32_t fUseJournalFile = 2;
    nuxo::VFolder* fClientCacheFolder = nullptr;
};
