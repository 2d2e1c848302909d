// The core application object: its start-up against a resources folder of the test's own, the
// resource chain, the language's fallback, the components folder, the cache size, the execute
// bits of embedded programs and the end of the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "FileTestSupport.h"
#include "LegacyResourceFileBuilder.h"
#include "VLegacyLanguage.h"
#include "VMacResourceMgr.h"
#include "VZqApplication.h"
#include "VZqLocalizationManager.h"
#include "markfold/VPreferences.h"
#include "nuxo/VDebugMgr.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "panelor/VKeyboardManager.h"

using nuxo::test::PutFile;
using nuxo::test::S;
using nuxo::test::ScopedEnv;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;
using zq_test::WriteLegacyResourceFile;

namespace {

constexpr uint32_t kSTR = nuxo::MakeOsType("STR ");

void CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream(to, std::ios::binary) << in.rdbuf();
}

// An application over a resources folder, native components folder and user data of its own.
class TestApplication : public VZqApplication {
public:
    std::string fResources, fComponents;
    bool fLocalized = false;
    std::vector<std::string> fRegistered;
    int32_t fEndedWith = -1;

    using VZqCoreApplication::_KillAllTasksAndWait;
    using VZqCoreApplication::CountTasksLeft;
    using VZqCoreApplication::TasksPendingDetail;

protected:
    nuxo::VFolder* RetainResourcesFolder() const override { return new nuxo::VFolder(S(fResources + "/"), nuxo::FPS_POSIX); }
    nuxo::VFolder* RetainNativeComponentsFolder() const override {
        return fComponents.empty() ? nullptr : new nuxo::VFolder(S(fComponents + "/"), nuxo::FPS_POSIX);
    }
    bool UseLocalizedLanguage() const override { return fLocalized; }
    void RegisterComponentLibrary(const nuxo::VFolder& folder) override {
        nuxo::VString name;
        folder.GetName(name);
        fRegistered.push_back(U8(name));
    }
    void EndProcess(int32_t status) override { fEndedWith = status; }
};

class CoreApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        nuxo::VDebugMgr::Get()->_Reset();
        // The program's resources: the dictionary's files, read from the resources folder root.
        fResources = fScratch.Posix("Resources");
        mkdir(fResources.c_str(), 0755);
        for (const char* name : {"gram.zqsyntax", "Language.xlf", "ByteSwap.TXT"})
            CopyFile(std::string(ZQ_STAGED_RESOURCES) + name, fResources + "/" + name);
        // The bundle's one localization: English.
        mkdir((fResources + "/en.lproj").c_str(), 0755);
        VLegacyLanguage::SetResourcesFolder(S(fResources + "/"));
    }
    void TearDown() override { VLegacyLanguage::SetResourcesFolder(nuxo::VString()); }

    std::unique_ptr<TestApplication> Make() {
        auto application = std::make_unique<TestApplication>();
        application->fResources = fResources;
        return application;
    }

    ScratchFolder fScratch;
    ScopedEnv fData{"XDG_DATA_HOME", fScratch.Posix("data")};
    ScopedEnv fLanguage{"LANGUAGE", nullptr};
    ScopedEnv fLang{"LANG", "C"};
    ScopedEnv fAll{"LC_ALL", nullptr};
    ScopedEnv fMessages{"LC_MESSAGES", nullptr};
    std::string fResources;
};

std::string String(VResourceChain* chain, int16_t number) {
    std::vector<uint8_t> data;
    return chain->GetResource(kSTR, number, data) ? std::string(data.begin(), data.end()) : std::string();
}

}  // namespace

TEST_F(CoreApplicationTest, StartsWithItsManagersAndTakesThemDownAgain) {
    auto application = Make();
    ASSERT_TRUE(application->Init(606));
    EXPECT_EQ(VZqCoreApplication::sSingleton, application.get());
    EXPECT_EQ(application->GetDefaultDialect(), 1033);
    ASSERT_NE(application->GetKeyboardManager(), nullptr);
    EXPECT_TRUE(application->GetKeyboardManager()->IsDefaultMapping());
    ASSERT_NE(application->GetPreferences(), nullptr);
    EXPECT_NE(application->GetDBZqManager(), nullptr);
    EXPECT_EQ(finuse, 1);
    EXPECT_EQ(quitglobal, 0);
    EXPECT_EQ(applres, -1);  // no resource files at all
    EXPECT_TRUE(VLegacyLanguage::sInstance.IsEnglish());
    EXPECT_GT(VLegacyLanguage::sInstance.CountCommands(), 0);
    EXPECT_EQ(application->GetDatabaseFromID(nuxo::VString("/dialZq")), gDatabase_dialzq);
    EXPECT_EQ(application->GetDatabaseFromID(nuxo::VString("/other")), nullptr);

    // The shortcuts files: the user's in the product folder, the built-in one in the resources.
    nuxo::VRefPtr<nuxo::VFile> user = nuxo::VRefPtr<nuxo::VFile>::Adopt(application->RetainShortcutsFile(true));
    ASSERT_NE(user, nullptr);
    nuxo::VString path;
    user->GetPath().GetPosixPath(path);
    EXPECT_EQ(U8(path), fScratch.Posix("data") + "/Zq/Zq Shortcuts v19.xml");
    nuxo::VRefPtr<nuxo::VFile> builtIn = nuxo::VRefPtr<nuxo::VFile>::Adopt(application->RetainShortcutsFile(false));
    ASSERT_NE(builtIn, nullptr);
    builtIn->GetPath().GetPosixPath(path);
    EXPECT_EQ(U8(path), fResources + "/Shortcuts.xml");

    application->Run();
    EXPECT_EQ(application->GetExitStatus(), VZqApplication::kExitStartFailed);
    EXPECT_EQ(application->GetDBZqManager(), nullptr);  // released by the quit, not again after
    application->DeInit();
    EXPECT_EQ(application->GetKeyboardManager(), nullptr);
    EXPECT_EQ(application->GetPreferences(), nullptr);
    application.reset();
    EXPECT_EQ(VZqCoreApplication::sSingleton, nullptr);
}

TEST_F(CoreApplicationTest, TheResourceChainTakesTheLocalizationFoldersInOrder) {
    // Two folders of the English list: every file of the first comes before those of the second.
    const std::string en = fResources + "/en.lproj", english = fResources + "/English.lproj";
    mkdir(en.c_str(), 0755);
    mkdir(english.c_str(), 0755);
    mkdir((en + "/sub").c_str(), 0755);
    WriteLegacyResourceFile(en + "/b.rsrc", {{"STR ", 1, "b"}, {"STR ", 2, "b"}});
    WriteLegacyResourceFile(en + "/A.zxr", {{"STR ", 1, "A"}, {"STR ", 2, "A"}, {"STR ", 3, "A"}});
    WriteLegacyResourceFile(en + "/Localized.rsrc", {{"STR ", 4, "Localized"}});
    WriteLegacyResourceFile(en + "/sub/C.rsrc", {{"STR ", 5, "C"}});
    WriteLegacyResourceFile(en + "/d.txt", {{"STR ", 6, "d"}});
    PutFile(en + "/broken.rsrc", "not resources");
    WriteLegacyResourceFile(english + "/z.rsrc", {{"STR ", 1, "z"}});

    auto application = Make();
    ASSERT_TRUE(application->Init(606));
    VResourceChain* chain = application->GetResourceChain();
    ASSERT_EQ(chain->Count(), 3);
    EXPECT_EQ(String(chain, 3), "A");
    EXPECT_EQ(String(chain, 2), "b");  // b.rsrc comes after A.zxr
    EXPECT_EQ(String(chain, 1), "z");  // the second folder's file is searched first
    EXPECT_EQ(String(chain, 4), "");
    EXPECT_EQ(String(chain, 5), "");
    EXPECT_EQ(String(chain, 6), "");
    EXPECT_EQ(applres, chain->GetLast());
    EXPECT_EQ(VMacResourceMgr::Get()->CurResFile(), applres);
    const int16_t first = chain->GetNth(0);
    application->DeInit();
    application.reset();
    EXPECT_FALSE(VMacResourceMgr::Get()->IsOpen(first));  // the chain's own files are closed
}

TEST_F(CoreApplicationTest, TheLanguageFallsBackToTheApplicationLanguageWithoutEnglishFiles) {
    rmdir((fResources + "/en.lproj").c_str());
    mkdir((fResources + "/fr.lproj").c_str(), 0755);
    ScopedEnv french("LANGUAGE", "fr");
    {
        auto application = Make();
        ASSERT_TRUE(application->Init(606));
        EXPECT_EQ(application->GetDefaultDialect(), 1036);
        EXPECT_EQ(application->GetLanguageLocalizationManager(), application->GetLocalizationManager());
        EXPECT_FALSE(VLegacyLanguage::sInstance.IsEnglish());
        EXPECT_GT(VLegacyLanguage::sInstance.CountCommands(), 0);
        application->DeInit();
    }
    mkdir((fResources + "/en.lproj").c_str(), 0755);
    {
        auto application = Make();
        ASSERT_TRUE(application->Init(606));
        ASSERT_NE(application->GetLanguageLocalizationManager(), nullptr);
        EXPECT_EQ(application->GetLanguageLocalizationManager()->GetDialect(), 1033);
        EXPECT_TRUE(VLegacyLanguage::sInstance.IsEnglish());
        application->DeInit();
    }
    {
        auto application = Make();
        application->fLocalized = true;
        ASSERT_TRUE(application->Init(606));
        EXPECT_EQ(application->GetLanguageLocalizationManager(), application->GetLocalizationManager());
        EXPECT_FALSE(VLegacyLanguage::sInstance.IsEnglish());
        application->DeInit();
    }
}

TEST_F(CoreApplicationTest, CompilerFoldersAreNotRegisteredAsComponents) {
    const std::string components = fScratch.Posix("Native Components");
    mkdir(components.c_str(), 0755);
    for (const char* name : {"Zq Compiler.bundle", "Zq Compiler x64", "zq compiler", "Mail.bundle", "Zq Comp"})
        mkdir((components + "/" + name).c_str(), 0755);
    PutFile(components + "/Zq Compiler file", "");
    auto application = Make();
    application->fComponents = components;
    ASSERT_TRUE(application->Init(606));
    std::set<std::string> registered(application->fRegistered.begin(), application->fRegistered.end());
    EXPECT_EQ(registered, (std::set<std::string>{"Mail.bundle", "Zq Comp"}));
    application->DeInit();
}

TEST(CoreApplication, BestCacheSize) {
    constexpr int64_t MiB = 1024 * 1024, GiB = 1024 * MiB;
    struct Case {
        int64_t engine, memory, expected;
    };
    const Case kCases[] = {
        {0, 8 * GiB, 2 * GiB},        // half of what is left is more than the maximum
        {0, 2 * GiB, 536870900},      // (2 GiB - 1 GiB) / 100 * 50
        {3 * GiB, 8 * GiB, 3 * GiB},  // the engine's value is kept above the maximum
        {0, 512 * MiB, 100 * MiB},    // less memory than the reserve: the minimum
        {700 * MiB, 2 * GiB, 700 * MiB},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(VZqCoreApplication::BestCacheSize(c.engine, 2 * GiB, 100 * MiB, GiB, 50, c.memory), c.expected)
            << c.engine << " " << c.memory;
    auto previous = VZqCoreApplication::SetPhysicalMemoryFunction([] { return int64_t(2) * 1024 * 1024 * 1024; });
    EXPECT_EQ(VZqCoreApplication::GetPhysicalMemory(), 2 * GiB);
    VZqCoreApplication::SetPhysicalMemoryFunction(previous);
    EXPECT_GT(VZqCoreApplication::GetPhysicalMemory(), 0);
}

TEST(CoreApplication, ExecuteBitsOfEmbeddedPrograms) {
    ScratchFolder bundle;
    const std::string elf = std::string("\x7F" "ELF", 4) + std::string(40, '\1');
    const std::string macho = std::string("\xCF\xFA\xED\xFE", 4) + std::string(40, '\1');
    mkdir(bundle.Posix("Contents").c_str(), 0755);
    mkdir(bundle.Posix("Contents/Linux").c_str(), 0755);
    struct Case {
        const char* name;
        std::string content;
        mode_t mode;
        mode_t expected;
    };
    const Case kCases[] = {
        {"Contents/Linux/tool", elf, 0644, 0755},
        {"Contents/Linux/old", macho, 0600, 0711},
        {"Contents/Linux/tool.so", elf, 0644, 0644},                  // an extension
        {"Contents/Linux/short", elf.substr(0, 27), 0644, 0644},      // under 28 bytes
        {"Contents/Linux/text", std::string(40, 'a'), 0644, 0644},    // no magic
        {"Contents/Linux/ready", elf, 0755, 0755},
    };
    for (const Case& c : kCases) {
        PutFile(bundle.Posix(c.name), c.content);
        chmod(bundle.Posix(c.name).c_str(), c.mode);
    }
    // A link is left alone, and so is what it leads to outside the bundle.
    ScratchFolder outside;
    PutFile(outside.Posix("target"), elf);
    chmod(outside.Posix("target").c_str(), 0644);
    ASSERT_EQ(symlink(outside.Posix("target").c_str(), bundle.Posix("Contents/Linux/link").c_str()), 0);
    ASSERT_EQ(symlink(outside.Posix().c_str(), bundle.Posix("Contents/away").c_str()), 0);

    VZqCoreApplication::ChmodEmbeddedApps(S(bundle.Posix() + "/"));
    for (const Case& c : kCases) {
        struct stat info;
        ASSERT_EQ(stat(bundle.Posix(c.name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected) << c.name;
    }
    struct stat target;
    ASSERT_EQ(stat(outside.Posix("target").c_str(), &target), 0);
    EXPECT_EQ(target.st_mode & 07777, 0644u);
}

TEST(CoreApplication, TasksPendingTexts) {
    EXPECT_EQ(U8(TestApplication::TasksPendingDetail(1, nuxo::VString("Worker"))),
              "Task \"Worker\" is still running.\nTo let the application finish its work click \"OK\"."
              "\nTo terminate and quit click \"Cancel\".");
    EXPECT_EQ(U8(TestApplication::TasksPendingDetail(3, nuxo::VString("Last"))),
              "Task \"Last\" and 2 others are still running.\nTo let the application finish its work click \"OK\"."
              "\nTo terminate and quit click \"Cancel\".");
}

TEST_F(CoreApplicationTest, AQuitRequestFromAnotherThreadReachesTheMainTask) {
    auto application = Make();
    ASSERT_TRUE(application->Init(606));
    std::thread([&] { application->QuitAsynchronously(nullptr); }).join();
    EXPECT_FALSE(application->IsQuitting());  // not from that thread
    for (int i = 0; i < 100 && !application->IsQuitting(); ++i) nuxo::VTask::ExecuteMessagesWithTimeout(10, true);
    EXPECT_TRUE(application->IsQuitting());
    EXPECT_EQ(quit, 1);
    EXPECT_EQ(escape, 1);
    application->DeInit();
    quit = quitglobal = escape = 0;
}

TEST_F(CoreApplicationTest, TasksThatDoNotDieEndTheProcessWithStatus4) {
    auto application = Make();
    ASSERT_TRUE(application->Init(606));
    std::atomic<bool> release{false};
    auto* task = new nuxo::VTask(0, nuxo::eTaskStylePreemptive, [&release] {
        while (!release.load()) usleep(1000);  // deaf to the kill
    });
    task->SetName(nuxo::VString("Deaf"));
    ASSERT_TRUE(task->Run());
    application->_KillAllTasksAndWait();
    EXPECT_EQ(application->fEndedWith, VZqApplication::kExitTasksLeft);
    release.store(true);
    task->Release();
    EXPECT_TRUE(nuxo::VTaskMgr::KillAllTasks(20000));
    nuxo::VString last;
    EXPECT_EQ(TestApplication::CountTasksLeft(last), 0);
    application->DeInit();
}

// A built application names itself in its strings: the product name and the log's source.
TEST_F(CoreApplicationTest, TheProductNameComesFromTheApplicationsStrings) {
    PutFile(fResources + "/Product.xlf",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\"><file original=\"Product\" "
            "source-language=\"en\" target-language=\"en\" datatype=\"plaintext\"><body>\n"
            "<group id=\"10135\" resname=\"product\"><trans-unit id=\"10\"><source>Acme Shop</source>"
            "<target>Acme Shop</target></trans-unit></group>\n</body></file></xliff>\n");
    auto application = Make();
    ASSERT_TRUE(application->Init(606));
    EXPECT_EQ(U8(application->GetProductName()), "Acme Shop");
    EXPECT_EQ(U8(application->GetLogSourceIdentifier()), "Acme Shop");
    application->DeInit();
}
