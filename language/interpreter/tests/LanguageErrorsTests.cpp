// Language error objects, their texts from the shipped message lists, and the raising routines.
#include <gtest/gtest.h>

#include <string>

#include "FakeLanguageDatabase.h"
#include "LanguageErrors.h"
#include "LegacyServices.h"
#include "VDBLanguageContext.h"
#include "VErrorZq.h"
#include "VLegacyLanguage.h"
#include "calcblock.h"
#include "nuxo/VDebugMgr.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"

namespace {

std::string U8(const nuxo::VString& text) {
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i) {
        uint32_t c = text.GetUniChar(i);
        if (c < 0x80) out += char(c);
        else out += '?';
    }
    return out;
}

std::string Item(int32_t list, int32_t item) {
    nuxo::VString text;
    EXPECT_TRUE(VZqStringLocalization::LocalizeStrSharpCode(list, item, text)) << list << "/" << item;
    return U8(text);
}

std::string Describe(const nuxo::VErrorBase& error) {
    nuxo::VString text;
    error.GetErrorDescription(text);
    return U8(text);
}

class LanguageErrors : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        nuxo::VDebugMgr::Get()->_Reset();
        sProcess = new nuxo::VProcess;
        ASSERT_TRUE(sProcess->Init(0));
        sManager = new nuxo::VLocalizationManager(1033);
        nuxo::VFile file(nuxo::VFilePath(nuxo::VString(ZQ_STAGED_RESOURCES "Language.xlf"), nuxo::FPS_POSIX));
        sManager->LoadFile(&file, true);
        VZqStringLocalization::SetManager(sManager);
    }
    static void TearDownTestSuite() {
        VZqStringLocalization::SetManager(nullptr);
        sManager->Release();
        EXPECT_TRUE(nuxo::VTaskMgr::KillAllTasks(20000));
        delete sProcess;
    }
    void SetUp() override { nuxo::VTask::FlushErrors(); }
    void TearDown() override { nuxo::VTask::FlushErrors(); }

    // The errors on the current task, oldest first.
    static std::vector<nuxo::VRefPtr<nuxo::VErrorBase>> Pending() {
        nuxo::VErrorTaskContext* task = nuxo::VTask::GetErrorContext(false);
        nuxo::VErrorContext* top = task != nullptr ? task->GetTop() : nullptr;
        return top != nullptr ? top->GetErrors() : std::vector<nuxo::VRefPtr<nuxo::VErrorBase>>{};
    }

    static inline nuxo::VProcess* sProcess = nullptr;
    static inline nuxo::VLocalizationManager* sManager = nullptr;
};

}  // namespace

TEST_F(LanguageErrors, DescriptionsComeFromTheListOfTheCodesRange) {
    struct Case {
        int16_t code;
        const char* detail;
        std::string expected;
    };
    const Case cases[] = {
        {-43, "d", Item(90, 9) + " (d)"},  // by the absolute value
        {43, "", Item(90, 9)},
        {-108, "", Item(90, 23)},
        {0, "", Item(90, 1) + "0"},
        {-77, "", Item(90, 1) + "-77"},  // outside the table
        {-9001, "", "Error -9001"},      // no such key
    };
    for (const Case& c : cases) {
        VErrorZq_generic error(c.code, nuxo::VString("act"), nuxo::VString(c.detail));
        EXPECT_EQ(Describe(error), c.expected) << c.code;
        nuxo::VString action;
        error.GetActionDescription(action);
        EXPECT_EQ(U8(action), "act");
        EXPECT_EQ(GetLanguageErrorCode(error.GetError()), c.code);
        EXPECT_EQ(nuxo::VErrorNumber(error.GetError()), int32_t(c.code));  // sign-extended
    }
    // A key of the localization files names the texts beyond 9000.
    nuxo::VString text;
    EXPECT_TRUE(errorStringLookup(-9996, text));
    EXPECT_EQ(U8(text), "The methods are nested too deeply: the stack is full.");
    EXPECT_FALSE(errorStringLookup(-9001, text));
    EXPECT_EQ(U8(text), "Error -9001");
    // 55006 is the signed code -10530.
    EXPECT_EQ(GetLanguageErrorCode(MakeLanguageError(int16_t(55006))), -10530);
}

TEST_F(LanguageErrors, SyntaxErrorsNameTheirTableAndTheExpectedTypes) {
    token_test::FakeLanguageDatabase database;
    token_test::StOpenFakeDatabase open(&database);
    // Only the first "^" takes the table's name.
    VSyntaxErrorZq table(1005, 1, nullptr, nullptr, -1);
    std::string item = Item(35, 5);
    ASSERT_NE(item.find('^'), std::string::npos);
    item.replace(item.find('^'), 1, "Employees");
    EXPECT_EQ(Describe(table), item);
    EXPECT_NE(Describe(table).find('^'), std::string::npos);
    // List 29 by code, and the system texts when the list lacks the item.
    EXPECT_EQ(Describe(VSyntaxErrorZq(50, 0, nullptr, nullptr, -1)), Item(29, 50));
    EXPECT_EQ(Describe(VSyntaxErrorZq(43, 0, nullptr, nullptr, -1)), Item(90, 9));
    // A zero entry adds a separator once a type has been named.
    VSyntaxErrorZq expected(8, nullptr, nullptr, -1, {1, 0, 2});
    EXPECT_EQ(Describe(expected),
              Item(142, 3) + Item(143, 1) + Item(142, 5) + Item(142, 5) + Item(143, 2) + Item(142, 4));
    // Without tokens the formula is null; with a position the faulty token is marked.
    EXPECT_TRUE(table.GetFormula().IsNull());
    EXPECT_EQ(table.GetErrorBegin(), 0);
    EXPECT_EQ(table.GetErrorEnd(), 0);
}

TEST_F(LanguageErrors, SQLWebAndODBCErrorsCarryTheirOwnTexts) {
    EXPECT_EQ(Describe(VErrorZq_odbc(MakeLanguageError(-1), 9918, nuxo::VString("m"), nuxo::VString())),
              "SQL error 9918. m");
    EXPECT_EQ(Describe(VErrorZq_odbc(MakeLanguageError(-1), 12, nuxo::VString("m"), nuxo::VString())),
              "ODBC error 12. m");
    nuxo::VString second("two");
    VErrorZq_Web web(MakeLanguageError(-1), nuxo::VString("f"), nuxo::VString("^0 and ^1, ^0"), nuxo::VString("one"),
                     &second);
    EXPECT_EQ(Describe(web), "one and two, ^0");
    procerrQueryBySQL(nullptr, MakeLanguageError(-1), nuxo::VString("50 % done"));
    // Reported at once with no block: headless or not, the stack is emptied.
    EXPECT_TRUE(Pending().empty());
    calcblock block;
    procerrBeginEndSQL(&block, MakeLanguageError(-1), nuxo::VString("50 % done"), nullptr, 0, 0, false);
    ASSERT_EQ(Pending().size(), 1u);
    auto* sql = dynamic_cast<VErrorZq_SQL*>(Pending()[0].Get());
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(Describe(*sql), "50 %% done");
    EXPECT_FALSE(sql->GetFormula().IsNull());
    EXPECT_TRUE(sql->GetFormula().IsEmpty());
}

TEST_F(LanguageErrors, FileErrorsTakeTheSystemErrorPushedWithThem) {
    struct Case {
        nuxo::VError system;  // pushed first, 0 for none
        nuxo::VError base;
        int16_t expected;
    };
    const Case cases[] = {
        {nuxo::MakePosixError(2), nuxo::MakeNuxoError(9999), -43},  // the system error decides
        {nuxo::MakePosixError(5), nuxo::MakeNuxoError(600), -43},   // passed over: the table decides
        {nuxo::MakePosixError(13), nuxo::MakeNuxoError(600), -45},
        {0, nuxo::MakeNuxoError(658), -34},
        {0, nuxo::MakeNuxoError(9999), -1},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        nuxo::VTask::FlushErrors();
        if (c.system != 0) nuxo::VTask::PushRetainedError(new nuxo::VErrorBase(c.system));
        if (c.base != 0) nuxo::VTask::PushRetainedError(new nuxo::VErrorBase(c.base));
        EXPECT_EQ(CurrentTaskErrorToErrorZq(c.base), c.expected) << nuxo::VErrorNumber(c.base);
    }
    // Only from the matching error towards the oldest.
    nuxo::VTask::FlushErrors();
    nuxo::VTask::PushRetainedError(new nuxo::VErrorBase(nuxo::MakeNuxoError(600)));
    nuxo::VTask::PushRetainedError(new nuxo::VErrorBase(nuxo::MakePosixError(13)));
    EXPECT_EQ(CurrentTaskErrorToErrorZq(nuxo::MakeNuxoError(600)), -43);

    // Raised as a language error, also as the process's error.
    VDBLanguageContext context(VLegacyLanguage::sInstance, false);
    calcblock block;
    block.context = &context;
    nuxo::VTask::FlushErrors();
    ThrowFileErrorZqIfNecessary(&block, 1, 0, nuxo::VString("/x"));
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(context.GetError(), 0);
    nuxo::VTask::PushRetainedError(new nuxo::VErrorBase(nuxo::MakeNuxoError(600)));
    ThrowFileErrorZqIfNecessary(&block, 1, nuxo::MakeNuxoError(600), nuxo::VString("/x"));
    ASSERT_EQ(Pending().size(), 2u);
    EXPECT_EQ(GetLanguageErrorCode(Pending()[1]->GetError()), -43);
    EXPECT_EQ(Describe(*Pending()[1]), Item(90, 9) + " (" + Item(92, 1) + "/x)");
    EXPECT_EQ(context.GetError(), -43);
}

TEST_F(LanguageErrors, TheLanguageCodeOfAnErrorContext) {
    nuxo::VErrorContext context;
    EXPECT_EQ(GetErrorZqFromErrorContext(nullptr), 0);
    EXPECT_EQ(GetErrorZqFromErrorContext(&context), 0);
    context.PushError(nuxo::VRefPtr<nuxo::VErrorBase>::Adopt(new nuxo::VErrorBase(MakeLanguageError(-10530))).Get());
    context.PushError(nuxo::VRefPtr<nuxo::VErrorBase>::Adopt(new nuxo::VErrorBase(nuxo::MakeNuxoError(600))).Get());
    EXPECT_EQ(GetErrorZqFromErrorContext(&context), -10530);  // the oldest, the newest is not ours
    context.PushError(nuxo::VRefPtr<nuxo::VErrorBase>::Adopt(new nuxo::VErrorBase(MakeLanguageError(54))).Get());
    EXPECT_EQ(GetErrorZqFromErrorContext(&context), 54);
    nuxo::VErrorContext other;
    other.PushError(nuxo::VRefPtr<nuxo::VErrorBase>::Adopt(new nuxo::VErrorBase(nuxo::MakeNuxoError(600))).Get());
    EXPECT_EQ(GetErrorZqFromErrorContext(&other), -1);
}

TEST_F(LanguageErrors, CommandErrorsPutTheirDetailsAfterTheirPrefixes) {
    token_test::FakeLanguageDatabase database;
    token_test::StOpenFakeDatabase open(&database);
    VDBLanguageContext context(VLegacyLanguage::sInstance, false);
    calcblock block;
    block.context = &context;
    procerr4(&block, 1, -43, 1, -1);
    procerr4(&block, 1, -43, 1, 0);
    procerr3(&block, 2, -50, 7);
    auto pending = Pending();
    ASSERT_EQ(pending.size(), 3u);
    const std::string table = Item(92, 7) + "Employees";
    EXPECT_EQ(Describe(*pending[0]), Item(90, 9) + " (" + table + ")");
    EXPECT_EQ(Describe(*pending[1]), Item(90, 9) + " (" + table + Item(92, 8) + "0)");
    nuxo::VString action;
    pending[2]->GetActionDescription(action);
    EXPECT_EQ(U8(action), Item(91, 2));
    EXPECT_EQ(Describe(*pending[2]), Item(90, 1) + "-50 (" + Item(92, 6) + "7)");
    EXPECT_EQ(context.GetError(), -43);  // procerr4 sets Error, procerr3 does not
}
