// The formulas a language process made from texts (formulas handed to commands as text), kept by
// text so that the same text is tokenised once, the least recently used dropped first. The cache
// shares ownership of its formulas with whoever retains one: a formula dropped while an evaluation
// still holds it is freed when that evaluation lets go of it.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "vzqtokens.h"

namespace nuxo {
class VString;
}
class ILanguageTable;
class ILanguageDatabase;

// What the cache asks of the tokenizer: the line parser, unless another is installed (tests count
// the calls with one of their own).
class IFormulaTokenizer {
public:
    virtual ~IFormulaTokenizer() = default;
    // A new formula parsed from the text (the caller owns it), or null.
    virtual calcrec** Tokenize(ILanguageTable* table, const nuxo::VString& text, ILanguageDatabase* database,
                               bool webActionMethodsOnly, bool option) = 0;
    virtual void GetTableName(ILanguageTable* table, nuxo::VString& outName) = 0;
};

// The process's tokenizer (not owned): the one installed, else the line parser's; null restores it.
void SetFormulaTokenizer(IFormulaTokenizer* tokenizer);
IFormulaTokenizer* GetFormulaTokenizer();
// The tokenizer installed in place of the line parser, or null.
IFormulaTokenizer* GetInstalledFormulaTokenizer();
// A new formula from the text through the tokenizer; null when it fails.
calcrec** wTokenize(ILanguageTable* table, const nuxo::VString& text, ILanguageDatabase* database,
                    bool webActionMethodsOnly, bool option);

// One cached formula, freed with its last reference.
class VZqCachedFormula : public nuxo::IRefCountable {
public:
    explicit VZqCachedFormula(calcrec** formula) : fFormula(formula) {}
    ~VZqCachedFormula() override { DisposeFormula(fFormula); }
    VZqCachedFormula(const VZqCachedFormula&) = delete;
    VZqCachedFormula& operator=(const VZqCachedFormula&) = delete;
    calcrec** GetFormula() const { return fFormula; }

private:
    calcrec** fFormula;
};

class VZqFormulaCache : public nuxo::VObject {
public:
    // Capacity 0 caches nothing and answers null.
    VZqFormulaCache(ILanguageDatabase* database, uint32_t capacity, bool tokenizerOption);
    ~VZqFormulaCache() override = default;
    VZqFormulaCache(const VZqFormulaCache&) = delete;
    VZqFormulaCache& operator=(const VZqFormulaCache&) = delete;

    // The formula of the text (with the table, and starred: only methods allowed as web actions);
    // it stays the cache's and valid until the cache drops it. Null when tokenising fails.
    calcrec** GetFormula(ILanguageTable* table, const nuxo::VString& text, bool starred);
    // The same with one reference for the caller, who releases it: the formula stays valid while
    // held, whatever the cache does meanwhile.
    VZqCachedFormula* RetainFormula(ILanguageTable* table, const nuxo::VString& text, bool starred);
    // A different capacity empties the cache.
    void Resize(uint32_t capacity);

    uint32_t GetCapacity() const { return fCapacity; }
    size_t GetCount() const { return fEntries.size(); }

private:
    struct Entry {
        std::u16string key;
        nuxo::VRefPtr<VZqCachedFormula> formula;
    };
    using Recency = std::list<Entry>;

    VZqCachedFormula* _Find(ILanguageTable* table, const nuxo::VString& text, bool starred);

    ILanguageDatabase* fDatabase;
    uint32_t fCapacity;
    bool fTokenizerOption;
    Recency fRecency;  // least recently used first
    std::unordered_map<std::u16string_view, Recency::iterator> fEntries;  // views of the entries' keys
    std::u16string fKey;  // the key being looked up, kept to spare an allocation per lookup
};
