// Dialect codes and their conversions, the user's languages from the environment, and managers
// with their locale conventions.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "TaskTestSupport.h"
#include "nuxo/VCollator.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"

using namespace nuxo;

namespace {

std::string Ascii(const VString& text) { return std::string(text.GetCPointer(), text.GetCPointer() + text.GetLength()); }

TEST(Dialects, FromLanguageCodes) {
    struct Case { const char* code; bool fallback; bool defaultForm; DialectCode expected; };
    static const Case kCases[] = {
        {"en-GB", true, true, 2057},
        {"EN_gb", true, true, 2057},       // case and separator do not matter
        {"en-GB-x", true, true, DC_SYSTEM},
        {"zh-Hans", true, true, 2052},
        {"zh-Hant", true, true, 1028},
        {"zh-CN", true, true, 2052},       // the region column counts too
        {"pt-PT", true, true, 2070},
        {"pt-br", true, true, 1046},
        {"fr-CA", true, true, 3084},
        {"en-US", false, true, 1033},
        {"en-XX", true, true, 1033},       // unknown region: the language's default
        {"en-XX", false, true, DC_SYSTEM},
        {"es", true, true, 1034},
        {"es", true, false, 3082},
        {"fr", true, true, 1036},
        {"zh", true, true, DC_SYSTEM},     // no row of the bare language
        {"xx", true, true, DC_SYSTEM},
        {"en-", true, true, DC_SYSTEM},
        {"", true, true, DC_SYSTEM},
        {"en_GB-x", true, true, DC_SYSTEM},
    };
    for (const auto& c : kCases) {
        DialectCode code = 12345;
        bool found = VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString(c.code), code, c.fallback,
                                                                        c.defaultForm);
        EXPECT_EQ(code, c.expected) << c.code;
        EXPECT_EQ(found, c.expected != DC_SYSTEM) << c.code;
    }
    DialectCode code = 0;
    EXPECT_TRUE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode("de", "AT", code, true, true));
    EXPECT_EQ(code, 3079u);
}

TEST(Dialects, ToLanguageCodes) {
    VString text;
    EXPECT_TRUE(VIntlMgr::GetBCP47LanguageCode(3082, text));
    EXPECT_EQ(Ascii(text), "es");
    EXPECT_TRUE(VIntlMgr::GetBCP47LanguageCode(1033, text));
    EXPECT_EQ(Ascii(text), "en-US");
    EXPECT_FALSE(VIntlMgr::GetBCP47LanguageCode(4242, text));
    EXPECT_TRUE(text.IsEmpty());

    EXPECT_TRUE(VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(2052, text, u'-'));
    EXPECT_EQ(Ascii(text), "zh-Hans");
    EXPECT_TRUE(VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(1033, text, u'-'));
    EXPECT_EQ(Ascii(text), "en");
    EXPECT_TRUE(VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(2057, text, u'_'));
    EXPECT_EQ(Ascii(text), "en_gb");

    EXPECT_TRUE(VIntlMgr::GetISO6392LanguageCode(1031, text));
    EXPECT_EQ(Ascii(text), "ger");
    EXPECT_TRUE(VIntlMgr::GetISOLanguageName(1044, text));
    EXPECT_EQ(Ascii(text), "norwegian");  // the first of the two rows
    EXPECT_FALSE(VIntlMgr::GetISO3166RegionCode(94, text));  // empty column
    EXPECT_FALSE(VIntlMgr::GetRFC3066BisSubTagRegionCode(1033, text));
    EXPECT_TRUE(VIntlMgr::GetRFC3066BisSubTagRegionCode(3098, text));
    EXPECT_EQ(Ascii(text), "Cyrl");
    EXPECT_STREQ(VIntlMgr::GetISO6391LanguageCode(1041), "ja");
    EXPECT_STREQ(VIntlMgr::GetISO3166RegionCode(1041), "JP");
    EXPECT_EQ(VIntlMgr::GetISO6391LanguageCode(0), nullptr);
}

TEST(Dialects, TableOrderAndDuplicates) {
    std::vector<DialectCode> all{7};
    VIntlMgr::GetAllDialects(all);
    ASSERT_EQ(all.size(), 155u);  // appended after what was there
    EXPECT_EQ(all[1], 1078u);
    EXPECT_EQ(all.back(), 1077u);

    std::vector<std::pair<VString, DialectCode>> withCollator;
    VIntlMgr::GetDialectsHavingCollator(withCollator);
    ASSERT_EQ(withCollator.size(), 154u);
    int bokmal = 0;
    for (const auto& [language, code] : withCollator) {
        if (code == 1044) {
            EXPECT_EQ(Ascii(language), "no");  // the language of the first row with that code
            ++bokmal;
        }
    }
    EXPECT_EQ(bokmal, 2);

    EXPECT_TRUE(VIntlMgr::IsDialectCode(1065));
    EXPECT_FALSE(VIntlMgr::IsDialectCode(9));
    EXPECT_EQ(VIntlMgr::ResolveDialectCode(1036), 1036u);
    EXPECT_EQ(VIntlMgr::ResolveDialectCode(0), VIntlMgr::ResolveDialectCode(DC_USER));
    EXPECT_TRUE(VIntlMgr::IsDialectCode(VIntlMgr::ResolveDialectCode(DC_SYSTEM)));
}

TEST(Dialects, CompareLanguageCodes) {
    struct Case { const char* a; const char* b; int32_t score; };
    static const Case kCases[] = {
        {"en-gb", "en", 3}, {"en", "en-gb", 2}, {"en-gb", "en-us", 1}, {"en", "fr", 0},
        {"xx", "en", -1},   {"en", "xx", -1},   {"EN-GB", "en-gb", 4}, {"fr-ca", "en-gb", 0},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(VIntlMgr::Compare2RFC3066LanguageCodes(VString(c.a), VString(c.b)), c.score) << c.a << " " << c.b;
}

TEST(Dialects, ScriptsDirectionAndPlatformLanguages) {
    EXPECT_TRUE(VIntlMgr::IsRightToLeftDialect(1037));
    EXPECT_TRUE(VIntlMgr::IsRightToLeftDialect(3073));
    EXPECT_FALSE(VIntlMgr::IsRightToLeftDialect(1033));

    struct Case { DialectCode code; uint32_t script; };
    static const Case kScripts[] = {{1033, 0}, {1041, 1}, {3076, 3}, {16385, 5}, {1049, 8}, {1055, 16}, {4242, 0xFFFFFFFFu}};
    for (const auto& c : kScripts) EXPECT_EQ(VIntlMgr::DialectCodeToScriptCode(c.code), c.script) << c.code;

    EXPECT_EQ(VIntlMgr::MAC_LanguageCodeToDialectCode(1), 1036u);
    EXPECT_EQ(VIntlMgr::MAC_LanguageCodeToDialectCode(141), 1078u);
    EXPECT_EQ(VIntlMgr::MAC_LanguageCodeToDialectCode(0), 1033u);
    EXPECT_EQ(VIntlMgr::MAC_LanguageCodeToDialectCode(16), 1033u);
}

TEST(Dialects, FromLanguageNames) {
    auto manager = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(1033, 1033, 1));
    VIntlMgr::SetDefaultMgr(manager.Get());
    DialectCode code = 777;
    EXPECT_TRUE(VIntlMgr::GetDialectCodeWithISOLanguageName(VString("English"), code));
    EXPECT_EQ(code, 1033u);
    EXPECT_TRUE(VIntlMgr::GetDialectCodeWithISOLanguageName(VString("Spanish"), code));
    EXPECT_EQ(code, 1110u);  // the first "spanish" row without a subtag
    EXPECT_TRUE(VIntlMgr::GetDialectCodeWithISOLanguageName(VString("S\xc3\x81MI"), code));  // accents ignored
    EXPECT_EQ(code, 1083u);
    code = 777;
    EXPECT_FALSE(VIntlMgr::GetDialectCodeWithISOLanguageName(VString("Klingon"), code));
    EXPECT_EQ(code, 777u);
}

// The names of the folders found for a dialect, in their order.
std::vector<std::string> LocalizationFolderNames(DialectCode dialect, const VFilePath& parent) {
    std::vector<VRefPtr<VFolder>> folders;
    VIntlMgr::GetLocalizationFoldersWithDialect(dialect, parent, folders);
    std::vector<std::string> names;
    for (const auto& folder : folders) {
        VString name;
        folder->GetPath().GetFolderName(name);
        names.push_back(Ascii(name));
    }
    return names;
}

TEST(Dialects, LocalizationFoldersInTheirOrder) {
    // Names are matched exactly, as a case-sensitive file system compares them, and spelled as
    // bundles spell them: the lower-case forms are not the dialect's folders.
    nuxo::test::ScratchFolder scratch;
    for (const char* name : {"French.lproj", "fr.lproj", "fr_CA.lproj", "fr-CA.lproj", "fr-ca.lproj", "fr_ca.lproj",
                             "English.lproj", "en.lproj", "en_GB.lproj", "en-gb.lproj", "en-GB.lproj",
                             "zh-Hant.lproj", "zh_TW.lproj", "Chinese.lproj"})
        ASSERT_EQ(mkdir(scratch.Posix(name).c_str(), 0755), 0);
    for (const char* file : {"en.lproj/strings.xlf", "English.lproj/strings.xlf", "en-GB.lproj/only.xlf"})
        ASSERT_EQ(close(creat(scratch.Posix(file).c_str(), 0644)), 0);

    struct Case { DialectCode dialect; std::vector<std::string> names; };
    const Case cases[] = {
        {3084, {"fr-CA.lproj", "fr_CA.lproj", "fr.lproj", "French.lproj"}},  // fr_CA twice in the list: once
        {2057, {"en-GB.lproj", "en_GB.lproj", "en.lproj", "English.lproj"}},
        {1036, {"fr.lproj", "French.lproj"}},                                // French of France: no fr_FR here
        {1028, {"zh-Hant.lproj", "zh_TW.lproj", "Chinese.lproj"}},           // a script keeps its spelling
    };
    for (const Case& c : cases) EXPECT_EQ(LocalizationFolderNames(c.dialect, scratch.Folder()), c.names) << c.dialect;

    bool found = false;
    auto file = VRefPtr<VFile>::Adopt(VIntlMgr::RetainLocalizationFile(scratch.Folder(), VString("strings.xlf"), 2057, &found));
    ASSERT_TRUE(file);
    EXPECT_TRUE(found);
    VString parentName;
    VFilePath parent;
    file->GetPath().GetParent(parent);
    parent.GetFolderName(parentName);
    EXPECT_EQ(Ascii(parentName), "English.lproj");  // searched from the last folder
    file = VRefPtr<VFile>::Adopt(VIntlMgr::RetainLocalizationFile(scratch.Folder(), VString("only.xlf"), 2057, &found));
    EXPECT_TRUE(file);
    file = VRefPtr<VFile>::Adopt(VIntlMgr::RetainLocalizationFile(scratch.Folder(), VString("none.xlf"), 2057, &found));
    EXPECT_FALSE(file);
    EXPECT_TRUE(found);

    std::vector<VRefPtr<VFolder>> folders;
    EXPECT_FALSE(VIntlMgr::GetLocalizationFoldersWithDialect(1041, scratch.Folder(), folders));
    EXPECT_FALSE(VIntlMgr::GetLocalizationFoldersWithDialect(2057, VFilePath(), folders));
    EXPECT_EQ(VIntlMgr::RetainLocalizationFile(scratch.Folder(), VString("strings.xlf"), 1041, &found), nullptr);
    EXPECT_FALSE(found);
}

// Pins the locale environment for one test and restores it after.
class LocaleEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            fSaved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : fSaved) {
            if (value) setenv(name, value->c_str(), 1);
            else unsetenv(name);
        }
    }
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<const char*, std::optional<std::string>>> fSaved;
};

TEST_F(LocaleEnvironment, UserInterfaceDialectsComeFromTheLocaleVariables) {
    struct Case { const char* language; const char* all; const char* lang; DialectCode first; };
    static const Case kCases[] = {
        {"fr_CA:de", nullptr, "en_US.UTF-8", 3084},
        {nullptr, nullptr, "pt_PT.UTF-8", 2070},
        {nullptr, "de_AT.UTF-8@euro", "en_US.UTF-8", 3079},
        {nullptr, "C", "fr_FR.UTF-8", 1033},
        {nullptr, nullptr, "POSIX", 1033},
        {nullptr, nullptr, nullptr, 1033},
        {"xx_YY", nullptr, nullptr, 1033},
    };
    for (const auto& c : kCases) {
        for (const char* name : kNames) unsetenv(name);
        if (c.language) setenv("LANGUAGE", c.language, 1);
        if (c.all) setenv("LC_ALL", c.all, 1);
        if (c.lang) setenv("LANG", c.lang, 1);
        EXPECT_EQ(VIntlMgr::GetSystemUIDialectCode(), c.first) << (c.lang ? c.lang : "-");
    }

    for (const char* name : kNames) unsetenv(name);
    setenv("LANGUAGE", "fr_CA:de::xx:ja", 1);
    std::vector<DialectCode> codes{1};
    VIntlMgr::GetSystemUIDialectCodes(codes);
    EXPECT_EQ(codes, (std::vector<DialectCode>{3084, 1031, 1033, 1041}));
    EXPECT_FALSE(VIntlMgr::IsSystemUIDialectIdeographic());
    setenv("LANGUAGE", "ja", 1);
    EXPECT_TRUE(VIntlMgr::IsSystemUIDialectIdeographic());
}

TEST(IntlMgr, CreateFallsBackToKnownDialects) {
    struct Case { DialectCode dialect; DialectCode collation; DialectCode expected; DialectCode expectedCollation; };
    static const Case kCases[] = {
        {9, 9, 1033, 1033},            // primary English without sublanguage
        {0x0C1F, 0x0C1F, 1055, 1055},  // unknown Turkish sublanguage
        {4242, 1036, 1033, 1036},
        {1033, 1054, 1033, 1033},      // Thai and Hungarian collation fall back to English
        {1038, 1038, 1038, 1033},
        {3084, 3084, 3084, 3084},
    };
    for (const auto& c : kCases) {
        auto manager = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(c.dialect, c.collation, 1));
        ASSERT_TRUE(manager) << c.dialect;
        EXPECT_EQ(manager->GetDialectCode(), c.expected);
        EXPECT_EQ(manager->GetCollator()->GetDialectCode(), c.expectedCollation);
        EXPECT_EQ(manager->GetCollatorKind(), VIntlMgr::kCollatorSystem);
        EXPECT_EQ(manager->GetRefCount(), 1);
    }
    auto system = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(0));
    ASSERT_TRUE(system);
    EXPECT_EQ(system->GetDialectCode(), VIntlMgr::ResolveDialectCode(0));
}

TEST(IntlMgr, CloneIsIndependentAndCreateClonesTheCurrentManager) {
    auto manager = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(1031, 1031, 1));
    ASSERT_TRUE(manager);
    manager->GetCollator()->SetWildChar(u'*');
    auto clone = VRefPtr<VIntlMgr>::Adopt(manager->Clone());
    ASSERT_TRUE(clone);
    EXPECT_NE(clone->GetCollator(), manager->GetCollator());
    EXPECT_EQ(clone->GetWildChar(), u'*');
    EXPECT_EQ(clone->GetDialectCode(), 1031u);
    EXPECT_EQ(Ascii(clone->GetDatePattern(0)), Ascii(manager->GetDatePattern(0)));
    clone->Reset();
    EXPECT_EQ(clone->GetWildChar(), u'@');
    EXPECT_EQ(manager->GetWildChar(), u'*');

    // Like the current manager: a clone whose collator is reset.
    VIntlMgr::SetDefaultMgr(manager.Get());
    EXPECT_EQ(VIntlMgr::GetDefaultMgr(), manager.Get());
    auto same = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(1031, 1031, 1));
    ASSERT_TRUE(same);
    EXPECT_NE(same.Get(), manager.Get());
    EXPECT_EQ(same->GetWildChar(), u'@');
    EXPECT_EQ(same->GetDialectCode(), 1031u);
}

class TaskIntlMgrTest : public nuxo_test::TaskManagerTest {};

TEST_F(TaskIntlMgrTest, EachTaskHasItsOwnCloneOfTheProcessManager) {
    auto process = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(1036, 1036, 1));
    ASSERT_TRUE(process);
    VIntlMgr::SetProcessMgr(process.Get());
    EXPECT_EQ(VIntlMgr::GetProcessMgr(), process.Get());

    VIntlMgr* mainManager = VIntlMgr::GetDefaultMgr();  // the main task's
    ASSERT_NE(mainManager, nullptr);
    EXPECT_NE(mainManager, process.Get());
    EXPECT_EQ(mainManager->GetDialectCode(), 1036u);
    EXPECT_EQ(VIntlMgr::GetDefaultMgr(), mainManager);

    VIntlMgr* seen[2] = {nullptr, nullptr};
    DialectCode dialects[2] = {0, 0};
    VTask* tasks[2];
    for (int i = 0; i < 2; ++i) {
        tasks[i] = StartTask([&seen, &dialects, i] {
            if (i == 1) {
                auto german = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(1031, 1031, 1));
                VIntlMgr::SetDefaultMgr(german.Get());
            }
            seen[i] = VIntlMgr::GetDefaultMgr();
            dialects[i] = seen[i]->GetDialectCode();
        });
    }
    for (VTask* task : tasks) {
        ASSERT_TRUE(task->WaitForDeath(60000));
        task->Release();
    }
    EXPECT_EQ(dialects[0], 1036u);
    EXPECT_EQ(dialects[1], 1031u);  // installed for that task only
    EXPECT_NE(seen[0], mainManager);
    EXPECT_NE(seen[0], process.Get());
    EXPECT_EQ(VIntlMgr::GetDefaultMgr(), mainManager);
    EXPECT_EQ(VIntlMgr::GetDefaultMgr()->GetDialectCode(), 1036u);
}

TEST(IntlMgr, CompareWithOptionsChoosesPatternAndStrength) {
    auto manager = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(1033, 1033, 1));
    ASSERT_TRUE(manager);
    VCompareOptions options;
    EXPECT_EQ(manager->CompareString(u"ABC", 3, u"abc", 3, options), CR_EQUAL);
    options.SetDiacritical(true);
    EXPECT_EQ(manager->CompareString(u"ABC", 3, u"abc", 3, options), CR_BIGGER);
    EXPECT_NE(manager->CompareString(u"abc", 3, u"a@", 2, options), CR_EQUAL);
    options.SetLike(true);
    EXPECT_EQ(manager->CompareString(u"abc", 3, u"a@", 2, options), CR_EQUAL);
    EXPECT_TRUE(manager->EqualString_Like(u"abc", 3, u"@c", 2));
}

TEST(IntlMgr, ShortPatternsGiveSeparatorsAndOrder) {
    struct DateCase { const char* pattern; const char* separator; EDateOrder order; };
    static const DateCase kDates[] = {
        {"dd.MM.yy", ".", eDateOrder_dMy}, {"y/MM/dd", "/", eDateOrder_yMd}, {"MM'-'dd", "", eDateOrder_Mdy},
        {"M/d/yy", "/", eDateOrder_Mdy},   {"yy-dd-MM", "-", eDateOrder_ydM}, {"dd", "", eDateOrder_Mdy},
    };
    for (const auto& c : kDates) {
        VString separator;
        EDateOrder order = eDateOrder_ydM;
        VIntlMgr::_ScanDatePattern(VString(c.pattern), order, separator);
        EXPECT_EQ(Ascii(separator), c.separator) << c.pattern;
        EXPECT_EQ(order, c.order) << c.pattern;
    }
    struct TimeCase { const char* pattern; const char* separator; bool twelveHours; };
    static const TimeCase kTimes[] = {
        {"h:mm a", ":", true}, {"HH:mm", ":", false}, {"HH'h'mm", "", false}, {"H.mm \"a\"", ".", false},
    };
    for (const auto& c : kTimes) {
        VString separator;
        bool twelveHours = true;
        VIntlMgr::_ScanTimePattern(VString(c.pattern), twelveHours, separator);
        EXPECT_EQ(Ascii(separator), c.separator) << c.pattern;
        EXPECT_EQ(twelveHours, c.twelveHours) << c.pattern;
    }
}

TEST(IntlMgr, LocaleConventions) {
    struct Case {
        DialectCode dialect; const char* decimal; const char* thousands; const char* dateSeparator;
        EDateOrder order; bool twelveHours;
    };
    static const Case kCases[] = {
        {1033, ".", ",", "/", eDateOrder_Mdy, true},
        {1031, ",", ".", ".", eDateOrder_dMy, false},
        {1041, ".", ",", "/", eDateOrder_yMd, false},
    };
    for (const auto& c : kCases) {
        auto manager = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(c.dialect, c.dialect, 1));
        ASSERT_TRUE(manager);
        EXPECT_EQ(Ascii(manager->GetDecimalSeparator()), c.decimal) << c.dialect;
        EXPECT_EQ(Ascii(manager->GetThousandsSeparator()), c.thousands) << c.dialect;
        EXPECT_EQ(Ascii(manager->GetDateSeparator()), c.dateSeparator) << c.dialect;
        EXPECT_EQ(Ascii(manager->GetTimeSeparator()), ":") << c.dialect;
        EXPECT_EQ(manager->GetDateOrder(), c.order) << c.dialect;
        EXPECT_EQ(manager->Use12HClock(), c.twelveHours) << c.dialect;
        for (int length = 0; length < 4; ++length) {
            EXPECT_FALSE(manager->GetDatePattern(length).IsEmpty());
            EXPECT_FALSE(manager->GetTimePattern(length).IsEmpty());
        }
    }
    auto english = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(1033, 1033, 1));
    EXPECT_EQ(Ascii(english->GetAMString()), "AM");
    EXPECT_EQ(Ascii(english->GetPMString()), "PM");
    EXPECT_EQ(Ascii(english->GetCurrencySymbol()), "$");
    // Spanish without a region has no currency of its own: the generic sign becomes the euro.
    auto spanish = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(3082, 3082, 1));
    ASSERT_EQ(spanish->GetCurrencySymbol().GetLength(), 1);
    EXPECT_EQ(spanish->GetCurrencySymbol().GetCPointer()[0], u'\u20ac');
}

}  // namespace
