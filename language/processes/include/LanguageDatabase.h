// What the language asks of the open database: its language settings, its structure (tables,
// fields, subtables and their virtual-structure names), its named constants, its project methods
// and the loaded plug-ins. The language sits below the database module, so it reads through these
// interfaces; the database module implements them over its own objects (the open database, its
// table proxies, its constants manager, the plug-in host) and installs the open database here.
// Tests give fakes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VString.h"
#include "nuxo/VUUID.h"

struct champoper;
template <int N>
struct champvar_template;
using champvar = champvar_template<256>;
class VZqTokens;

// One table (or the subtable of a subtable field).
class ILanguageTable {
public:
    virtual ~ILanguageTable() = default;

    // The subtable of a subtable field answers its master table's number.
    virtual int16_t GetTableNo() const = 0;
    virtual int32_t CountFields() const = 0;
    virtual bool FieldExists(int16_t field) const = 0;
    // The valid field numbers in order.
    virtual void GetValidFields(std::vector<int16_t>& outFields) const = 0;
    // Deleted (trashed) tables are not offered.
    virtual bool IsDeleted() const = 0;
    virtual bool IsFieldSubTable(int16_t field) const = 0;
    // The subtable a subtable field holds; null otherwise.
    virtual ILanguageTable* GetSubTable(int16_t field) = 0;
    virtual void GetName(nuxo::VString& outName) const = 0;
    virtual void GetFieldName(int16_t field, nuxo::VString& outName) const = 0;
    // The names of the database's virtual structure; the structure's own names where it has none.
    virtual void GetVirtualName(nuxo::VString& outName) const { GetName(outName); }
    virtual void GetVirtualFieldName(int16_t field, nuxo::VString& outName) const { GetFieldName(field, outName); }
    // The name written before a field's name: "[" name "]" for a table; a subtable writes its
    // master's and the field holding it, "[Master]Field'".
    virtual void DecorateName(nuxo::VString& outText, bool virtualNames) const;

    // The subtable of a field, the table itself for field 0; null for none.
    static ILanguageTable* SubTableOf(ILanguageTable* table, int16_t field);
    // "[" name "]" (empty for none), and that followed by the field's name; by the
    // virtual-structure names when asked.
    static void GetDecoratedName(const ILanguageTable* table, nuxo::VString& outText, bool virtualNames);
    static void GetDecoratedFieldName(const ILanguageTable* table, int16_t field, nuxo::VString& outText,
                                      bool virtualNames);
};

// The named constants of a database, designated in tokens by their token strings.
class ILanguageConstants {
public:
    virtual ~ILanguageConstants() = default;
    // The name of the constant an `xconstant` token designates (empty when none).
    virtual void GetName(const champoper* token, nuxo::VString& outName) const = 0;
    // Writes the constant token of a named constant into the record; false for another name.
    virtual bool BuildTokenFromName(const nuxo::VString& name, champoper* outRecord) const = 0;
    // Appends the names that begin with the prefix: at most three unless all.
    virtual void FindBeginsWith(const nuxo::VString& prefix, std::vector<nuxo::VString>& outNames, bool all) const = 0;
    // The value of the constant a token designates; undefined (and false) when none.
    virtual bool GetValue(const champoper* token, champvar* outValue) const;
};

// The plug-ins loaded by the process and their commands. Commands carry process-wide numbers: a
// plug-in's first command number plus the command's index within it (from 1).
class ILanguagePlugins {
public:
    virtual ~ILanguagePlugins() = default;
    virtual int32_t CountPlugins() const = 0;
    // Of the plug-in at an index (from 1).
    virtual int32_t GetNthPluginNumber(int32_t index) const = 0;
    virtual int32_t GetNthPluginFirstCommand(int32_t index) const = 0;
    virtual int32_t GetPluginCommandCount() const = 0;
    // Of a process-wide command number (1 to the command count); 0 or an empty name outside.
    virtual int32_t GetPluginCommandPluginIndex(int32_t command) const = 0;
    virtual int32_t GetPluginCommandSubIndex(int32_t command) const = 0;
    virtual void GetPluginCommandName(int32_t command, nuxo::VString& outName) const = 0;
    virtual int32_t GetPluginCommandParamCount(int32_t command) const = 0;
    // The command of that name, 0 when none.
    virtual int32_t FindPluginCommandByName(const nuxo::VString& name) const = 0;

    // The index of the loaded plug-in with that number, 0 when none.
    int32_t FindPlugin(int32_t pluginNumber) const;
};

class ILanguageDatabase;
class VCodeDescriptor;
class VDBLanguageContext;
class VDBLanguageRoot;
template <int N>
struct champvar_template;
using champvar = champvar_template<256>;
class VParameters;
class VZqTokens;

// A project method of the database.
class ILanguageMethod : public nuxo::IRefCountable {
public:
    virtual void GetName(nuxo::VString& outName) const = 0;
    virtual bool IsVisible(bool flag) const = 0;
    // The method may be called as a web action.
    virtual bool IsZqActionAllowed() const = 0;
    // What running the method asks.
    virtual int32_t GetID() const { return 0; }
    virtual bool IsTrashed() const { return false; }
    // Set to execute on the server.
    virtual bool IsRemote() const { return false; }
    virtual ILanguageDatabase* GetDatabase() const { return nullptr; }
    // Whether the current user may run it.
    virtual bool IsAllowed() const { return true; }
    // The declared thread safety: 2 thread-safe.
    virtual int32_t GetThreadSafety() const { return 0; }
};

// The database's resource file, where the language stores its pseudo-resources.
class ILanguageResourceFile {
public:
    virtual ~ILanguageResourceFile() = default;
    // Writes the block as the resource of that type and number; 0 or the write's error code.
    virtual int32_t WriteResource(uint32_t type, int32_t number, const void* data, size_t size) = 0;
    // A number that no resource of the type has yet.
    virtual int32_t GetUniqueNumber(uint32_t type) = 0;
    // Lets go of the copy of the resource the manager keeps in memory, if any.
    virtual void ReleaseResource(uint32_t type, int32_t number) = 0;
};

// An open database as the language sees it.
class ILanguageDatabase {
public:
    virtual ~ILanguageDatabase() = default;
    // The object-syntax setting, and whether token strings are UTF-8 (else Mac Roman).
    virtual bool WithDotSyntax() const = 0;
    virtual bool WithUnicodeTokens() const = 0;
    virtual int16_t GetLastTableNo() const = 0;
    // The table of a number, null when there is none.
    virtual ILanguageTable* GetCritHandle(int16_t table) const = 0;
    // The number of the table of that name in the engine (exact name), 0 when none.
    virtual int16_t FindTableNoByEngineName(const nuxo::VString& name) const = 0;
    virtual ILanguageConstants* GetConstantsManager() const = 0;
    // Null when no plug-in is loaded.
    virtual ILanguagePlugins* GetPluginList() const = 0;
    // The project method of that name that may be run, retained; null when none.
    virtual ILanguageMethod* RetainRunnableMethodInfo(const nuxo::VString& name) const = 0;
    // The project methods' names, in the catalogue's order.
    virtual void GetMethodNames(std::vector<nuxo::VString>& outNames) const = 0;
    // A number that moves on whenever the method catalogue (or a component's) changes, so that
    // callers may keep what they looked up by name; 0 when the database keeps none.
    virtual uint32_t GetMethodCatalogStamp() const { return 0; }
    // The resource file; null when the database has none.
    virtual ILanguageResourceFile* GetResourceFile() const { return nullptr; }
    // The tokens of the project method of that number from the method repository, retained; null
    // with outError set when they cannot be loaded (-1 damaged, -108 memory, 32700 when the byte
    // order could not be converted).
    virtual VZqTokens* RetainMethodTokens(int32_t, int16_t* outError) const {
        if (outError != nullptr) *outError = -1;
        return nullptr;
    }

    // What running code asks. The database's name, as call chains show it.
    virtual void GetName(nuxo::VString& outName) const { outName.Clear(); }
    // Text is kept as Unicode in the language's values.
    virtual bool WithUnicodeLanguage() const { return true; }
    // Dates written as JSON dates.
    virtual bool WithJSONDate() const { return false; }
    // Times written to JSON as milliseconds rather than seconds.
    virtual bool GetTimeAsMillisecondsInJSON() const { return false; }
    virtual bool IsHostDatabaseRemote() const { return false; }
    // The components, from 1; null out of range.
    virtual int32_t CountComponents() const { return 0; }
    virtual ILanguageDatabase* GetNthComponent(int32_t) const { return nullptr; }
    // A new language context of the current process for this database (a component's names the
    // host's as parent), or null.
    virtual VDBLanguageContext* CreateLanguageContext(VDBLanguageContext*) { return nullptr; }
    // The method repository: the tokenised lines and parameter declarations of the code (each
    // retained for the caller, tokens null when the method has no code); an error code.
    virtual int16_t LoadMethod(const VCodeDescriptor& code, VZqTokens** outTokens, VParameters** outParameters);
    // Runs the context's error-handler method with the error variables set: see the context.
    virtual void ExecuteOnErrorCallback(VDBLanguageContext* context, int16_t code);
    // What a process's language context asks of its database context (GetBaseContext) when it is
    // reset or re-initialised: the records its tables pushed popped; the database context back to
    // its initial state. Nothing when the process has no database context.
    virtual void PopAllRecords(VDBLanguageContext*) {}
    virtual void ReinitBaseContext(VDBLanguageContext*) {}

    // What the processes ask. The language context of the calling process, with the contexts of
    // the components, under the identifier of its engine context (null: a new one); false when it
    // cannot be made. The flag is the inverse of the process's start-up option 0x01.
    virtual bool CreateLanguageContextsForCurrentTask(const nuxo::VUUID& contextID, bool flag);
    // 1 while the database starts, 2 once its start-up has completed.
    virtual int32_t GetStartupStatus() const { return 2; }
    // The language root (not retained), null when none.
    virtual VDBLanguageRoot* GetLanguageRoot() const { return nullptr; }
    // Database methods by number: 1 On Startup, 3 On Exit, 14 the system events.
    virtual bool IsDatabaseMethodDefined(int32_t) const { return false; }
    // Runs one in the context with the values (element 0 the result); its code, -1 when it does
    // not exist.
    virtual int32_t ExecuteDatabaseMethod(VDBLanguageContext*, int32_t, int32_t, int32_t, champvar**) { return -1; }
    // Tells every component the host's event: 3 before On Exit, 4 after.
    virtual void ExecuteComponentsOnHostDatabaseEvent(VDBLanguageContext*, int32_t) {}
    virtual bool IsBackupRunning() const { return false; }
    // Whether the current user may edit the design object of that kind ('CCZq' for code) and
    // identifier, for the access group and security token given (none: the current user).
    virtual bool IsObjectEditable(uint32_t /*kind*/, int32_t /*id*/, int32_t /*group*/, const void* /*token*/) const {
        return true;
    }
    // A new descriptor (count 1) of the project method that running it by name found.
    virtual VCodeDescriptor* CreateProjectMethodDescriptor(int32_t id, const nuxo::VString& name);
};

// The open application database (null when none is open), and the design database that stands in
// for it where a constants manager is needed; the database module sets them.
extern ILanguageDatabase* gLanguageDatabase;
extern ILanguageDatabase* gLanguageDesignDatabase;

// The table of a number in the open database (or the one given); null without one.
ILanguageTable* GetLanguageTable(int16_t table);
ILanguageTable* GetLanguageTable(const ILanguageDatabase* database, int16_t table);
// The first table, in number order, whose name matches (wildcards allowed, diacritics ignored;
// virtual-structure names when asked); deleted tables do not count. 0 when none.
int16_t FindLanguageTableByName(const ILanguageDatabase* database, const nuxo::VString& name, bool virtualNames);
// The field of the table whose name matches, 0 when none.
int16_t FindLanguageFieldByName(const ILanguageTable* table, const nuxo::VString& name, bool virtualNames);
// The constants of the open database, else of the design database; null without either.
ILanguageConstants* GetLanguageConstants();
// The plug-ins of the open database; null without one or without plug-ins.
ILanguagePlugins* GetLanguagePlugins();
