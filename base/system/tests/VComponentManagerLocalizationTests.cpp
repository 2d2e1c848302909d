// The choice of a bundle's localization language: the preferred dialect, else the system's
// preferred language among the main bundle's localizations (the test process names its own
// Resources folder), then US English, then the folder walked last.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "nuxo/VComponentManager.h"
#include "nuxo/VDebugMgr.h"
#include "nuxo/VFileIterator.h"
#include "nuxo/VFolder.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTaskMgr.h"

using namespace nuxo;
using nuxo::test::ScopedEnv;
using nuxo::test::ScratchFolder;

namespace {

constexpr DialectCode kFrench = 1036;
constexpr DialectCode kGerman = 1031;

// A process whose main bundle's Resources folder is one the test makes.
class BundleProcess : public VProcess {
public:
    explicit BundleProcess(VFilePath inResources) : fResources(std::move(inResources)) {}
    VFolder* RetainFolder(OsType inKind) const override {
        if (inKind == MakeOsType("RSRC"))
            return new VFolder(fResources);
        return VProcess::RetainFolder(inKind);
    }

private:
    VFilePath fResources;
};

class LocalizationLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeFolders("main/Contents/Resources", {"fr.lproj", "en.lproj"});
        VDebugMgr::Get()->_Reset();
        fProcess = new BundleProcess(fDir.Folder("main/Contents/Resources"));
        ASSERT_TRUE(fProcess->Init(0));
    }
    void TearDown() override {
        EXPECT_TRUE(VTaskMgr::KillAllTasks(20000));
        delete fProcess;
    }
    void MakeFolders(const std::string& inParent, const std::vector<std::string>& inNames) {
        std::string path;
        for (size_t at = 0; at != std::string::npos;) {
            size_t slash = inParent.find('/', at);
            path = inParent.substr(0, slash);
            ::mkdir(fDir.Posix(path).c_str(), 0755);
            at = slash == std::string::npos ? slash : slash + 1;
        }
        for (const std::string& name : inNames)
            ASSERT_EQ(::mkdir(fDir.Posix(inParent + "/" + name).c_str(), 0755), 0) << name;
    }
    DialectCode Language(const std::string& inFolder, bool inResources, DialectCode inPreferred) {
        VFolder folder(fDir.Folder(inFolder));
        return VComponentManager::GetLocalizationLanguage(&folder, inResources, inPreferred);
    }

    ScratchFolder fDir;
    BundleProcess* fProcess = nullptr;
};

TEST_F(LocalizationLanguageTest, PicksByPreferenceThenEnglishThenTheLastWalked) {
    ScopedEnv language("LANGUAGE", "fr_FR:en");
    MakeFolders("b1/Contents/Resources", {"en.lproj", "fr.lproj", "Base.lproj"});
    MakeFolders("b2/Contents/Resources", {"English.lproj", "German.lproj"});
    MakeFolders("plain", {"en.lproj", "de.lproj", "notes"});
    MakeFolders("none/Contents/Resources", {"Base.lproj", "xx-yy.lproj", "fr"});
    struct Case {
        const char* fFolder;
        bool fResources;
        DialectCode fPreferred;
        DialectCode fExpected;
    };
    const Case cases[] = {
        {"b1", true, DC_NONE, kFrench},         // the main bundle speaks French, as the system prefers
        {"b1", true, kGerman, DC_ENGLISH_US},   // no German: English
        {"b2", true, kGerman, kGerman},         // language names are read too
        {"b2", true, DC_NONE, DC_ENGLISH_US},
        {"plain", false, kGerman, kGerman},     // the folder itself, not a bundle
        {"plain", true, kGerman, DC_SYSTEM},    // it has no Contents/Resources
        {"none", true, DC_NONE, DC_SYSTEM},     // no name converts
        {"missing", true, DC_NONE, DC_SYSTEM},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Language(c.fFolder, c.fResources, c.fPreferred), c.fExpected) << c.fFolder << " " << c.fPreferred;
    EXPECT_EQ(VComponentManager::GetLocalizationLanguage(nullptr, true, kFrench), DC_SYSTEM);
}

TEST_F(LocalizationLanguageTest, WithoutEnglishTheFolderWalkedLastDecides) {
    ScopedEnv language("LANGUAGE", "fr");
    MakeFolders("b/Contents/Resources", {"de.lproj", "es.lproj"});
    VFolder resources(fDir.Folder("b/Contents/Resources"));
    std::string last;
    for (VFolderIterator it(&resources, FI_WANT_FOLDERS | FI_RESOLVE_ALIASES); it.IsValid(); ++it) {
        VString name;
        it->GetPathRef().GetFolderName(name, true);
        last = nuxo::test::U8(name);
    }
    DialectCode spanish = DC_SYSTEM;
    ASSERT_TRUE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString("es"), spanish));
    EXPECT_EQ(Language("b", true, DC_NONE), last == "de.lproj" ? kGerman : spanish) << last;
}

TEST_F(LocalizationLanguageTest, SystemPreferenceFallsBackToEnglishWhenTheMainBundleLacksIt) {
    MakeFolders("b/Contents/Resources", {"en.lproj", "fr.lproj", "ja.lproj"});
    ScopedEnv language("LANGUAGE", "ja:fr");  // the main bundle has French, not Japanese
    EXPECT_EQ(Language("b", true, DC_NONE), kFrench);
    ScopedEnv other("LANGUAGE", "ja");
    EXPECT_EQ(Language("b", true, DC_NONE), DC_ENGLISH_US);
}

}  // namespace
