// The project methods that method text of one process called, by the name token written in the
// call: each name is looked up in the database's catalogue once, and again only after the
// catalogue changed (its stamp moved on). A database without a stamp is asked at every call.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

class ILanguageDatabase;
class ILanguageMethod;

class VZqMethodCallCache {
public:
    VZqMethodCallCache() = default;
    ~VZqMethodCallCache();
    VZqMethodCallCache(const VZqMethodCallCache&) = delete;
    VZqMethodCallCache& operator=(const VZqMethodCallCache&) = delete;

    // The runnable method of that token name (length-prefixed) in the database, retained; null
    // when the catalogue has none.
    ILanguageMethod* RetainMethod(ILanguageDatabase* database, const uint8_t* tokenName);
    void Clear();

private:
    struct Entry {
        uint32_t stamp = 0;
        ILanguageMethod* method = nullptr;  // retained; null: the catalogue has no such method
    };
    const ILanguageDatabase* fDatabase = nullptr;
    std::unordered_map<std::string, Entry> fEntries;
};
