// Class function objects: made by the class store of a project, described, refusing properties,
// and running their class file's code in the caller's language context.
#include <gtest/gtest.h>

#include "EnglishDictionarySupport.h"
#include "ProcessTestSupport.h"
#include "ProjectTestSupport.h"
#include "VClassMethodObject.h"
#include "VCodeDescriptors.h"
#include "VDBLanguageContext_interpreted.h"
#include "VFileMethodRepository.h"
#include "VLegacyLanguage.h"
#include "VZqDatabase_application.h"
#include "VZqRepository_file.h"
#include "markfold/VPreferences.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VJSONClass.h"
#include "nuxo/VJSONClassStore.h"
#include "nuxo/VJSONFunctionContext.h"
#include "nuxo/VLocalizationManager.h"

using namespace nuxo;
using namespace project_test;

namespace {

const ::testing::Environment* const kZip = ::testing::AddGlobalTestEnvironment(new ZipComponentEnvironment);

class ClassFunctionTest : public nuxo_test::ProcessTest {
protected:
    static void SetUpTestSuite() {
        VClassMethodObject::InstallFactory();
        InstallEnglishDictionary();
    }

    void SetUp() override {
        ProcessTest::SetUp();
        fShop = CopyFixture(fScratch, "Shop");
        fProject = OpenProject(fShop + "/Project/Shop.ZqProject");
        ASSERT_TRUE(fProject);
        fDatabase = VRefPtr<VZqDatabase_application>::Adopt(new VZqDatabase_application);
        // A project of this compatibility has object syntax: classes read as classes.
        fDatabase->SetParameterRecordVersions(26, 25, 0x1908);
        VRefPtr<VFile> settingsFile = VRefPtr<VFile>::Adopt(new VFile(fScratch.File("settings.xml")));
        fSettings = VRefPtr<VPreferences>::Adopt(VPreferences::Create(settingsFile.Get(), nullptr));
        fDatabase->SetSettings(fSettings.Get());
        fDatabase->SetZqProject(fProject.Get());
        fDatabase->SetWritable(true);
        ASSERT_TRUE(fDatabase->_Init_Repository(false));
        fDatabase->_Init_ClassStore(false);
        SetApplicationDatabase(fDatabase.Get());
    }
    void TearDown() override {
        SetApplicationDatabase(nullptr);
        fDatabase = nullptr;
        fSettings = nullptr;
        fProject = nullptr;
        ProcessTest::TearDown();
    }

    VJSONClass* ClassOf(const char* name) const {
        VRefPtr<VJSONObject> object = fDatabase->GetClassStore()->GetClassObject(VString(name), false);
        return object ? VJSONClass::FromClassObject(object.Get()) : nullptr;
    }
    static VClassMethodObject* Delegate(const VJSONObject* function) {
        return function != nullptr ? dynamic_cast<VClassMethodObject*>(function->GetDelegate()) : nullptr;
    }
    int32_t IDOf(const std::string& relative, const char* function) const {
        VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(fProject->RetainClassFile(VString(relative.c_str()), eFAM_None, false));
        const VString name(function);
        return fDatabase->GetFileMethodRepository()->_GetMethodID(file.Get(), true, &name, true);
    }

    ScratchFolder fScratch;
    std::string fShop;
    VRefPtr<VZqProject> fProject;
    VRefPtr<VPreferences> fSettings;
    VRefPtr<VZqDatabase_application> fDatabase;
};

TEST_F(ClassFunctionTest, PersonGetsItsConstructorAndGreetAndGreetRuns) {
    VJSONClass* person = ClassOf("Person");
    ASSERT_NE(person, nullptr);
    VClassMethodObject* constructor = Delegate(person->GetConstructor());
    ASSERT_NE(constructor, nullptr);
    EXPECT_EQ(constructor->GetCodeID(), IDOf("Person", "#"));
    VJSONObject* greetObject = person->GetFunction(VString("greet"));
    VClassMethodObject* greet = Delegate(greetObject);
    ASSERT_NE(greet, nullptr);
    EXPECT_EQ(greet->GetCodeID(), IDOf("Person", "greet"));

    VString text;
    greetObject->GetDescription(text);
    EXPECT_EQ(U8(text), "<<User Function: Person.greet >>");
    person->GetConstructor()->GetDescription(text);
    EXPECT_EQ(U8(text), "<<User Function: Person. >>");
    {
        StErrorContextInstaller errors(false, true);
        EXPECT_FALSE(greetObject->SetProperty(VString("x"), VJSONValue(1.0)));
        EXPECT_EQ(VTask::GetLastError(), VE_JSON_PROTECTED_PROPERTY);
    }
    EXPECT_TRUE(greetObject->GetOwnProperty(VString("x")).IsUndefined());

    // Called in a process's context: the function's code runs with the argument.
    VRefPtr<VIntlMgr> intl = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(1033));
    VRefPtr<VDBLanguageRoot_interpreted> root =
        VRefPtr<VDBLanguageRoot_interpreted>::Adopt(VDBLanguageRoot_interpreted::Create(fDatabase.Get(), nullptr));
    VRefPtr<VDBLanguageContext> context = VRefPtr<VDBLanguageContext>::Adopt(root->CreateContext(nullptr, intl.Get()));
    ASSERT_TRUE(context);
    std::vector<VJSONValue> arguments{VJSONValue(VString("Ada"))};
    VJSONFunctionContext call(nullptr, nullptr, &arguments, nullptr, context.Get());
    EXPECT_EQ(greet->IJSON_CallAsFunction(greetObject, call), kJSONDone);
    VJSONValue result;
    call.GetResult(result);
    VString greeting;
    result.GetString(greeting);
    EXPECT_EQ(U8(greeting), "Hello Ada");

    // Without a context for the database nothing runs, and the call succeeds.
    VJSONFunctionContext none(nullptr, nullptr, &arguments, nullptr, nullptr);
    EXPECT_EQ(greet->IJSON_CallAsFunction(greetObject, none), kJSONDone);
    context->ReleaseComponentContexts();
}

}  // namespace
