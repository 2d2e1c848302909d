// Query formulas through the engine: formulas split into criteria, joins and language expressions
// find the same records as the formula evaluated on each record; language expressions travel in
// their stream form, answer only their own process and leave its current record as it was.
#include "DBZqQueryFormula.h"
#include "DatabaseCommandsTestSupport.h"
#include "VDBLanguageExpression.h"
#include "VDBTableContext_dbzq.h"
#include "dbzq/CDBZqQuery.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VPtrStream.h"

namespace {

class QueryFormulas : public database_commands_test::DatabaseCommandsTest {
protected:
    enum : int16_t { kName = 1, kNumber = 2, kFlag = 3 };
    std::vector<structure_test::TableSpec> Tables() const override {
        return {{"T1", {{"f2", DBZQ_STRING, 20}, {"f1", DBZQ_LONG}, {"flag", DBZQ_BOOLEAN}, {"f3", DBZQ_LONG}}}};
    }
    void SetUp() override {
        DatabaseCommandsTest::SetUp();
        const char* names[] = {"abc", "abd", "Bob", "abc", "xyz", "ab"};
        std::string text;
        for (int32_t i = 0; i < 6; ++i)
            text += "CREATE RECORD([T1])\r[T1]f2:=\"" + std::string(names[i]) + "\"\r[T1]f1:=" + std::to_string(i + 1) +
                    "\r[T1]f3:=" + std::to_string(i % 3) + "\r[T1]flag:=" + (i % 2 == 0 ? "True" : "False") +
                    "\rSAVE RECORD([T1])\r";
        ASSERT_EQ(Run(text), 0);
        fTable = Adopt(fBase->RetainTable(1));
    }
    void TearDown() override {
        fTable = nullptr;
        DatabaseCommandsTest::TearDown();
    }

    // The formula of one line of method text, the caller's to dispose.
    calcrec** Formula(const std::string& inText) {
        VRefPtr<VZqTokens> tokens =
            Adopt(VZqTokens::CreateTokens(fDatabase.Get(), sEnglish, false, nullptr, VString(inText.c_str())));
        if (!tokens || tokens->GetLineCount() < 1) return nullptr;
        return DuplicateFormula(tokens->GetLine(1));
    }
    // The records the engine finds for the query, in id order.
    std::vector<int32_t> Found(CDBZqQuery* inQuery) {
        std::vector<int32_t> ids;
        VRefPtr<CDBZqQueryResult> result =
            Adopt(fTable->Query(inQuery, fProcess->GetDBZqBaseContext(), nullptr, nullptr));
        if (result && result->GetSelection() != nullptr)
            for (int32_t i = 1; i <= result->GetSelection()->GetCount(); ++i)
                ids.push_back(int32_t(result->GetSelection()->GetRecordID(i)));
        return ids;
    }
    // The records for which the formula, evaluated with each as the current record, is true.
    std::vector<int32_t> Evaluated(calcrec** inFormula, champvar** inParams, int32_t inCount) {
        std::vector<int32_t> ids;
        VDBTableContext* table = Items();
        const int32_t records = table->CountRecords();
        for (int32_t id = 0; id < records; ++id) {
            if (!table->GotoRecord(id, kGotoReadOnly)) continue;
            StValue result;
            EXPECT_EQ(fContext->ExecuteFormula(inFormula, 1, nullptr, 0, result.get(), inCount, inParams), 0) << id;
            if (result->kind == typkind_bool && result->u.boolean != 0) ids.push_back(id);
        }
        return ids;
    }

    VRefPtr<CDBZqTable> fTable;
};

TEST_F(QueryFormulas, TheEngineFindsWhatTheFormulaSelects) {
    ASSERT_EQ(Run("vLimit:=3"), 0);
    // The language reads operators from left to right: comparisons joined by "&" and "|" are
    // written in parentheses.
    const char* formulas[] = {
        "([T1]f2=\"abc\") & ([T1]f1>3) | ([T1]f1=1)",
        "([T1]f1=1) | ([T1]f1=2) & ([T1]f2=\"abd\")",
        "([T1]f1<2) | ([T1]f1>4)",
        "[T1]f2=\"ab@\"",
        "[T1]f1=([T1]f3+1)",  // a language expression
        "[T1]f1>=vLimit",   // a variable, read once
        "[T1]f1=((2+1)*2)",  // a value computed once
        "([T1]f1>1) & ([T1]f1<5) & ([T1]flag=True)",
        "([T1]f2#\"ab@\") | ([T1]f1>=6)",
        "[T1]f1%2=0",  // "%" on a number: a language expression
    };
    for (const char* text : formulas) {
        calcrec** formula = Formula(text);
        ASSERT_NE(formula, nullptr) << text;
        StValue result;
        champvar* params[] = {result.get()};
        VRefPtr<CDBZqQuery> query = Adopt(ConvertFormulaToDBZqQuery(fContext.Get(), formula, 0, params, fTable.Get()));
        ASSERT_TRUE(query) << text;
        EXPECT_EQ(Found(query.Get()), Evaluated(formula, params, 0)) << text;
        EXPECT_EQ(nuxo::VTask::GetLastError(), nuxo::VE_OK) << text;
        DisposeFormula(formula);
    }
}

TEST_F(QueryFormulas, ComparisonCodesAndFailures) {
    struct Case {
        const char* text;
        std::vector<int32_t> found;  // {-1}: the conversion fails
    } cases[] = {
        {"[T1]f2=\"abc\" & [T1]f1>3 | [T1]f1=1", {0, 3}},  // ((a) and (b)) or (c)
        {"([T1]f1=2 | [T1]f1=5)", {1, 4}},
        {"[T1]f2=\"ab@\"", {0, 1, 3, 5}},
        {"[T1]f2==\"ab@\"", {}},  // the wildcard taken literally
        {"[T1]f2##\"ab@\"", {0, 1, 2, 3, 4, 5}},
        {"[T1]f1=1 & [T1]flag", {-1}},  // a lone boolean field last
        {"[T1]f1=1 &", {-1}},
        {"([T1]f1=1", {-1}},
        {"[T1]f1=1)", {-1}},
    };
    for (const Case& c : cases) {
        calcrec** formula = Formula(c.text);
        ASSERT_NE(formula, nullptr) << c.text;
        VRefPtr<CDBZqQuery> query = Adopt(ConvertFormulaToDBZqQuery(fContext.Get(), formula, 0, nullptr, fTable.Get()));
        EXPECT_EQ(query ? Found(query.Get()) : std::vector<int32_t>{-1}, c.found) << c.text;
        DisposeFormula(formula);
    }
}

TEST_F(QueryFormulas, ExpressionsTravelAndAnswerOnlyTheirProcess) {
    // The stream form: the same description and parameters.
    calcrec** formula = Formula("[T1]f1>$1");
    ASSERT_NE(formula, nullptr);
    StValue result;
    StValue limit;
    limit->kind = typkind_longint;
    limit->u.longint = 4;
    champvar* params[] = {result.get(), limit.get()};
    VRefPtr<VDBLanguageExpression> expression =
        Adopt(new VDBLanguageExpression(DuplicateFormula(formula), 1, params, VString()));
    nuxo::VPtrStream stream;
    stream.OpenWriting();
    ASSERT_EQ(expression->PutInto(stream), nuxo::VE_OK);
    stream.CloseWriting();
    stream.OpenReading();
    nuxo::VError error = nuxo::VE_OK;
    VRefPtr<DBZqLanguageExpression> read = Adopt(VDBLanguageExpression::Creator(&stream, &error));
    stream.CloseReading();
    ASSERT_TRUE(read);
    auto* copy = static_cast<VDBLanguageExpression*>(read.Get());
    VString before;
    VString after;
    expression->GetDescription(before);
    copy->GetDescription(after);
    EXPECT_TRUE(before.EqualToStringRaw(after));
    EXPECT_GT(before.GetLength(), 0);
    ASSERT_EQ(copy->CountParameters(), 1);
    EXPECT_EQ(copy->GetParameter(1)->kind, typkind_longint);
    EXPECT_EQ(int32_t(copy->GetParameter(1)->u.longint), 4);

    // Run by the engine for a query: the process's current record stays.
    ASSERT_TRUE(Items()->GotoRecord(2, 0));
    VRefPtr<CDBZqQuery> query = Adopt(fTable->NewQuery());
    ASSERT_EQ(query->AddExpression(copy), nuxo::VE_OK);
    EXPECT_EQ(Found(query.Get()), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(Items()->GetCurrentLoadedRecordNumber(), 2);
    EXPECT_FALSE(Items()->IsReadOnly());

    // A compiled formula cannot travel.
    calcrec** compiled = AllocateFormula(kFormulaHeaderSize);
    (*compiled)->length = -1;
    VDBLanguageExpression compiledExpression(compiled, 0, nullptr, VString());
    nuxo::VPtrStream unused;
    unused.OpenWriting();
    EXPECT_EQ(compiledExpression.PutInto(unused), VE_DBZQ_CANNOT_STREAM);
    unused.CloseWriting();

    // Another process's engine context: not this process.
    VRefPtr<CDBZqManager> manager = Adopt(CDBZqManager::RetainManager());
    VRefPtr<CDBZqContext> other = Adopt(manager->NewContext(nullptr, nullptr, true));
    VRefPtr<CDBZqBaseContext> otherBase = Adopt(other->RetainBaseContext(fBase.Get()));
    VRefPtr<CDBZqRecord> record = Adopt(fTable->LoadRecord(1, DBZQ_LOCK_READ_ONLY, fProcess->GetDBZqBaseContext()));
    {
        nuxo::StErrorContextInstaller errors(false, true);
        nuxo::VError code = nuxo::VE_OK;
        EXPECT_FALSE(copy->ExecuteForQuery(otherBase.Get(), record.Get(), code));
        EXPECT_EQ(code, VE_DBZQ_NOT_THIS_PROCESS);
    }

    // A non-boolean result matches nothing, without an error.
    VDBLanguageExpression number(Formula("[T1]f1+1"), 0, nullptr, VString());
    nuxo::VError code = 1;
    EXPECT_FALSE(number.ExecuteForQuery(fProcess->GetDBZqBaseContext(), record.Get(), code));
    EXPECT_EQ(code, nuxo::VE_OK);
    // Its value, for a sort.
    nuxo::VValueSingle* value = nullptr;
    number.Execute(fProcess->GetDBZqBaseContext(), &value, record.Get(), code);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetLong(), 3);
    delete value;

    // A formula object answers false in a query without being called.
    VRefPtr<nuxo::VJSONObject> object = Adopt(new nuxo::VJSONObject);
    VDBLanguageExpression objectExpression(object.Get(), false);
    EXPECT_FALSE(objectExpression.ExecuteForQuery(fProcess->GetDBZqBaseContext(), record.Get(), code));
    DisposeFormula(formula);
}

}  // namespace
