// The formula cache over a counting tokenizer: hits and misses by recency, keys with tables and
// the starred flag, capacity 0, failures, and formulas dropped while an evaluation holds them.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "TokenTestSupport.h"
#include "VZqFormulaBuilder.h"
#include "VZqFormulaCache.h"
#include "nuxo/VString.h"

namespace {

class CountingTokenizer : public IFormulaTokenizer {
public:
    calcrec** Tokenize(ILanguageTable* /*table*/, const nuxo::VString& text, ILanguageDatabase* /*database*/,
                       bool webActionMethodsOnly, bool option) override {
        ++fCalls;
        fLastWebOnly = webActionMethodsOnly;
        fLastOption = option;
        if (fFail) return nullptr;
        VZqFormulaBuilder builder;
        builder.PutConstant(text);
        return builder.Create();
    }
    void GetTableName(ILanguageTable* table, nuxo::VString& outName) override {
        outName = nuxo::VString(fTableNames[table].c_str());
    }
    int fCalls = 0;
    bool fFail = false;
    bool fLastWebOnly = false;
    bool fLastOption = false;
    std::map<ILanguageTable*, std::string> fTableNames;
};

// Tables are only passed through and named; any distinct addresses stand for them.
ILanguageTable* Table(int n) {
    static char tables[4];
    return reinterpret_cast<ILanguageTable*>(&tables[n]);
}

class FormulaCache : public ::testing::Test {
protected:
    void SetUp() override { SetFormulaTokenizer(&fTokenizer); }
    void TearDown() override { SetFormulaTokenizer(nullptr); }

    int Ask(VZqFormulaCache& cache, std::initializer_list<const char*> texts) {
        for (const char* text : texts) EXPECT_NE(nullptr, cache.GetFormula(nullptr, nuxo::VString(text), false));
        return fTokenizer.fCalls;
    }

    CountingTokenizer fTokenizer;
};

TEST_F(FormulaCache, TheLeastRecentlyUsedIsDropped) {
    VZqFormulaCache one(nullptr, 1, false);
    EXPECT_EQ(3, Ask(one, {"A", "B", "A"}));
    fTokenizer.fCalls = 0;
    VZqFormulaCache two(nullptr, 2, false);
    EXPECT_EQ(2, Ask(two, {"A", "B", "A"}));
    EXPECT_EQ(3, Ask(two, {"C", "A"})) << "A was used after B, so C dropped B";
    EXPECT_EQ(4, Ask(two, {"B"}));
    EXPECT_EQ(2u, two.GetCount());
}

TEST_F(FormulaCache, AHitGivesTheSameFormula) {
    VZqFormulaCache cache(nullptr, 4, true);
    calcrec** first = cache.GetFormula(nullptr, nuxo::VString("1+1"), false);
    calcrec** again = cache.GetFormula(nullptr, nuxo::VString("1+1"), false);
    EXPECT_EQ(first, again);
    EXPECT_EQ(1, fTokenizer.fCalls);
    EXPECT_TRUE(fTokenizer.fLastOption) << "the cache's option reaches the tokenizer";
    champoper token;
    int16_t position = 0;
    getchamp(first, &token, &position);
    EXPECT_EQ(constante, token.type);
}

TEST_F(FormulaCache, TablesAndTheStarredFlagMakeKeysOfTheirOwn) {
    fTokenizer.fTableNames[Table(1)] = "People";
    fTokenizer.fTableNames[Table(2)] = "Cities";
    VZqFormulaCache cache(nullptr, 10, false);
    nuxo::VString text("Name");
    cache.GetFormula(nullptr, text, false);
    cache.GetFormula(Table(1), text, false);
    cache.GetFormula(Table(2), text, false);
    cache.GetFormula(Table(1), text, true);
    EXPECT_TRUE(fTokenizer.fLastWebOnly);
    EXPECT_EQ(4, fTokenizer.fCalls);
    EXPECT_EQ(4u, cache.GetCount());
    cache.GetFormula(Table(1), text, false);
    cache.GetFormula(nullptr, text, false);
    EXPECT_EQ(4, fTokenizer.fCalls);
    // A text that spells another key's suffix is still its own key.
    cache.GetFormula(nullptr, nuxo::VString("Name\rPeople"), false);
    EXPECT_EQ(5, fTokenizer.fCalls);
}

TEST_F(FormulaCache, CapacityZeroAndFailuresCacheNothing) {
    VZqFormulaCache none(nullptr, 0, false);
    EXPECT_EQ(nullptr, none.GetFormula(nullptr, nuxo::VString("A"), false));
    EXPECT_EQ(0, fTokenizer.fCalls);

    VZqFormulaCache cache(nullptr, 2, false);
    fTokenizer.fFail = true;
    EXPECT_EQ(nullptr, cache.GetFormula(nullptr, nuxo::VString("A"), false));
    EXPECT_EQ(0u, cache.GetCount());
    fTokenizer.fFail = false;
    EXPECT_NE(nullptr, cache.GetFormula(nullptr, nuxo::VString("A"), false));
    EXPECT_EQ(2, fTokenizer.fCalls);

    // Without a tokenizer of its own the line parser answers.
    SetFormulaTokenizer(nullptr);
    EXPECT_NE(nullptr, cache.GetFormula(nullptr, nuxo::VString("B"), false));
    EXPECT_EQ(2, fTokenizer.fCalls);
}

TEST_F(FormulaCache, AHeldFormulaOutlivesItsEntry) {
    VZqFormulaCache cache(nullptr, 1, false);
    VZqCachedFormula* held = cache.RetainFormula(nullptr, nuxo::VString("\"kept\""), false);
    ASSERT_NE(nullptr, held);
    cache.GetFormula(nullptr, nuxo::VString("other"), false);  // drops the held one
    EXPECT_EQ(1u, cache.GetCount());
    champoper token;
    int16_t position = 0;
    getchamp(held->GetFormula(), &token, &position);
    EXPECT_EQ(constante, token.type);
    EXPECT_EQ(6, token.payload[2]);
    EXPECT_EQ(1, held->GetRefCount());
    held->Release();  // frees it: the leak checker sees nothing left

    VZqCachedFormula* second = cache.RetainFormula(nullptr, nuxo::VString("other"), false);
    cache.Resize(3);
    EXPECT_EQ(0u, cache.GetCount());
    position = 0;
    getchamp(second->GetFormula(), &token, &position);
    EXPECT_EQ(constante, token.type);
    second->Release();

    cache.GetFormula(nullptr, nuxo::VString("x"), false);
    cache.Resize(3);
    EXPECT_EQ(1u, cache.GetCount()) << "the same capacity keeps the entries";
}

}  // namespace
