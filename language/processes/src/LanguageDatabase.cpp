#include "LanguageDatabase.h"

ILanguageDatabase* gLanguageDatabase = nullptr;
ILanguageDatabase* gLanguageDesignDatabase = nullptr;

ILanguageTable* ILanguageTable::SubTableOf(ILanguageTable* table, int16_t field) {
    if (table == nullptr) return nullptr;
    if (field == 0) return table;
    return table->IsFieldSubTable(field) ? table->GetSubTable(field) : nullptr;
}

void ILanguageTable::GetDecoratedName(const ILanguageTable* table, nuxo::VString& outText, bool virtualNames) {
    outText.Clear();
    if (table == nullptr) return;
    nuxo::VString name;
    if (virtualNames)
        table->GetVirtualName(name);
    else
        table->GetName(name);
    outText.AppendUniChar(u'[');
    outText.AppendString(name);
    outText.AppendUniChar(u']');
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

ILanguageConstants* GetLanguageConstants() {
    const ILanguageDatabase* database = gLanguageDatabase != nullptr ? gLanguageDatabase : gLanguageDesignDatabase;
    return database != nullptr ? database->GetConstantsManager() : nullptr;
}

ILanguagePlugins* GetLanguagePlugins() {
    return gLanguageDatabase != nullptr ? gLanguageDatabase->GetPluginList() : nullptr;
}
