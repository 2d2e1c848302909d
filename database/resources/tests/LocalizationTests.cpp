// The resource chain's look-ups, the program's localization manager and language detection.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "FileTestSupport.h"
#include "LegacyResourceFileBuilder.h"
#include "ProcessTestSupport.h"
#include "VErrorZq.h"
#include "VMacResourceMgr.h"
#include "VUniToMacConverter.h"
#include "VZqLocalizationManager.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VRefPtr.h"

using nuxo::VRefPtr;
using nuxo::VString;
using nuxo::test::S;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;
using zq_test::WriteLegacyResourceFile;

namespace {

constexpr uint32_t kSTRList = nuxo::MakeOsType("STR#");

// A "STR#" list: a big-endian count, then Pascal strings.
std::string StringList(const std::vector<std::string>& strings) {
    std::string bytes;
    zq_test::Put16(bytes, uint16_t(strings.size()));
    for (const std::string& s : strings) bytes += char(s.size()) + s;
    return bytes;
}

std::string Pascal(const uint8_t* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

void WriteXliff(const std::string& path, const std::string& units, const char* language = "en") {
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\">\n"
                           "<file original=\"T\" source-language=\"en\" target-language=\""
                        << language << "\" datatype=\"plaintext\"><body>" << units << "</body></file></xliff>\n";
}

std::string Unit(const std::string& key, const std::string& text) {
    return "<trans-unit resname=\"" + key + "\"><source>" + text + "</source><target>" + text + "</target></trans-unit>";
}

class ChainTest : public nuxo_test::ProcessTest {
protected:
    int16_t Open(const std::string& name, const std::vector<zq_test::LegacyResource>& resources) {
        const std::string path = fScratch.Posix(name);
        WriteLegacyResourceFile(path, resources);
        nuxo::VFile file(S(path), nuxo::FPS_POSIX);
        return VMacResourceMgr::Get()->OpenResFile(file);
    }
    ScratchFolder fScratch;
};

}  // namespace

TEST_F(ChainTest, TheTopFileWinsAndIndexesCountAcrossFiles) {
    const int16_t a = Open("A.rsrc", {{"STR#", 128, StringList({"a1", "a2"})}, {"T1  ", 1, "x"}, {"T2  ", 1, "y"},
                                      {"PICT", 1, "a"}, {"PICT", 2, "b"}});
    const int16_t b = Open("B.rsrc", {{"STR#", 128, StringList({"b1", "b2", "b3"})}, {"PICT", 7, "c"}});
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    VRefPtr<VResourceChain> chain = VRefPtr<VResourceChain>::Adopt(new VResourceChain);
    chain->AddRef(a, true);
    chain->AddRef(-1, false);
    chain->AddRef(a, false);  // already there: its close flag stays
    chain->AddRef(b, true);
    EXPECT_EQ(chain->Count(), 2);
    bool close = false;
    EXPECT_TRUE(chain->GoodRef(a, &close));
    EXPECT_TRUE(close);

    VMacResourceMgr::Get()->UseResFile(a);
    uint8_t text[256];
    struct Case {
        int16_t index;
        const char* expected;
    };
    for (const Case& c : {Case{2, "b2"}, Case{3, "b3"}, Case{0, ""}, Case{4, ""}, Case{-1, ""}}) {
        chain->GetIndString(text, 128, c.index);
        EXPECT_EQ(Pascal(text), c.expected) << c.index;
    }
    chain->GetIndString(text, 129, 1);
    EXPECT_EQ(Pascal(text), "");

    // Types count from the first file added; resources of a type from the top down.
    EXPECT_EQ(chain->CountTypes(), 6);
    uint32_t type = 0;
    // The builder writes each file's types in their sorted order: PICT, STR#, T1, T2.
    chain->GetIndType(type, 2);
    EXPECT_EQ(type, kSTRList);
    chain->GetIndType(type, 5);
    EXPECT_EQ(type, nuxo::MakeOsType("PICT"));  // B's first type
    chain->GetIndType(type, 6);
    EXPECT_EQ(type, kSTRList);
    type = 42;
    chain->GetIndType(type, 7);
    EXPECT_EQ(type, 42u);  // past the total: left alone
    EXPECT_EQ(chain->CountResources(nuxo::MakeOsType("PICT")), 3);
    auto text1 = [](Handle h) { return h == nullptr ? std::string("<none>") : std::string(*h, GetHandleSize(h)); };
    EXPECT_EQ(text1(chain->GetIndResource(nuxo::MakeOsType("PICT"), 1)), "c");
    EXPECT_EQ(text1(chain->GetIndResource(nuxo::MakeOsType("PICT"), 3)), "b");
    EXPECT_EQ(chain->GetIndResource(nuxo::MakeOsType("PICT"), 4), nullptr);
    // A file outside the chain means the whole chain.
    EXPECT_EQ(chain->CountResources(int16_t(999), nuxo::MakeOsType("PICT")), 3);
    EXPECT_EQ(chain->CountResources(a, nuxo::MakeOsType("PICT")), 2);

    Handle pict = chain->GetResource(nuxo::MakeOsType("PICT"), 2);
    int16_t number = 0;
    uint32_t infoType = 0;
    EXPECT_EQ(chain->GetResInfo(pict, &number, &infoType, nullptr), 0);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(infoType, nuxo::MakeOsType("PICT"));
    EXPECT_EQ(VMacResourceMgr::Get()->CurResFile(), a);  // no operation moves the current file

    chain->CloseResFile(int16_t(999));  // not in the chain: nothing
    EXPECT_EQ(chain->Count(), 2);
    chain->CloseResFile(b);
    EXPECT_FALSE(VMacResourceMgr::Get()->IsOpen(b));
    chain->GetIndString(text, 128, 2);
    EXPECT_EQ(Pascal(text), "a2");
    chain = nullptr;
    EXPECT_FALSE(VMacResourceMgr::Get()->IsOpen(a));
}

TEST_F(ChainTest, TheProgramsOwnFormReadsBackWithNamesAndAttributes) {
    std::vector<VLegacyResource> resources(2);
    resources[0].fType = kSTRList;
    resources[0].fNumber = 3;
    resources[0].fName = VString("Labels");
    resources[0].fData = {0, 1, 2, 'o', 'k'};
    resources[1].fType = nuxo::MakeOsType("PICT");
    resources[1].fNumber = -4;
    resources[1].fAttributes = 0x20;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(VLegacyResourceFile::WriteBag(resources, bytes));
    auto file = VLegacyResourceFile::ParseBag(bytes.data(), bytes.size());
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->FindNamed(kSTRList, VString("Labels")), nullptr);
    EXPECT_EQ(file->FindNamed(kSTRList, VString("Labels"))->fData, resources[0].fData);
    EXPECT_EQ(file->Find(nuxo::MakeOsType("PICT"), -4)->fAttributes, 0x20);
    EXPECT_TRUE(file->Get(nuxo::MakeOsType("PICT"), -4)->empty());
    bytes.resize(bytes.size() / 2);
    EXPECT_EQ(VLegacyResourceFile::ParseBag(bytes.data(), bytes.size()), nullptr);
}

// ---- the localization manager

namespace {

class LocalizationTest : public nuxo_test::ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        // Legacy strings are read through the staged character sets.
        VUniToMacConverter::SetLanguageSupportFolder(std::string(ZQ_STAGED_RESOURCES) + "Language Support/");
        fFolderPath = fScratch.Posix("Resources");
        mkdir(fFolderPath.c_str(), 0755);
        mkdir((fFolderPath + "/en.lproj").c_str(), 0755);
        WriteXliff(fFolderPath + "/en.lproj/T.xlf",
                   Unit("hello", "Hello") + Unit("other", "Other text") +
                       Unit("[ProjectForm]#}[{@Input#}[{@b1", "Project button") +
                       Unit("People#}[{@Input#}[{@b1", "Table button"));
        WriteLegacyResourceFile(fScratch.Posix("L.rsrc"), {{"STR#", 3, StringList({"first", "second"})}});
        nuxo::VFile file(S(fScratch.Posix("L.rsrc")), nuxo::FPS_POSIX);
        fChain = VRefPtr<VResourceChain>::Adopt(new VResourceChain);
        fChain->AddRef(VMacResourceMgr::Get()->OpenResFile(file), true);
        fFolder = VRefPtr<nuxo::VFolder>::Adopt(new nuxo::VFolder(S(fFolderPath + "/"), nuxo::FPS_POSIX));
        fManager = VRefPtr<VZqLocalizationManager>::Adopt(VZqLocalizationManager::Create(fChain.Get(), 1033, fFolder.Get()));
    }
    void TearDown() override {
        fManager = nullptr;
        fChain = nullptr;
        ProcessTest::TearDown();
    }
    std::string Localize(const char* text, const std::vector<VString>* path = nullptr, bool* outFound = nullptr) {
        VString result;
        const bool found = fManager->LocalizeString(VString(text), path, nullptr, result);
        if (outFound != nullptr) *outFound = found;
        return U8(result);
    }

    ScratchFolder fScratch;
    std::string fFolderPath;
    VRefPtr<VResourceChain> fChain;
    VRefPtr<nuxo::VFolder> fFolder;
    VRefPtr<VZqLocalizationManager> fManager;
};

}  // namespace

TEST_F(LocalizationTest, ReferencesKeysAndFormObjects) {
    ASSERT_NE(fManager, nullptr);
    struct Case {
        const char* text;
        const char* result;
        bool found;
    };
    const Case kCases[] = {
        {":3,2", "second", true},         {": 3 , 1", "first", true},      {":3,0", ":3,0", false},
        {":0,2", ":0,2", false},          {":3,3", ":3,3", false},         {":xliff:hello", "Hello", true},
        {":XLIFF:hello", "Hello", true},  {":xliff:", ":xliff:", false},   {":xliff:nope", ":xliff:nope", false},
        {"plain", "plain", false},
    };
    for (const Case& c : kCases) {
        bool found = !c.found;
        EXPECT_EQ(Localize(c.text, nullptr, &found), c.result) << c.text;
        EXPECT_EQ(found, c.found) << c.text;
    }
    const std::vector<VString> projectForm{VString("b1"), VString("Input")};
    const std::vector<VString> tableForm{VString("b1"), VString("Input"), VString("People")};
    const std::vector<VString> noForm{VString("b1"), VString()};
    EXPECT_EQ(U8(MakeFormObjectLocalizationKey(projectForm)), "[ProjectForm]#}[{@Input#}[{@b1");
    EXPECT_EQ(U8(MakeFormObjectLocalizationKey(tableForm)), "People#}[{@Input#}[{@b1");
    EXPECT_EQ(Localize("Title", &projectForm), "Project button");
    EXPECT_EQ(Localize("Title", &tableForm), "Table button");
    EXPECT_EQ(Localize("Title", &noForm), "Title");

    VString text;
    EXPECT_TRUE(fManager->LocalizeStrSharpCode(3, 1, text));
    EXPECT_EQ(U8(text), "first");
    EXPECT_FALSE(fManager->LocalizeStrSharpCode(3, 9, text));
    EXPECT_TRUE(text.IsEmpty());
    std::vector<VString> strings;
    EXPECT_TRUE(fManager->GetOrderedStringsOfGroup(3, strings));
    EXPECT_EQ(strings.size(), 2u);
    EXPECT_TRUE(fManager->LocalizeGroupOfStringsWithAStrSharpID(3, strings));
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_EQ(U8(strings[1]), "second");
}

TEST_F(LocalizationTest, AnOverridingLanguageIsAskedFirstUntilTheBaseOneReturns) {
    mkdir((fFolderPath + "/fr.lproj").c_str(), 0755);
    WriteXliff(fFolderPath + "/fr.lproj/T.xlf", Unit("hello", "Bonjour"), "fr");
    EXPECT_FALSE(fManager->SetDialect(1031));  // no German files: the override stays none
    EXPECT_EQ(fManager->GetDialect(), 1033);
    EXPECT_TRUE(fManager->SetDialect(1036));
    EXPECT_EQ(fManager->GetDialect(), 1036);
    EXPECT_EQ(Localize(":xliff:hello"), "Bonjour");
    EXPECT_EQ(Localize(":xliff:other"), "Other text");  // the base language still answers
    EXPECT_TRUE(fManager->SetDialect(1033));
    EXPECT_EQ(fManager->GetDialect(), 1033);
    EXPECT_EQ(Localize(":xliff:hello"), "Hello");
}

TEST_F(LocalizationTest, TheApplicationsStringsFallBackToTheirListAndItem) {
    VZqStringLocalization::SetLocalizer(nullptr);
    VString text;
    LocalizeZqString(5, 7, text);
    EXPECT_EQ(U8(text), "STR# 5,7");
    LocalizeZqString("missing", text);
    EXPECT_EQ(U8(text), ":xliff:missing");
    VZqStringLocalization::SetLocalizer(fManager.Get());
    LocalizeZqString(3, 2, text);  // through the chain
    EXPECT_EQ(U8(text), "second");
    LocalizeZqString("hello", text);
    EXPECT_EQ(U8(text), "Hello");
    VZqStringLocalization::SetLocalizer(nullptr);
}

TEST_F(LocalizationTest, LanguagesAreDetectedFromTheFoldersAndThePreferences) {
    nuxo::test::ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr), lang("LANG", "C");
    auto folder = [&](const std::string& name, const std::vector<const char*>& subFolders) {
        const std::string path = fScratch.Posix(name);
        mkdir(path.c_str(), 0755);
        for (const char* sub : subFolders) mkdir((path + "/" + sub).c_str(), 0755);
        return VRefPtr<nuxo::VFolder>::Adopt(new nuxo::VFolder(S(path + "/"), nuxo::FPS_POSIX));
    };
    VRefPtr<nuxo::VFolder> german = folder("German", {"de.lproj"});
    VRefPtr<nuxo::VFolder> nameless = folder("Nameless", {"zzzz.lproj"});
    VRefPtr<nuxo::VFolder> none = folder("None", {});
    int32_t dialect = 0;
    {
        nuxo::test::ScopedEnv languages("LANGUAGE", "fr:de");
        EXPECT_TRUE(VZqLocalizationManager::DetectDatabaseLanguage(german.Get(), -2, dialect));
        EXPECT_EQ(dialect, 1031);
        EXPECT_TRUE(VZqLocalizationManager::DetectDatabaseLanguage(german.Get(), 1036, dialect));
        EXPECT_EQ(dialect, 1031);  // no French folder
        EXPECT_TRUE(VZqLocalizationManager::DetectDatabaseLanguage(none.Get(), 1040, dialect));
        EXPECT_EQ(dialect, 1040);  // no folders at all: the request stands
        EXPECT_TRUE(VZqLocalizationManager::DetectDatabaseLanguage(none.Get(), -2, dialect));
        EXPECT_EQ(dialect, 1036);  // the first preferred language
    }
    nuxo::test::ScopedEnv noLanguages("LANGUAGE", nullptr);
    EXPECT_TRUE(VZqLocalizationManager::DetectDatabaseLanguage(nameless.Get(), -2, dialect));
    EXPECT_EQ(dialect, 1033);
    EXPECT_TRUE(VZqLocalizationManager::DetectApplicationLanguage(fFolder.Get(), dialect));
    EXPECT_EQ(dialect, 1033);  // LANG=C and an English folder
    EXPECT_TRUE(VZqLocalizationManager::DetectApplicationLanguage(german.Get(), dialect));
    EXPECT_EQ(dialect, 1031);  // the only language the bundle holds
    EXPECT_FALSE(VZqLocalizationManager::DetectApplicationLanguage(none.Get(), dialect));
    EXPECT_EQ(dialect, -2);
}
