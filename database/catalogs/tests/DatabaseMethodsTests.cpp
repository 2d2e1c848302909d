// The open database runs its methods: language contexts from its interpreted root, database
// methods read from the project's method files, the error handler found in the catalogue, the
// lookups across components, and the creation, deletion and running of database methods and
// triggers.
#include "EnglishDictionarySupport.h"
#include "CatalogTestSupport.h"
#include "CVConversions.h"
#include "LanguageDatabase.h"
#include "VCodeDescriptors.h"
#include "VDBLanguageContext.h"
#include "VLegacyLanguage.h"
#include "VZqUserLockManager.h"
#include "calculs.h"
#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VTask.h"

using namespace nuxo;
using namespace catalog_test;

namespace {

const ::testing::Environment* const kZip = ::testing::AddGlobalTestEnvironment(new ZipComponentEnvironment);

std::vector<uint8_t> TokenName(const std::string& name) {
    std::vector<uint8_t> t(name.size() + 1);
    t[0] = uint8_t(name.size());
    for (size_t i = 0; i < name.size(); ++i) t[i + 1] = uint8_t(name[i]);
    return t;
}

class DatabaseMethods : public ShopCatalogTest {
protected:
    static void SetUpTestSuite() { project_test::InstallEnglishDictionary(); }

    void SetUp() override {
        ShopCatalogTest::SetUp();
        ASSERT_TRUE(VLegacyLanguage::sInstance.IsEnglish());
        PutText(Sources("DatabaseMethods/onStartup.zqm"), "vStarted:=Length(\"abcd\")*10+2\n");
        PutText(Sources("Methods/Twice.zqm"),
                "//%attributes = {\"shared\":true}\n$0:=$1*2\n");
        PutText(Sources("Methods/Handler.zqm"), "vSeen:=Error\nvLine:=Error line\nvMethod:=Error method\n");
        PutText(Sources("Methods/Fails.zqm"), "vBefore:=1\n$r:=+5\nvAfter:=2\n");
        PutText(Sources("Methods/Greet.zqm"),
                "#DECLARE($name : Text)->$greeting : Text\n$greeting:=\"Hello \"+$name\n");
        PutText(Sources("Methods/CallsGreet.zqm"), "vGreeting:=Greet(\"Ada\")+\"!\"\n");
        fDatabase = Open();
        ASSERT_TRUE(fDatabase->_Init_LanguageRuntime(false));
        Load();
        fContext = fDatabase->CreateLanguageContext(nullptr);
        ASSERT_NE(fContext, nullptr);
    }
    void TearDown() override {
        VTask::FlushErrors();
        if (fContext != nullptr) {
            fContext->ReleaseComponentContexts();
            fContext->Release();
        }
        ShopCatalogTest::TearDown();
    }

    double Real(const std::string& name) {
        champvar value;
        value.kind = typkind_undefined;
        value.flags = 0;
        if (!fContext->GetVariable(kVariableProcess, TokenName(name).data(), 0, &value)) return -999;
        double result = value.kind == typkind_real ? value.u.real : value.kind == typkind_longint ? value.u.longint : -998;
        effcv(&value);
        return result;
    }
    std::string Text(const std::string& name) {
        champvar value;
        value.kind = typkind_undefined;
        value.flags = 0;
        if (!fContext->GetVariable(kVariableProcess, TokenName(name).data(), 0, &value)) return "<none>";
        VString text;
        CVToString(&value, text);
        effcv(&value);
        return U8(text);
    }

    VDBLanguageContext* fContext = nullptr;
};

TEST_F(DatabaseMethods, OnStartupRunsFromTheProjectsMethodFile) {
    EXPECT_EQ(fContext->GetDatabase(), static_cast<ILanguageDatabase*>(fDatabase.Get()));
    EXPECT_EQ(fDatabase->ExecuteDatabaseMethod(fContext, 1, -1, 0, nullptr), 0);
    EXPECT_EQ(Real("vStarted"), 42);
    // No such method: nothing runs.
    EXPECT_EQ(fDatabase->ExecuteDatabaseMethod(fContext, 0, -1, 0, nullptr), 0);
    EXPECT_EQ(fDatabase->ExecuteDatabaseMethod(fContext, 7, -1, 0, nullptr), 0);
    // On Exit exists too: a method that names a command the dictionary knows.
    EXPECT_TRUE(fDatabase->IsDatabaseMethodDefined(3));
}

TEST_F(DatabaseMethods, MethodTextCallsAMethodOfTheCatalogueWithDeclaredParameters) {
    EXPECT_EQ(fContext->ExecuteRunnableProjectMethod(S("CallsGreet"), 0, nullptr), 0);
    EXPECT_EQ(Text("vGreeting"), "Hello Ada!");
    // Any change of the catalogue moves its stamp on, so that callers look names up again.
    const uint32_t stamp = fDatabase->GetMethodCatalogStamp();
    EXPECT_NE(stamp, 0u);
    EXPECT_EQ(fDatabase->GetMethodCatalogStamp(), stamp);
    VMethodList* list = fDatabase->GetProjectMethodList();
    ASSERT_NE(list, nullptr);
    const int32_t number = list->GetMethodIDFromName(S("Greet"));
    ASSERT_TRUE(list->SetMethodName(number, S("Welcome"), nullptr));
    EXPECT_NE(fDatabase->GetMethodCatalogStamp(), stamp);
    // The renamed method is no longer found under its old name.
    fContext->SetOnErrorCallback(S("Handler"));
    fContext->SetOnErrorCallbackEnabled(true);
    EXPECT_EQ(fContext->ExecuteRunnableProjectMethod(S("CallsGreet"), 0, nullptr), 0);
    EXPECT_EQ(Real("vSeen"), -10508);
}

TEST_F(DatabaseMethods, TheErrorHandlerIsFoundInTheCatalogue) {
    fContext->SetOnErrorCallback(S("Handler"));
    fContext->SetOnErrorCallbackEnabled(true);
    EXPECT_EQ(fContext->ExecuteRunnableProjectMethod(S("Fails"), 0, nullptr), 0);
    EXPECT_EQ(Real("vSeen"), 50);
    EXPECT_EQ(Real("vLine"), 2);
    EXPECT_EQ(Text("vMethod"), "Fails");
    EXPECT_EQ(Real("vAfter"), 2);
    EXPECT_TRUE(fContext->IsOnErrorCallbackEnabled());
    // An unknown method: -10508.
    EXPECT_EQ(fContext->ExecuteRunnableProjectMethod(S("NoSuchMethod"), 0, nullptr), -10508);
}

TEST_F(DatabaseMethods, ProcessesGetContextsOfTheDatabase) {
    // A context of the same root for the host, registered under its own identifier.
    VDBLanguageContext* second = fDatabase->CreateLanguageContext(nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->GetContextID(), fContext->GetContextID());
    EXPECT_EQ(second->GetRoot(), fDatabase->GetLanguageRoot());
    second->Release();
    // A database not in Unicode mode runs no language.
    fDatabase->SetUnicodeLanguage(false);
    EXPECT_FALSE(fDatabase->_Init_LanguageRuntime(false));
    EXPECT_EQ(VErrorNumber(LastError()), -10521);
}

TEST_F(DatabaseMethods, TheDatabaseAndItsComponentsAnswerMethodsByName) {
    // A component with its own catalogue over a second copy of the fixture.
    class Component : public VZqDatabase {
    public:
        explicit Component(VZqDatabase* host) : fHost(host) {}
        bool IsComponent() const override { return true; }
        VZqDatabase* GetHostDatabase() const override { return fHost; }
        VZqDatabase* fHost;
    };
    const std::string copy = fScratch.Posix("Other");
    std::filesystem::copy(fShop, copy, std::filesystem::copy_options::recursive);
    PutText(copy + "/Project/Sources/Methods/OnlyThere.zqm", "//%attributes = {\"shared\":true}\n$x:=1\n");
    PutText(copy + "/Project/Sources/Methods/Private.zqm", "$x:=1\n");
    VRefPtr<VZqProject> project = OpenProject(copy + "/Project/Shop.ZqProject");
    VRefPtr<Component> component = VRefPtr<Component>::Adopt(new Component(fDatabase.Get()));
    component->SetZqProject(project.Get());
    ASSERT_TRUE(component->_Init_Repository(false));
    component->SetProjectMethodList(VMethodList_json::Create(component.Get(), false));
    fDatabase->AddComponent(component.Get());

    struct Case {
        const char* name;
        ILanguageDatabase* database;  // null: none found
    } cases[] = {
        {"Twice", fDatabase.Get()},         // the host's own first, though the component exports one too
        {"Handler", fDatabase.Get()},       // the host's own, not exported
        {"OnlyThere", component.Get()},     // a component's exported method
        {"Private", nullptr},               // a component's method that is not exported
        {"Nothing", nullptr},
    };
    for (const Case& c : cases) {
        ILanguageMethod* method = fDatabase->RetainRunnableMethodInfo(S(c.name));
        EXPECT_EQ(method != nullptr ? method->GetDatabase() : nullptr, c.database) << c.name;
        if (method != nullptr) method->Release();
    }
    EXPECT_TRUE(fDatabase->HasAtLeastOneExportedComponentMethod());
    EXPECT_TRUE(fDatabase->HasAtLeastOneRunnableMethod());
    EXPECT_EQ(fDatabase->GetMethodIDFromName(S("Nothing")), 0);

    // The walk with components: the host's methods, then the component's exported ones.
    std::vector<std::string> walked;
    for (VMethodListIterator it(fDatabase.Get(), true); it.Current() != nullptr; it._Next()) {
        VString name;
        it.Current()->GetName(name);
        walked.push_back(U8(name) + (it.Current()->GetDatabase() == fDatabase.Get() ? "" : "*"));
    }
    ASSERT_GE(walked.size(), 3u);
    EXPECT_EQ(walked[walked.size() - 2], "OnlyThere*");
    EXPECT_EQ(walked.back(), "Twice*");
    fDatabase->SetProjectMethodList(nullptr);
    EXPECT_EQ(fDatabase->GetMethodIDFromName(S("Twice")), -1);
}

TEST_F(DatabaseMethods, CreatingAndDeletingDatabaseMethods) {
    for (int16_t index : {int16_t(0), int16_t(19)}) {
        EXPECT_EQ(fDatabase->CreateDatabaseMethod(index, nullptr, nullptr), 0) << index;
        EXPECT_FALSE(fDatabase->GetUserLockManager()->IsLocked(S(VZqUserLock::kDatabaseMethodList), 0));
    }
    // An existing method keeps its number; compiled code stays valid.
    const int32_t startup = fDatabase->GetDatabaseMethodID(1);
    ASSERT_NE(startup, 0);
    EXPECT_EQ(fDatabase->CreateDatabaseMethod(1, nullptr, nullptr), startup);
    EXPECT_TRUE(fDatabase->IsCompiledCodeValid());
    // A new one gets a file and a number.
    const int32_t backup = fDatabase->CreateDatabaseMethod(9, nullptr, nullptr);
    EXPECT_NE(backup, 0);
    EXPECT_TRUE(std::filesystem::exists(Sources("DatabaseMethods/onBackupStartup.zqm")));
    EXPECT_FALSE(fDatabase->IsCompiledCodeValid());
    // Deleting answers 0 whether the locks were refused or the method deleted.
    int32_t error = 5;
    {
        VRefPtr<VZqUserLock> held = VRefPtr<VZqUserLock>::Adopt(
            fDatabase->GetUserLockManager()->AcquireDatabaseMethodList(0, nullptr, nullptr));
        EXPECT_EQ(fDatabase->DeleteDatabaseMethod(9, &error), 0);
        EXPECT_EQ(error, 0);
        EXPECT_TRUE(std::filesystem::exists(Sources("DatabaseMethods/onBackupStartup.zqm")));
    }
    error = 5;
    EXPECT_EQ(fDatabase->DeleteDatabaseMethod(9, &error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(std::filesystem::exists(Sources("DatabaseMethods/onBackupStartup.zqm")));
    EXPECT_FALSE(fDatabase->RepairDatabaseMethodID(19, 1));
}

TEST_F(DatabaseMethods, TriggersRunOnlyForTheirActions) {
    VDBZqTableProxy* customers = fDatabase->GetCritHandle(1);
    ASSERT_NE(customers, nullptr);
    ASSERT_NE(fDatabase->GetTriggerMethodID(customers), 0);
    struct Case {
        int32_t action;
        bool flag;
    } cases[] = {{1, customers->HasInsertTrigger()},
                 {2, customers->HasUpdateTrigger()},
                 {3, customers->HasDeleteTrigger()},
                 {4, customers->HasLoadTrigger()},
                 {0, false},
                 {5, false}};
    for (const Case& c : cases) EXPECT_EQ(fDatabase->IsTriggerDefined(customers, c.action), c.flag) << c.action;
    // A clear flag: nothing runs, and Error is reset all the same.
    ASSERT_FALSE(customers->HasLoadTrigger());
    fContext->SetError(12);
    EXPECT_EQ(fDatabase->ExecuteTrigger(fContext, customers, 4, 0, nullptr), 0);
    EXPECT_EQ(fContext->GetError(), 0);
    // The trigger exists: creating gives its number; none for a sub-table or no table.
    EXPECT_EQ(fDatabase->CreateTriggerMethod(customers, nullptr, nullptr), fDatabase->GetTriggerMethodID(customers));
    EXPECT_EQ(fDatabase->CreateTriggerMethod(nullptr, nullptr, nullptr), 0);
    int32_t error = 3;
    EXPECT_EQ(fDatabase->DeleteTrigger(customers, &error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(fDatabase->GetTriggerMethodID(customers), 0);
    EXPECT_FALSE(fDatabase->RepairTriggerMethodID(nullptr, 1));
}

void PatchA(runtimezqLink*) {}
void PatchB(runtimezqLink*) {}

TEST_F(DatabaseMethods, PatchesStandInForMethodsByName) {
    fDatabase->RegisterProjectMethodPatch(S("Nothing"), nullptr);
    EXPECT_EQ(fDatabase->GetProjectMethodPatch(S("Nothing")), nullptr);
    fDatabase->RegisterProjectMethodPatch(S("Dialog_Open"), &PatchA);
    EXPECT_EQ(fDatabase->GetProjectMethodPatch(S("dialog_open")), &PatchA);
    fDatabase->RegisterProjectMethodPatch(S("Dialog_Open"), &PatchB);
    EXPECT_EQ(fDatabase->GetProjectMethodPatch(S("Dialog_Open")), &PatchB);
    fDatabase->RegisterProjectMethodPatch(S("Dialog_Open"), nullptr);
    EXPECT_EQ(fDatabase->GetProjectMethodPatch(S("Dialog_Open")), nullptr);
}

}  // namespace
