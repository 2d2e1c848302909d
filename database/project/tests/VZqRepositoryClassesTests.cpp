// The class store of a project from its class files and from "classes.json", its update after
// class files changed, and the compiled-code record ("map.json").
#include <gtest/gtest.h>

#include "IClassFunctionFactory.h"
#include "ProcessTestSupport.h"
#include "RepositoryTestSupport.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VJSONClass.h"
#include "nuxo/VJSONClassStore.h"
#include "nuxo/VJSONFunctionContext.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONWriter.h"

using namespace nuxo;
using namespace repository_test;

namespace {

const ::testing::Environment* const kZip = ::testing::AddGlobalTestEnvironment(new ZipComponentEnvironment);

// A function object that only remembers what it runs.
class RecordedFunction : public VObject, public IJSONObject {
public:
    RecordedFunction(const VString& name, int32_t id) : fName(name), fID(id) {}
    VString fName;
    int32_t fID;
};

class RecordingFactory : public IClassFunctionFactory {
public:
    VJSONObject* CreateConstructorObject(VZqDatabase*, VJSONClass*, int32_t id) override {
        return Make(VString("#"), id);
    }
    VJSONObject* CreateFunctionObject(VZqDatabase*, VJSONClass*, const VString& name, int32_t id) override {
        return Make(name, id);
    }
    static VJSONObject* Make(const VString& name, int32_t id) {
        auto* delegate = new RecordedFunction(name, id);
        auto* object = new VJSONObject(VJSONClassStore::GetProcessStore()->GetFunctionClassObject(), delegate, true);
        delegate->Release();
        return object;
    }
};

const RecordedFunction* Recorded(const VJSONObject* function) {
    return function != nullptr ? dynamic_cast<const RecordedFunction*>(function->GetDelegate()) : nullptr;
}

class ClassStoreTest : public RepositoryTest {
protected:
    void SetUp() override {
        fProcess = new VProcess;
        ASSERT_TRUE(fProcess->Init(0));
        IClassFunctionFactory::Set(&fFactory);
        RepositoryTest::SetUp();
    }
    void TearDown() override {
        RepositoryTest::TearDown();
        fHost = nullptr;
        fComponent = nullptr;
        IClassFunctionFactory::Set(nullptr);
        delete fProcess;
    }
    VJSONClassStore* Store() const { return fHost->GetClassStore(); }
    VJSONClass* ClassOf(const char* name) const {
        VRefPtr<VJSONObject> object = Store()->GetClassObject(VString(name), false);
        return object ? VJSONClass::FromClassObject(object.Get()) : nullptr;
    }
    std::string SuperOf(const char* name) const {
        VJSONClass* part = ClassOf(name);
        return part != nullptr && part->GetSuperclass() != nullptr ? U8(part->GetSuperclass()->GetName()) : "-";
    }

    VProcess* fProcess = nullptr;
    RecordingFactory fFactory;
};

TEST_F(ClassStoreTest, ClassesFromTheirFiles) {
    PutText(Sources("Classes/Alpha.zqm"), "Class extends Beta\nFunction a\n");
    PutText(Sources("Classes/Beta.zqm"), "Class extends Alpha\nFunction b\n");
    PutText(Sources("Classes/Twice.zqm"), "Class constructor\n$a:=1\nClass constructor\n$b:=2\n");
    PutText(Sources("Classes/Orphan.zqm"), "Class extends Nowhere\nClass constructor\nFunction f\n");
    PutText(Sources("Classes/Notes.txt"), "Class constructor\n");
    fHost->_Init_ClassStore(false);
    ASSERT_NE(Store(), nullptr);

    // The cycle is cut where it repeats: the class read first extends the other.
    EXPECT_EQ(SuperOf("Alpha"), "Beta");
    EXPECT_EQ(SuperOf("Beta"), "Object");
    // Two constructors: the first binds.
    ASSERT_NE(ClassOf("Twice"), nullptr);
    const RecordedFunction* constructor = Recorded(ClassOf("Twice")->GetConstructor());
    ASSERT_NE(constructor, nullptr);
    EXPECT_EQ(constructor->fID, IDOf("Sources/Classes/Twice.zqm", ""));
    // An unknown superclass leaves the class bound to its code all the same.
    ASSERT_NE(ClassOf("Orphan"), nullptr);
    EXPECT_EQ(SuperOf("Orphan"), "Object");
    EXPECT_NE(Recorded(ClassOf("Orphan")->GetFunction(VString("f"))), nullptr);
    EXPECT_EQ(ClassOf("Notes"), nullptr);  // only method files are classes
    const RecordedFunction* greet = Recorded(ClassOf("Person")->GetFunction(VString("greet")));
    ASSERT_NE(greet, nullptr);
    EXPECT_EQ(greet->fID, IDOf("Sources/Classes/Person.zqm", "greet"));
    EXPECT_EQ(Recorded(ClassOf("Person")->GetConstructor())->fID, IDOf("Sources/Classes/Person.zqm", ""));
    // The engine base, when there is one, holds the store; here there is none.
    EXPECT_EQ(fHost->GetDBZqBase(), nullptr);
}

TEST_F(ClassStoreTest, OverridingAFinalFunctionRaises) {
    // A native superclass whose function "locked" is final.
    auto locked = [](VJSONObject*, IJSONFunctionContext*) { return kJSONDone; };
    fHost->_Init_ClassStore(false);
    Store()->AddClass(VString("Sealed"), {{VString("locked"), locked, VJSONClass::kFinalFunction}}, nullptr, nullptr,
                      &VJSONClass::GenericInstantiator, 0);
    PutText(Sources("Classes/Child.zqm"), "Class extends Sealed\nFunction locked\nFunction free\n");
    std::vector<VString> added;
    std::vector<VString> removed;
    fHost->GetRepository()->UpdateClassStore(added, removed);
    VJSONClass* child = ClassOf("Child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(SuperOf("Child"), "Sealed");
    VJSONObject* function = child->GetFunction(VString("locked"));
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(Recorded(function), nullptr);
    std::vector<VJSONValue> none;
    VJSONFunctionContext call(nullptr, nullptr, &none, nullptr, nullptr);
    StErrorContextInstaller errors(false, true);
    EXPECT_EQ(function->GetDelegate()->IJSON_CallAsFunction(function, call), kJSONFailed);
    EXPECT_EQ(VTask::GetLastError(), VE_JSON_FINAL_FUNCTION_OVERRIDDEN);
    EXPECT_NE(Recorded(child->GetFunction(VString("free"))), nullptr);
}

TEST_F(ClassStoreTest, ClassesFromCompiledDefinitions) {
    PutText(Project("Sources/../DerivedData/CompiledCode/classes.json"), "");
    VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(fProject->RetainCompiledClassDefinitionsFile(eFAM_CreateFolders));
    ASSERT_TRUE(file);
    file->SetContentAsString(VString(
        "{\"Child\":{\"extends\":\"Base\",\"constructorID\":12,\"functions\":{\"plain\":7,\"flagged\":{\"id\":8,"
        "\"local\":true},\"noID\":{\"exposed\":true},\"odd\":\"x\"}},\"Base\":{\"functions\":{}},\"Skipped\":3}"));
    fHost->_Init_ClassStore(true);
    ASSERT_NE(ClassOf("Child"), nullptr);
    EXPECT_EQ(SuperOf("Child"), "Base");
    EXPECT_EQ(ClassOf("Skipped"), nullptr);
    EXPECT_EQ(Recorded(ClassOf("Child")->GetConstructor())->fID, 12);
    VJSONObject* plain = ClassOf("Child")->GetFunction(VString("plain"));
    ASSERT_NE(Recorded(plain), nullptr);
    EXPECT_EQ(Recorded(plain)->fID, 7);
    EXPECT_FALSE(plain->HasOwnProperty(VJSONClass::sFunctionProperty_local));
    VJSONObject* flagged = ClassOf("Child")->GetFunction(VString("flagged"));
    ASSERT_NE(flagged, nullptr);
    EXPECT_EQ(flagged->GetOwnProperty(VJSONClass::sFunctionProperty_local).GetType(), kJSONTrue);
    VJSONObject* noID = ClassOf("Child")->GetFunction(VString("noID"));
    ASSERT_NE(Recorded(noID), nullptr);
    EXPECT_EQ(Recorded(noID)->fID, 0);
    EXPECT_EQ(ClassOf("Child")->GetFunction(VString("odd")), nullptr);
}

TEST_F(ClassStoreTest, UpdatingAfterClassFilesChanged) {
    PutText(Sources("Classes/Invoice.zqm"), "Function total\n");
    fHost->_Init_ClassStore(false);
    ASSERT_NE(ClassOf("Invoice"), nullptr);
    ASSERT_NE(ClassOf("Person"), nullptr);

    // Invoice is edited (its file is newer), Person is deleted and Order is new.
    PutText(Sources("Classes/Invoice.zqm"), "Function total\nFunction tax\n");
    ClassOf("Invoice")->SetObsolete();
    std::filesystem::remove(Sources("Classes/Person.zqm"));
    PutText(Sources("Classes/Order.zqm"), "Class constructor\n");
    std::vector<VString> added;
    std::vector<VString> removed;
    fHost->GetRepository()->UpdateClassStore(added, removed);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(U8(added[0]), "Order");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(U8(removed[0]), "Person");
    ASSERT_NE(ClassOf("Invoice"), nullptr);
    EXPECT_NE(ClassOf("Invoice")->GetFunction(VString("tax")), nullptr);
    EXPECT_EQ(ClassOf("Person"), nullptr);
}

// ---- the compiled-code record

std::string RecordText(const VZqRepository_file* repository) {
    const VJSONObject* record = repository->GetCompiledInfo();
    if (record == nullptr) return "<none>";
    VString text;
    VJSONWriter(kJSONWriteQuoted).StringifyObject(record, text);
    return U8(text);
}

using CompiledInfoTest = RepositoryTest;

TEST_F(CompiledInfoTest, TargetsAndUsableCode) {
    Repository()->WriteCompiledInfo(0, kTarget_MacX64 | kTarget_MacARM);
    const std::string text = ReadText(fShop + "/Project/DerivedData/CompiledCode/map.json");
    EXPECT_NE(text.find("\"x86_64_macOS_lib\": true"), std::string::npos) << text;
    EXPECT_NE(text.find("\"arm64_macOS_lib\": true"), std::string::npos);
    EXPECT_EQ(text.find("arch64"), std::string::npos);
    EXPECT_TRUE(Repository()->ContainsValidCompiledCode(true));

    Repository()->WriteCompiledInfo(0, kTarget_Interpreted);
    EXPECT_NE(ReadText(fShop + "/Project/DerivedData/CompiledCode/map.json").find("arch64"), std::string::npos);
    Repository()->WriteCompiledInfo(0, kTarget_LinuxX64);
    EXPECT_EQ(ReadText(fShop + "/Project/DerivedData/CompiledCode/map.json").find("arch64"), std::string::npos);
    EXPECT_TRUE(Repository()->ContainsValidCompiledCode(true));  // the native library counts

    struct {
        const char* record;
        bool usable;
    } const cases[] = {{"{\"targets\":{\"arm64_macOS_lib\":true}}", false},
                       {"{\"arch64\":true}", true},
                       {"{\"targets\":[],\"arch64\":true}", true},
                       {"{\"targets\":{\"x86_64_generic\":1}}", false},
                       {"[1,2]", false}};
    for (const auto& c : cases) {
        PutText(fShop + "/Project/DerivedData/CompiledCode/map.json", c.record);
        Repository()->LoadCompiledInfo(false);
        EXPECT_EQ(Repository()->ContainsValidCompiledCode(true), c.usable) << c.record;
    }
    EXPECT_EQ(RecordText(Repository()), "<none>");  // the array is not kept
}

TEST_F(CompiledInfoTest, RemovingAndInvalidating) {
    // The libraries folder may be shared: only the compiler's files go.
    PutText(fShop + "/Project/Shop.ZqProject", "{\"librariesFolder\": \"/PACKAGE/Data\"}");
    fProject = OpenProject(fShop + "/Project/Shop.ZqProject");
    fHost->SetZqProject(fProject.Get());
    ASSERT_TRUE(fHost->_Init_Repository(false));
    PutText(fShop + "/Data/Shop.ZqD", "records");
    PutText(fShop + "/Data/libzq-x86-64.so", "library");
    Repository()->WriteCompiledInfo(0, kTarget_Interpreted);
    PutText(fShop + "/Project/DerivedData/CompiledCode/IX64 0", "code");
    PutText(fShop + "/Project/DerivedData/CompiledCode/notes.txt", "mine");
    Repository()->RemoveCompiledInfo();
    EXPECT_FALSE(std::filesystem::exists(fShop + "/Project/DerivedData/CompiledCode/map.json"));
    EXPECT_FALSE(std::filesystem::exists(fShop + "/Project/DerivedData/CompiledCode/IX64 0"));
    EXPECT_TRUE(std::filesystem::exists(fShop + "/Project/DerivedData/CompiledCode/notes.txt"));
    EXPECT_FALSE(std::filesystem::exists(fShop + "/Data/libzq-x86-64.so"));
    EXPECT_EQ(ReadText(fShop + "/Data/Shop.ZqD"), "records");
    EXPECT_EQ(RecordText(Repository()), "<none>");

    // A database that runs compiled code, or a read-only one, keeps its record.
    Repository()->WriteCompiledInfo(0, kTarget_Interpreted);
    fHost->SetCompiled(true);
    fHost->InvalidateCompiledCode();
    EXPECT_NE(RecordText(Repository()), "<none>");
    fHost->SetCompiled(false);
    fHost->SetWritable(false);
    fHost->InvalidateCompiledCode();
    EXPECT_NE(RecordText(Repository()), "<none>");
    fHost->SetWritable(true);
    fHost->InvalidateCompiledCode();
    EXPECT_EQ(RecordText(Repository()), "<none>");
    EXPECT_FALSE(std::filesystem::exists(fShop + "/Project/DerivedData/CompiledCode/map.json"));
}

}  // namespace
