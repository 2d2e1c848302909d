#include "LanguageDatabase.h"
#include "calculs.h"

#include "VCodeDescriptor.h"
#include "VDBLanguageContext.h"
#include "VZqTask.h"
#include "VZqTokens.h"

ILanguageDatabase* gLanguageDatabase = nullptr;
ILanguageDatabase* gLanguageDesignDatabase = nullptr;

ILanguageTable* ILanguageTable::SubTableOf(ILanguageTable* table, int16_t field) {
    if (table == nullptr) return nullptr;
    if (field == 0) return table;
    return table->IsFieldSubTable(field) ? table->GetSubTable(field) : nullptr;
}

void ILanguageTable::DecorateName(nuxo::VString& outText, bool virtualNames) const {
    nuxo::VString name;
    if (virtualNames)
        GetVirtualName(name);
    else
        GetName(name);
    outText.AppendUniChar(u'[');
    outText.AppendString(name);
    outText.AppendUniChar(u']');
}

void ILanguageTable::GetDecoratedName(const ILanguageTable* table, nuxo::VString& outText, bool virtualNames) {
    outText.Clear();
    if (table != nullptr) table->DecorateName(outText, virtualNames);
}

void ILanguageTable::GetDecoratedFieldName(const ILanguageTable* table, int16_t field, nuxo::VString& outText,
                                           bool virtualNames) {
    GetDecoratedName(table, outText, virtualNames);
    if (table == nullptr) return;
    nuxo::VString name;
    if (virtualNames)
        table->GetVirtualFieldName(field, name);
    else
        table->GetFieldName(field, name);
    outText.AppendString(name);
}

int32_t ILanguagePlugins::FindPlugin(int32_t pluginNumber) const {
    for (int32_t i = 1; i <= CountPlugins(); ++i)
        if (GetNthPluginNumber(i) == pluginNumber) return i;
    return 0;
}

ILanguageTable* GetLanguageTable(int16_t table) { return GetLanguageTable(gLanguageDatabase, table); }

ILanguageTable* GetLanguageTable(const ILanguageDatabase* database, int16_t table) {
    if (database == nullptr || table <= 0) return nullptr;
    return database->GetCritHandle(table);
}

int16_t FindLanguageTableByName(const ILanguageDatabase* database, const nuxo::VString& name, bool virtualNames) {
    if (database == nullptr || name.IsEmpty()) return 0;
    nuxo::VString tableName;
    for (int16_t n = 1; n > 0 && n <= database->GetLastTableNo(); ++n) {
        const ILanguageTable* table = database->GetCritHandle(n);
        if (table == nullptr || table->IsDeleted()) continue;
        if (virtualNames)
            table->GetVirtualName(tableName);
        else
            table->GetName(tableName);
        if (tableName.EqualToString_Like(name, false)) return n;
    }
    return 0;
}

int16_t FindLanguageFieldByName(const ILanguageTable* table, const nuxo::VString& name, bool virtualNames) {
    if (table == nullptr || name.IsEmpty()) return 0;
    std::vector<int16_t> fields;
    table->GetValidFields(fields);
    nuxo::VString fieldName;
    for (int16_t field : fields) {
        if (virtualNames)
            table->GetVirtualFieldName(field, fieldName);
        else
            table->GetFieldName(field, fieldName);
        if (fieldName.EqualToString_Like(name, false)) return field;
    }
    return 0;
}

ILanguageConstants* GetLanguageConstants() {
    const ILanguageDatabase* database = gLanguageDatabase != nullptr ? gLanguageDatabase : gLanguageDesignDatabase;
    return database != nullptr ? database->GetConstantsManager() : nullptr;
}

ILanguagePlugins* GetLanguagePlugins() {
    return gLanguageDatabase != nullptr ? gLanguageDatabase->GetPluginList() : nullptr;
}

// The repository gives the lines; declarations come with the method's own "#DECLARE" line.
int16_t ILanguageDatabase::LoadMethod(const VCodeDescriptor& code, VZqTokens** outTokens, VParameters** outParameters) {
    int16_t error = 0;
    VZqTokens* tokens = RetainMethodTokens(code.GetMethodID(), &error);
    if (outTokens != nullptr)
        *outTokens = tokens;
    else if (tokens != nullptr)
        tokens->Release();
    if (outParameters != nullptr) *outParameters = nullptr;
    return tokens != nullptr ? 0 : error;
}

VCodeDescriptor* ILanguageDatabase::CreateProjectMethodDescriptor(int32_t id, const nuxo::VString& name) {
    return new VLanguageMethodDesc(this, id, name);
}

void ILanguageDatabase::ExecuteOnErrorCallback(VDBLanguageContext* context, int16_t code) {
    if (context != nullptr) context->ExecuteOnErrorCallback(code);
}

bool ILanguageDatabase::CreateLanguageContextsForCurrentTask(const nuxo::VUUID& contextID, bool) {
    VZqTask* process = GetCurrentZqTask();
    if (process == nullptr)
        return false;
    VDBLanguageContext* context = CreateLanguageContext(nullptr);
    if (context == nullptr)
        return false;
    if (!context->CreateComponentsLanguageContexts()) {
        context->ReleaseComponentContexts();
        context->Release();
        return false;
    }
    // The engine context is new unless the creator named one.
    process->SetEngineContextID(contextID.IsNull() ? nuxo::VUUID(true) : contextID);
    process->SetLanguageContext(context);
    context->Release();
    return true;
}

bool ILanguageConstants::GetValue(const champoper*, champvar* outValue) const {
    outValue->kind = typkind_undefined;
    outValue->flags = 0;
    return false;
}
