// The registry against a real component library built beside the tests: types by library and by
// creator, shared instances, requirements (met, unmet, cyclic, lying records), and libraries.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "nuxo/VComponentManager.h"
#include "nuxo/VLibrary.h"
#include "nuxo/VMemory.h"

using namespace nuxo;

namespace {

VFilePath LibraryPath() { return VFilePath(VString(ZQ_TEST_COMPONENT_LIBRARY), FPS_POSIX); }

class ComponentManagerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(VComponentManager::Init()); }
    void TearDown() override {
        VComponentManager::UnRegisterComponentLibrary(LibraryPath());
        VComponentManager::DeInit();
    }
};

class Native : public CComponent {
public:
    void Retain() override { ++fCount; }
    void Release() override {
        if (--fCount == 0) delete this;
    }
    // Components without a record are refused: this one declares that it needs nothing.
    void* GetComponentRequirements() const override {
        auto* header = static_cast<VComponentRequirementsHeader*>(VMemory::NewPtrClear(52, 0));
        header->fFormatVersion = 0x10000;
        header->fSize = 52;
        return header;
    }
    OsType GetComponentType() const override { return MakeOsType("natv"); }
    OsType GetComponentGroup() const override { return MakeOsType("test"); }
    int fCount = 1;
};

CComponent* MakeNative(OsType, OsType) { return new Native; }
CComponent* MakeNothing(OsType, OsType) { return nullptr; }

}  // namespace

TEST(VLibrary, LoadsFindsSymbolsAndReportsFailures) {
    VLibrary library(LibraryPath());
    EXPECT_EQ(library.GetProcAddress(VString("CreateComponent")), nullptr);  // not loaded yet
    ASSERT_TRUE(library.Load());
    EXPECT_TRUE(library.Load());
    EXPECT_NE(library.GetProcAddress(VString("CreateComponent")), nullptr);
    EXPECT_EQ(library.GetProcAddress(VString("NoSuchSymbol")), nullptr);
    EXPECT_EQ(library.RetainFolder(kBF_BUNDLE_FOLDER), nullptr);  // a file, not a bundle
    EXPECT_TRUE(library.IsSameFile(LibraryPath()));
    library.Unload();
    EXPECT_EQ(library.GetProcAddress(VString("CreateComponent")), nullptr);

    VLibrary missing(VFilePath(VString("/no/such/lib.so"), FPS_POSIX));
    EXPECT_FALSE(missing.Load());

    // Not a shared object: the linker refuses it.
    char name[] = "/tmp/zq-not-a-library-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "text", 4), 4);
    close(fd);
    chmod(name, 0600);
    VLibrary bad(VFilePath(VString(name), FPS_POSIX));
    EXPECT_FALSE(bad.Load());
    struct stat info;
    stat(name, &info);
    EXPECT_EQ(info.st_mode & 0555, 0555u);  // execute and read bits were added before opening
    unlink(name);
}

TEST_F(ComponentManagerTest, CreatesComponentsOfALibraryByType) {
    ASSERT_EQ(VComponentManager::RegisterComponentLibrary(LibraryPath()), VE_OK);
    EXPECT_EQ(VComponentManager::RegisterComponentLibrary(LibraryPath()), VE_COMPONENT_ALREADY_REGISTERED);
    EXPECT_TRUE(VComponentManager::IsComponentAvailable(MakeOsType("tca1")));

    CComponent* a = VComponentManager::RetainComponent(MakeOsType("tca1"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetComponentType(), MakeOsType("tca1"));
    CComponent* again = VComponentManager::RetainComponent(MakeOsType("tca1"), MakeOsType("test"));
    EXPECT_EQ(again, a);
    // No instance of that group: a new one is made.
    CComponent* other = VComponentManager::RetainComponent(MakeOsType("tca1"), MakeOsType("othr"));
    EXPECT_NE(other, a);
    if (other != nullptr) other->Release();
    CComponent* unique = VComponentManager::RetainUniqueComponent(MakeOsType("tca1"));
    EXPECT_NE(unique, a);
    unique->Release();
    again->Release();
    a->Release();

    struct Case {
        OsType type;
        bool created;
    };
    const Case cases[] = {
        {MakeOsType("tcb1"), true},   // needs tca1 (any version) and itself
        {MakeOsType("tcc1"), false},  // needs version 3 of tca1, which is version 2
        {MakeOsType("tcd1"), true},   // tcd1 and tce1 need each other
        {MakeOsType("tcf1"), false},  // its record claims more requirements than its block holds
        {MakeOsType("none"), false},
    };
    for (const Case& c : cases) {
        CComponent* component = VComponentManager::RetainUniqueComponent(c.type);
        EXPECT_EQ(component != nullptr, c.created) << c.type;
        if (component != nullptr) component->Release();
    }

    ASSERT_EQ(VComponentManager::UnRegisterComponentLibrary(LibraryPath()), VE_OK);
    EXPECT_FALSE(VComponentManager::IsComponentAvailable(MakeOsType("tca1")));
    EXPECT_EQ(VComponentManager::UnRegisterComponentLibrary(LibraryPath()), VE_COMPONENT_UNKNOWN_LIBRARY);
}

TEST_F(ComponentManagerTest, CallsTheLibraryMainOnRegisterAndLeave) {
    VLibrary probe(LibraryPath());
    ASSERT_TRUE(probe.Load());
    auto calls = reinterpret_cast<int (*)(bool)>(probe.GetProcAddress(VString("TestMainCalls")));
    ASSERT_NE(calls, nullptr);
    int registered = calls(false), left = calls(true);
    ASSERT_EQ(VComponentManager::RegisterComponentLibrary(LibraryPath()), VE_OK);
    EXPECT_EQ(calls(false), registered + 1);
    ASSERT_EQ(VComponentManager::UnRegisterComponentLibrary(LibraryPath()), VE_OK);
    EXPECT_EQ(calls(true), left + 1);
}

TEST_F(ComponentManagerTest, RefusesLibrariesWithoutTheEntryPoints) {
    VFilePath math(VString("/lib/x86_64-linux-gnu/libm.so.6"), FPS_POSIX);
    struct stat info;
    if (stat("/lib/x86_64-linux-gnu/libm.so.6", &info) != 0) GTEST_SKIP() << "no libm at the usual place";
    EXPECT_EQ(VComponentManager::RegisterComponentLibrary(math), VE_COMPONENT_BAD_LIBRARY);
    EXPECT_EQ(VComponentManager::RegisterComponentLibrary(VFilePath(VString("/no/such.so"), FPS_POSIX)), VE_MEMORY_FULL);
}

TEST_F(ComponentManagerTest, PrefersCreatorsAndKeepsTheLibraryBehindThem) {
    ASSERT_EQ(VComponentManager::RegisterComponentLibrary(LibraryPath()), VE_OK);
    OsType natv = MakeOsType("natv"), tca1 = MakeOsType("tca1");
    EXPECT_EQ(VComponentManager::RegisterComponentCreator(natv, MakeNative), VE_OK);
    EXPECT_EQ(VComponentManager::RegisterComponentCreator(natv, MakeNative), VE_COMPONENT_ALREADY_REGISTERED);
    EXPECT_EQ(VComponentManager::RegisterComponentCreator(natv, MakeNative, true), VE_OK);
    CComponent* n = VComponentManager::RetainUniqueComponent(natv);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetComponentType(), natv);
    n->Release();

    // A creator over a library's type is preferred; removing it hands the type back to the library.
    EXPECT_EQ(VComponentManager::RegisterComponentCreator(tca1, MakeNothing), VE_OK);
    EXPECT_EQ(VComponentManager::RetainUniqueComponent(tca1), nullptr);
    EXPECT_EQ(VComponentManager::UnRegisterComponentCreator(tca1, MakeNothing), VE_OK);
    CComponent* a = VComponentManager::RetainUniqueComponent(tca1);
    ASSERT_NE(a, nullptr);
    a->Release();

    EXPECT_EQ(VComponentManager::UnRegisterComponentCreator(natv, MakeNothing), VE_COMPONENT_UNKNOWN_LIBRARY);
    EXPECT_EQ(VComponentManager::UnRegisterComponentType(natv), VE_OK);
    EXPECT_EQ(VComponentManager::UnRegisterComponentType(natv), VE_COMPONENT_UNKNOWN_TYPE);

    std::vector<CComponent*> family;
    EXPECT_TRUE(VComponentManager::RetainComponentsOfFamily(MakeOsType("test"), &family));
    EXPECT_EQ(family.size(), 4u);  // tca1, tcb1, tcd1 and tce1; tcc1 and tcf1 are refused
    for (CComponent* c : family) c->Release();
    EXPECT_FALSE(VComponentManager::RetainComponentsOfFamily(MakeOsType("test"), nullptr));
}

TEST(VComponentManager, AnswersNotInitializedBeforeInit) {
    ASSERT_FALSE(VComponentManager::IsInitialized());
    EXPECT_EQ(VComponentManager::RegisterComponentCreator(MakeOsType("natv"), MakeNative), VE_COMPONENT_MANAGER_NOT_INITIALIZED);
    EXPECT_EQ(VComponentManager::RetainComponent(MakeOsType("natv")), nullptr);
    EXPECT_FALSE(VComponentManager::IsComponentAvailable(MakeOsType("natv")));
    EXPECT_EQ(VComponentManager::RegisterComponentInstance(nullptr), VE_COMPONENT_MANAGER_NOT_INITIALIZED);
}
