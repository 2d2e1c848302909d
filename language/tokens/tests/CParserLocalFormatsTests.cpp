// Date and time literals with a dictionary other than English-US: they are read by the
// international settings' date order and the language's time reader, not in the fixed forms.
#include <gtest/gtest.h>

#include <string>

#include "CParser.h"
#include "EnglishDictionaryTestSupport.h"
#include "FakeLanguageDatabase.h"
#include "TokenStrings.h"
#include "VLegacyLanguage.h"
#include "ZqNumbers.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VTask.h"

using token_test::EnglishDictionaryTest;
using token_test::FakeLanguageDatabase;

namespace {

class LocalFormats : public EnglishDictionaryTest {
protected:
    void SetUp() override {
        EnglishDictionaryTest::SetUp();
        fLocal = new VLegacyLanguage;
        fLocal->Init(sManager, false);
        ASSERT_FALSE(fLocal->IsEnglish());
        fPrevious = nuxo::VTask::GetCurrentIntlManager();
        if (fPrevious != nullptr) fPrevious->Retain();
        nuxo::VIntlMgr* german = nuxo::VIntlMgr::Create(1031, 1031, 1);  // day, month, year
        nuxo::VTask::SetCurrentIntlManager(german);
        german->Release();
    }
    void TearDown() override {
        if (fPrevious != nullptr) {
            nuxo::VTask::SetCurrentIntlManager(fPrevious);
            fPrevious->Release();
        }
        DefaultCenturyAndPivotYear = 0;
        delete fLocal;
    }

    // The constant record of "$v:=" and the literal.
    champoper Constant(const std::u16string& literal, VLegacyLanguage* language) {
        CParser parser(false, &fDatabase, false, language);
        const std::u16string line = u"$v:=" + literal;
        nuxo::VString text;
        text.FromUniString(reinterpret_cast<const nuxo::UniChar*>(line.data()), int32_t(line.size()));
        parser.Parse(nullptr, text, false, nullptr);
        if (parser.CountTokens() < 3) return champoper{};
        return parser.GetTokenByID(2)->record;
    }

    FakeLanguageDatabase fDatabase;
    VLegacyLanguage* fLocal = nullptr;
    nuxo::VIntlMgr* fPrevious = nullptr;
};

}  // namespace

TEST_F(LocalFormats, DatesFollowTheDateOrderAndTheDefaultCentury) {
    struct Case {
        const char16_t* literal;
        int32_t century;
        int16_t day, month, year;
    } cases[] = {
        {u"!31/12/99!", 0, 31, 12, 1999},
        {u"!1.2.3!", 0, 1, 2, 2003},
        {u"!1.2.3!", (19 << 16) | 0, 1, 2, 1903},
        {u"!3-2-2020!", 0, 3, 2, 2020},
        {u"!0/0/0!", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DefaultCenturyAndPivotYear = c.century;
        const champoper record = Constant(c.literal, fLocal);
        ASSERT_EQ(record.type, constante);
        ASSERT_EQ(record.payload[0], typkind_date);
        EXPECT_EQ(ReadTokenInt16(record.payload + 2), c.day) << std::u16string(c.literal).size();
        EXPECT_EQ(ReadTokenInt16(record.payload + 4), c.month);
        EXPECT_EQ(ReadTokenInt16(record.payload + 6), c.year);
    }
    // English-US keeps the fixed form, year first and as written.
    const champoper english = Constant(u"!2020-02-03!", sEnglish);
    EXPECT_EQ(ReadTokenInt16(english.payload + 2), 3);
    EXPECT_EQ(ReadTokenInt16(english.payload + 6), 2020);
}

TEST_F(LocalFormats, TimesGoThroughTheTimeReader) {
    struct Case {
        const char16_t* literal;
        int32_t seconds;
    } cases[] = {
        {u"?12:30?", 45000},
        {u"?1:05:07?", 3907},
        {u"?596523:14:07?", 2147483647},
        {u"?596523:14:08?", 0},
        {u"?25:61:00?", 0},  // refused by the reader: 0, as in the fixed form
        {u"?30?", 108000},
    };
    for (const Case& c : cases) {
        const champoper record = Constant(c.literal, fLocal);
        ASSERT_EQ(record.type, constante);
        ASSERT_EQ(record.payload[0], typkind_hour);
        EXPECT_EQ(ReadTokenInt32(record.payload + 2), c.seconds) << std::u16string(c.literal).size();
    }
}
