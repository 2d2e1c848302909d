// The formula cache: a hash map from key to a place in the recency list, whose entries own the
// keys the map's views point into. Each entry holds one reference on its formula.
#include "VZqFormulaCache.h"

#include <atomic>
#include <cstring>
#include <new>

#include "CParser.h"
#include "LanguageDatabase.h"
#include "nuxo/VString.h"

namespace {

// The line parser over the program's dictionary: one formula of the whole text.
class LineParserTokenizer : public IFormulaTokenizer {
public:
    calcrec** Tokenize(ILanguageTable* table, const nuxo::VString& text, ILanguageDatabase* database,
                       bool webActionMethodsOnly, bool) override {
        CParser parser(false, database, false, nullptr);
        parser.SetWebActionMethodsOnly(webActionMethodsOnly);
        parser.Parse(table, text, false, nullptr);
        return parser.CreateCalc();
    }
    void GetTableName(ILanguageTable* table, nuxo::VString& outName) override { table->GetName(outName); }
};

LineParserTokenizer sLineParser;
std::atomic<IFormulaTokenizer*> sTokenizer{nullptr};

IFormulaTokenizer* CurrentTokenizer() {
    IFormulaTokenizer* tokenizer = sTokenizer.load();
    return tokenizer != nullptr ? tokenizer : &sLineParser;
}

void AppendUnits(std::u16string& key, const nuxo::VString& text) {
    size_t start = key.size();
    key.resize(start + size_t(text.GetLength()));
    if (text.GetLength() > 0) std::memcpy(key.data() + start, text.GetCPointer(), size_t(text.GetLength()) * 2);
}

}  // namespace

void SetFormulaTokenizer(IFormulaTokenizer* tokenizer) { sTokenizer.store(tokenizer); }

IFormulaTokenizer* GetFormulaTokenizer() { return CurrentTokenizer(); }

IFormulaTokenizer* GetInstalledFormulaTokenizer() { return sTokenizer.load(); }

calcrec** wTokenize(ILanguageTable* table, const nuxo::VString& text, ILanguageDatabase* database,
                    bool webActionMethodsOnly, bool option) {
    return CurrentTokenizer()->Tokenize(table, text, database, webActionMethodsOnly, option);
}

VZqFormulaCache::VZqFormulaCache(ILanguageDatabase* database, uint32_t capacity, bool tokenizerOption)
    : fDatabase(database), fCapacity(capacity), fTokenizerOption(tokenizerOption) {
    fEntries.max_load_factor(1.0f);
}

VZqCachedFormula* VZqFormulaCache::_Find(ILanguageTable* table, const nuxo::VString& text, bool starred) {
    if (fCapacity == 0) return nullptr;
    try {
        // The flags and the table name's length lead the key, so that no text can spell the key
        // of another text with a table.
        nuxo::VString name;
        if (table != nullptr) {
            CurrentTokenizer()->GetTableName(table, name);
        }
        uint32_t nameLength = uint32_t(name.GetLength());
        fKey.clear();
        fKey.push_back(char16_t((starred ? 1 : 0) | (table != nullptr ? 2 : 0)));
        fKey.push_back(char16_t(nameLength >> 16));
        fKey.push_back(char16_t(nameLength & 0xFFFF));
        AppendUnits(fKey, name);
        AppendUnits(fKey, text);
        auto found = fEntries.find(std::u16string_view(fKey));
        if (found != fEntries.end()) {
            fRecency.splice(fRecency.end(), fRecency, found->second);
            return found->second->formula.Get();
        }
        calcrec** formula = wTokenize(table, text, fDatabase, starred, fTokenizerOption);
        if (formula == nullptr) return nullptr;
        auto held = nuxo::VRefPtr<VZqCachedFormula>::Adopt(new (std::nothrow) VZqCachedFormula(formula));
        if (!held) {
            DisposeFormula(formula);
            return nullptr;
        }
        if (fEntries.size() >= fCapacity) {
            fEntries.erase(std::u16string_view(fRecency.front().key));
            fRecency.pop_front();
        }
        fRecency.push_back(Entry{fKey, held});
        auto last = std::prev(fRecency.end());
        try {
            fEntries.emplace(std::u16string_view(last->key), last);
        } catch (const std::bad_alloc&) {
            fRecency.pop_back();
            throw;
        }
        return held.Get();
    } catch (const std::bad_alloc&) {
        // The containers could not grow: nothing is cached, the entries so far stay consistent.
        return nullptr;
    }
}

calcrec** VZqFormulaCache::GetFormula(ILanguageTable* table, const nuxo::VString& text, bool starred) {
    VZqCachedFormula* found = _Find(table, text, starred);
    return found == nullptr ? nullptr : found->GetFormula();
}

VZqCachedFormula* VZqFormulaCache::RetainFormula(ILanguageTable* table, const nuxo::VString& text, bool starred) {
    VZqCachedFormula* found = _Find(table, text, starred);
    if (found != nullptr) found->Retain();
    return found;
}

void VZqFormulaCache::Resize(uint32_t capacity) {
    if (capacity == fCapacity) return;
    fEntries.clear();
    fRecency.clear();
    fCapacity = capacity;
}
