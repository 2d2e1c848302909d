#include "VZqMethodCallCache.h"

#include "LanguageDatabase.h"
#include "TokenStrings.h"

VZqMethodCallCache::~VZqMethodCallCache() { Clear(); }

void VZqMethodCallCache::Clear() {
    for (auto& entry : fEntries)
        if (entry.second.method != nullptr) entry.second.method->Release();
    fEntries.clear();
}

ILanguageMethod* VZqMethodCallCache::RetainMethod(ILanguageDatabase* database, const uint8_t* tokenName) {
    if (database == nullptr || tokenName == nullptr) return nullptr;
    nuxo::VString name;
    TokenStringToVString(tokenName, name);
    const uint32_t stamp = database->GetMethodCatalogStamp();
    if (stamp == 0) return database->RetainRunnableMethodInfo(name);
    if (fDatabase != database) {
        Clear();
        fDatabase = database;
    }
    std::string key(reinterpret_cast<const char*>(tokenName + 1), tokenName[0]);
    Entry& entry = fEntries[key];
    if (entry.stamp != stamp) {
        if (entry.method != nullptr) entry.method->Release();
        entry.method = database->RetainRunnableMethodInfo(name);
        entry.stamp = stamp;
    }
    if (entry.method != nullptr) entry.method->Retain();
    return entry.method;
}
