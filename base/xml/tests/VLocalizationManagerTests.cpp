// The localization manager on a resources folder written by the tests: a root file read whatever
// its language, a folder for French of Canada that replaces, a French folder that only fills in,
// string lists, groups, group bags, error keys, .strings files and reloading after a change.
#include <fstream>

#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VTime.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

namespace {

std::string XLIFF(const char* language, const std::string& body) {
    std::string file = language == nullptr ? "<file original='x'>"
                                           : std::string("<file original='x' target-language='") + language + "'>";
    return "<?xml version='1.0' encoding='UTF-8'?>\n<xliff version='1.2' xmlns:qz='urn:qz'>" + file + "<body>" + body +
           "</body></file></xliff>\n";
}

std::string Unit(const char* resname, const char* source, const char* target = nullptr, const char* extra = "") {
    std::string unit = std::string("<trans-unit") + (resname ? std::string(" resname='") + resname + "'" : "") +
                       extra + "><source>" + source + "</source>";
    if (target != nullptr) unit += std::string("<target>") + target + "</target>";
    return unit + "</trans-unit>\n";
}

class VLocalizationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString("fr-CA"), fDialect));
        mkdir(fScratch.Posix("fr.lproj").c_str(), 0700);
        mkdir(fScratch.Posix("fr-CA.lproj").c_str(), 0700);
        mkdir(fScratch.Posix("de.lproj").c_str(), 0700);
        Write("common.xlf", XLIFF(nullptr, Unit("app.name", "Zq") + Unit("greeting", "Hello") +
                                               Unit("ERR_nuxo_600", "File not found")));
        Write("fr-CA.lproj/main.xlf",
              XLIFF("FR-ca", Unit("greeting", "Hello", "All\xC3\xB4") + Unit("ERR_nuxo_600", "x", "Fichier absent") +
                                 Unit("ERR_nuxo_-1", "x", "Erreur n\xC3\xA9gative")));
        Write("fr.lproj/main.xlf",
              XLIFF("fr",
                    "<group id='5' resname='Menus' restype='x-menu'>" + Unit("open", "Open", "Ouvrir", " id='1'") +
                        Unit(nullptr, "Close", "Fermer", " id='2'") + Unit(nullptr, "Four", "Quatre", " id='4'") +
                        "</group>" + Unit("greeting", "Hello", "Bonjour") + Unit("only.fr", "x", "Seulement") +
                        Unit("inline", "Hi", "Salut <g id='9'>mon</g> ami<x id='3'/> !") +
                        Unit("win.only", "x", "W", " qz:includeIf='win linux'") +
                        Unit("mac.too", "x", "M", " qz:includeIf='mac win'") +
                        Unit("not.mac", "x", "N", " qz:excludeIf='mac'") +
                        Unit("elsewhere", "x", "E", " qz:excludeIf='bsd'") + Unit("empty.target", "Source", "") +
                        "<group id='7'><group id='8'>" + Unit(nullptr, "x", "Inner", " id='1'") + "</group>" +
                        Unit(nullptr, "x", "Outer", " id='1'") + "</group>" +
                        "<group resname='[Table]'><group resname='Customers'>" + Unit("Label", "x", "Nom") +
                        "</group></group>"));
        Write("fr.lproj/other.xlf", XLIFF("de", Unit("german", "x", "Deutsch")));
        Write("de.lproj/main.xlf", XLIFF("de", Unit("greeting", "x", "Hallo")));
        // UTF-16 big-endian without a byte-order mark, the format's default.
        std::u16string strings = u"\"Title\" = \"Titre\";\nplain = text;\nbad = a=b;\n\"cut\" = \"Coupé\"\n";
        std::string bytes;
        for (char16_t c : strings) {
            bytes.push_back(char(c >> 8));
            bytes.push_back(char(c & 0xFF));
        }
        Write("fr.lproj/Localizable.strings", bytes);
    }

    void Write(const std::string& name, const std::string& content) {
        std::ofstream(fScratch.Posix(name), std::ios::binary) << content;
    }
    std::string Key(VLocalizationManager& manager, const char* key) {
        VString text("(none)");
        manager.LocalizeStringWithKey(VString(key), text);
        return U8(text);
    }
    static std::string Joined(const std::vector<VString>& texts) {
        std::string joined;
        for (const VString& t : texts) joined += U8(t) + "|";
        return joined;
    }
    void Touch(const std::string& name, const VTime& time) {
        VFile file(fScratch.File(name));
        ASSERT_EQ(file.SetTimeAttributes(&time, nullptr, nullptr), VE_OK);
    }

    ScratchFolder fScratch;
    DialectCode fDialect = 0;
};

TEST_F(VLocalizationManagerTest, ResolvesKeysWithTheLanguageFallback) {
    VLocalizationManager* manager = new VLocalizationManager(fDialect);
    VFolder resources(fScratch.Folder());
    ASSERT_TRUE(manager->LoadDefaultLocalizationFolders(&resources));
    struct Case {
        const char* key;
        const char* text;
    };
    static const Case kCases[] = {
        {"app.name", "Zq"},                     // root file, no language
        {"greeting", "All\xC3\xB4"},            // exact language replaces the root text; French does not
        {"only.fr", "Seulement"},               // the language-only folder fills in
        {"german", "(none)"},                   // another language is skipped
        {"Greeting", "(none)"},                 // keys match exactly
        {"inline", "Salut mon ami !"},          // inline markup keeps its text and does not end the unit
        {"win.only", "(none)"},
        {"mac.too", "M"},
        {"not.mac", "(none)"},
        {"elsewhere", "E"},
        {"empty.target", "Source"},             // an empty target falls back to the source
        {"open", "Ouvrir"},
        {"[Table]#}[{@Customers#}[{@Label", "Nom"},
        {"Label", "(none)"},                    // an object URL is its only address
        {"Title", "Titre"},                     // .strings
        {"plain", "text"},
        {"bad", "(none)"},
        {"cut", "Coup"},                        // the line's last character goes, quote or not
    };
    for (const Case& c : kCases) EXPECT_EQ(Key(*manager, c.key), c.text) << c.key;

    VString text;
    EXPECT_TRUE(manager->LocalizeErrorMessage(VE_FILE_NOT_FOUND, text));
    EXPECT_EQ(U8(text), "Fichier absent");
    EXPECT_TRUE(manager->LocalizeErrorMessage(MakeNuxoError(-1), text));
    EXPECT_EQ(U8(text), "Erreur n\xC3\xA9gative");
    EXPECT_FALSE(manager->LocalizeErrorMessage(MakeNuxoError(601), text));
    ILocalizer* localizer = manager;
    EXPECT_TRUE(localizer->LocalizeStringWithDotStringsKey(VString("Title"), text));
    EXPECT_EQ(localizer->GetLocalizationLanguage(), fDialect);

    std::vector<VString> texts{VString("stale")};
    EXPECT_TRUE(manager->LocalizeGroupOfStringsWithAStrSharpID(5, texts));
    EXPECT_EQ(Joined(texts), "Ouvrir|Fermer|");  // index 3 is missing: the list stops there
    EXPECT_FALSE(manager->LocalizeGroupOfStringsWithAStrSharpID(6, texts));
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(manager->LocalizeStringWithSTRSharpCodes(STRSharpCodes(5, 4), text));
    EXPECT_EQ(U8(text), "Quatre");
    // A nested group's ID ends with it.
    EXPECT_TRUE(manager->LocalizeStringWithSTRSharpCodes(STRSharpCodes(8, 1), text));
    EXPECT_EQ(U8(text), "Inner");
    EXPECT_TRUE(manager->LocalizeStringWithSTRSharpCodes(STRSharpCodes(7, 1), text));
    EXPECT_EQ(U8(text), "Outer");
    EXPECT_TRUE(manager->GetOrderedStringsOfGroup(VString("Menus"), texts));
    EXPECT_EQ(Joined(texts), "Ouvrir|Fermer|Quatre|");
    EXPECT_FALSE(manager->GetOrderedStringsOfGroup(VString("menus"), texts));

    const VValueBag* bag = manager->RetainGroupBag(VString("MENUS"));  // bags are found loosely
    ASSERT_NE(bag, nullptr);
    VBagArray* units = bag->GetElements("trans-unit");
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->GetCount(), 3);
    VString target;
    EXPECT_TRUE(units->GetNth(2)->GetAttribute("target", target));
    EXPECT_EQ(U8(target), "Fermer");
    std::vector<VRefPtr<const VValueBag>> bags;
    manager->RetainGroupBagsByRestype(VString("x-menu"), bags);
    EXPECT_EQ(bags.size(), 1u);
    EXPECT_EQ(bags[0].Get(), bag);
    bag->Release();

    EXPECT_TRUE(manager->ClearLocalizations());
    EXPECT_EQ(Key(*manager, "app.name"), "(none)");
    EXPECT_EQ(manager->RetainGroupBag(VString("Menus")), nullptr);
    bags.clear();
    manager->Release();
}

TEST_F(VLocalizationManagerTest, SingleFilesAndTheirErrors) {
    VLocalizationManager* manager = new VLocalizationManager(fDialect);
    VFile missing(fScratch.File("missing.xlf"));
    VFile strings(fScratch.File("fr.lproj/Localizable.strings"));
    VFile german(fScratch.File("de.lproj/main.xlf"));
    EXPECT_EQ(manager->LoadFile(nullptr, false), VE_LOCALIZATION_NO_FILE_GIVEN);
    EXPECT_EQ(manager->LoadFile(&missing, false), VE_FILE_NOT_FOUND);
    EXPECT_EQ(manager->LoadFile(&strings, false), VE_LOCALIZATION_NOT_XLIFF);  // read all the same
    EXPECT_EQ(Key(*manager, "Title"), "Titre");
    EXPECT_EQ(manager->LoadFile(&german, false), VE_OK);
    EXPECT_EQ(Key(*manager, "greeting"), "(none)");
    EXPECT_EQ(manager->LoadFile(&german, true), VE_OK);
    EXPECT_EQ(Key(*manager, "greeting"), "Hallo");
    VFolder missingFolder(fScratch.Folder("none"));
    EXPECT_EQ(manager->ScanAndLoadFolder(nullptr, false), VE_LOCALIZATION_NO_FILE_GIVEN);
    EXPECT_EQ(manager->ScanAndLoadFolder(&missingFolder, false), VE_FILE_NOT_FOUND);
    VFolder bare(fScratch.Folder("de.lproj"));
    EXPECT_FALSE(manager->LoadDefaultLocalizationFolders(&bare));  // no French folder inside
    manager->Release();
}

TEST_F(VLocalizationManagerTest, ReloadsAfterAChangeKeepingRootTexts) {
    VLocalizationManager* manager = new VLocalizationManager(fDialect);
    VFolder resources(fScratch.Folder());
    ASSERT_TRUE(manager->LoadDefaultLocalizationFolders(&resources));
    EXPECT_FALSE(manager->DoesNeedAnUpdate());
    EXPECT_FALSE(manager->UpdateIfNeeded());

    Write("fr-CA.lproj/main.xlf", XLIFF("fr-CA", Unit("greeting", "Hello", "Salut")));
    VTime later;
    later.FromUTCTime(2023, 11, 14, 22, 13, 20, 0);
    Touch("fr-CA.lproj/main.xlf", later);
    EXPECT_TRUE(manager->UpdateIfNeeded());
    EXPECT_EQ(Key(*manager, "greeting"), "Salut");
    EXPECT_EQ(Key(*manager, "app.name"), "Zq");  // the root folder is read again whatever its language
    EXPECT_EQ(Key(*manager, "ERR_nuxo_600"), "File not found");
    EXPECT_FALSE(manager->DoesNeedAnUpdate());  // the test stored the new time

    Write("fr.lproj/More.strings", "\"a\" = \"b\";\n");
    EXPECT_FALSE(manager->DoesNeedAnUpdate());  // a new .strings file is not watched
    Write("fr.lproj/new.xlf", XLIFF("fr", Unit("new", "x", "Nouveau")));
    EXPECT_TRUE(manager->DoesNeedAnUpdate());
    EXPECT_TRUE(manager->UpdateIfNeeded());
    EXPECT_EQ(Key(*manager, "new"), "Nouveau");

    ::remove(fScratch.Posix("de.lproj/main.xlf").c_str());
    ::rmdir(fScratch.Posix("de.lproj").c_str());
    EXPECT_FALSE(manager->DoesNeedAnUpdate());  // not watched
    ::remove(fScratch.Posix("fr.lproj/new.xlf").c_str());
    EXPECT_TRUE(manager->UpdateIfNeeded());
    EXPECT_EQ(Key(*manager, "new"), "(none)");
    manager->Release();
}

}  // namespace
