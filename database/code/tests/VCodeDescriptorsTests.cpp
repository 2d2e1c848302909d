// Code descriptors: the JSON and stream forms, labels and titles, method paths, and the lines of a
// class file seen as the lines of its functions.
#include <gtest/gtest.h>

#include "RepositoryTestSupport.h"
#include "VCodeDescriptors.h"
#include "VMethodPath.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VPtrStream.h"

using namespace nuxo;
using namespace repository_test;

namespace {

const ::testing::Environment* const kZip = ::testing::AddGlobalTestEnvironment(new ZipComponentEnvironment);

std::string JSONOf(const VCodeDescriptor& descriptor, bool readable) {
    VJSONValue value;
    descriptor.SaveToJSON(value, readable);
    VString text;
    VJSONWriter(kJSONWriteQuoted).StringifyValue(value, text);
    return U8(text);
}

VJSONValue Parse(const char* text) {
    VJSONValue value;
    EXPECT_EQ(value.ParseFromString(VString(text)), VE_OK);
    return value;
}

template <class T>
VRefPtr<T> Adopt(T* object) {
    return VRefPtr<T>::Adopt(object);
}

// Writes the descriptor and reads it back: the bytes written, the result and the descriptor.
struct RoundTrip {
    explicit RoundTrip(const VCodeDescriptor& descriptor) {
        VPtrStream stream;
        stream.OpenWriting();
        EXPECT_EQ(VCodeDescriptor::WriteCodeDescToStream(stream, &descriptor), VE_OK);
        size = stream.GetSize();
        stream.CloseWriting();
        stream.OpenReading();
        VCodeDescriptor* read = nullptr;
        result = VCodeDescriptor::ReadCodeDescFromStream(stream, 0, &read);
        back = Adopt(read);
        stream.CloseReading();
    }
    int64_t size = 0;
    VError result = VE_OK;
    VRefPtr<VCodeDescriptor> back;
};

std::string Label(const VCodeDescriptor& descriptor, bool decorated = false) {
    VString label("unchanged");
    descriptor.GetLabelString(label, decorated);
    return U8(label);
}

std::string Title(const VCodeDescriptor& descriptor) {
    VString title("unchanged");
    descriptor.GetEditorWindowTitle(title);
    return U8(title);
}

std::string PathOf(const VCodeDescriptor& descriptor, bool* outResult = nullptr) {
    VMethodPath path;
    const bool result = descriptor.GetMethodPath(path);
    if (outResult != nullptr) *outResult = result;
    VString text;
    path.GetPath(text);
    return U8(text);
}

using CodeDescriptorTest = RepositoryTest;

TEST_F(CodeDescriptorTest, JSONFormNamesTheComponentAndReadsBack) {
    fHost->fMethods["Compute"] = 77;
    VProjectMethodDesc host(fHost.Get(), VString("Compute"), 77);
    EXPECT_EQ(JSONOf(host, false), "{\"type\":1,\"methodName\":\"Compute\"}");
    EXPECT_EQ(JSONOf(host, true), "{\"type\":\"projectMethod\",\"methodName\":\"Compute\"}");
    VProjectMethodDesc component(fComponent.Get(), VString("Compute"), 5);
    EXPECT_EQ(JSONOf(component, false), "{\"type\":1,\"database\":\"Comp\",\"methodName\":\"Compute\"}");

    // The identifier comes from the catalogue of the database the JSON names, whatever is given.
    auto read = Adopt(VCodeDescriptor::CreateFromJSON(fHost.Get(), Parse("{\"type\":1,\"methodName\":\"Compute\"}")));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetMethodID(), 77);
    EXPECT_EQ(read->GetKind(), VCodeDescriptor::kProjectMethod);
    auto fromComponent = Adopt(VCodeDescriptor::CreateFromJSON(
        fHost.Get(), Parse("{\"type\":11,\"database\":\"Comp\",\"className\":\"Person\"}")));
    ASSERT_TRUE(fromComponent);
    EXPECT_EQ(fromComponent->GetDatabase(), fComponent.Get());

    // What gives no descriptor.
    for (const char* text : {"{\"type\":\"projectMethod\",\"methodName\":\"Compute\"}", "[1]", "{\"type\":9}",
                             "{\"type\":4}", "{\"type\":1,\"database\":\"Nobody\"}"})
        EXPECT_FALSE(Adopt(VCodeDescriptor::CreateFromJSON(fHost.Get(), Parse(text)))) << text;
    EXPECT_FALSE(Adopt(VCodeDescriptor::CreateFromJSON(nullptr, Parse("{\"type\":1}"))));
}

TEST_F(CodeDescriptorTest, MethodPathOfAClassIsWrittenUnlessReadable) {
    auto made = Adopt(VClassDesc::Create(fHost.Get(), VString("Person"), false));
    ASSERT_TRUE(made);
    const int32_t id = made->GetMethodID();
    VClassDesc person(fHost.Get(), VString("Person"), id);
    const std::string full = JSONOf(person, false);
    EXPECT_NE(full.find("\"methodPath\":\"/SOURCES/Classes/Person.zqm\""), std::string::npos) << full;
    EXPECT_EQ(JSONOf(person, true), "{\"type\":\"class\",\"className\":\"Person\"}");
    // The path names the same file again; a path outside the database's file systems names none.
    auto back = Adopt(VCodeDescriptor::CreateFromJSON(fHost.Get(), Parse(full.c_str())));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetMethodID(), id);
    auto outside = Adopt(VCodeDescriptor::CreateFromJSON(
        fHost.Get(), Parse("{\"type\":11,\"className\":\"X\",\"methodPath\":\"/etc/passwd\"}")));
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->GetMethodID(), 0);
}

TEST_F(CodeDescriptorTest, StreamForms) {
    fHost->fMethods["Compute"] = 77;
    VProjectMethodDesc method(fHost.Get(), VString("Compute"), 77);
    RoundTrip methodTrip(method);
    ASSERT_EQ(methodTrip.result, VE_OK);
    ASSERT_TRUE(methodTrip.back);
    EXPECT_EQ(methodTrip.back->GetMethodID(), 77);
    EXPECT_EQ(methodTrip.back->GetKind(), VCodeDescriptor::kProjectMethod);
    EXPECT_EQ(methodTrip.back->GetDatabase(), fHost.Get());
    auto* read = static_cast<VProjectMethodDesc*>(methodTrip.back.Get());
    EXPECT_EQ(U8(read->GetMethodName()), "");  // read from the catalogue when needed
    EXPECT_TRUE(read->Validate());
    EXPECT_EQ(U8(read->GetMethodName()), "Compute");

    VProjectMethodDesc inComponent(fComponent.Get(), VString("Compute"), 5);
    RoundTrip componentTrip(inComponent);
    ASSERT_TRUE(componentTrip.back);
    EXPECT_EQ(componentTrip.back->GetDatabase(), fComponent.Get());

    VDatabaseMethodDesc onExit(fHost.Get(), 3);
    RoundTrip onExitTrip(onExit);
    ASSERT_TRUE(onExitTrip.back);
    EXPECT_EQ(static_cast<VDatabaseMethodDesc*>(onExitTrip.back.Get())->GetIndex(), 3);
    EXPECT_EQ(onExitTrip.back->GetMethodID(), onExit.GetMethodID());
    EXPECT_NE(onExit.GetMethodID(), 0);  // the fixture has onExit

    // A class function is its kind alone, and reads back empty, kind field 0.
    VClassMethodDesc area(fHost.Get(), VString("Shape"), VString("area"), 9);
    RoundTrip areaTrip(area);
    EXPECT_EQ(areaTrip.size, 2);
    ASSERT_TRUE(areaTrip.back);
    EXPECT_NE(dynamic_cast<VClassMethodDesc*>(areaTrip.back.Get()), nullptr);
    EXPECT_EQ(areaTrip.back->GetKind(), 0);
    EXPECT_EQ(areaTrip.back->GetDatabase(), nullptr);

    // The tag parser's formulas: two bytes, and no descriptor with success.
    VTagParserDesc formulas(fHost.Get(), 3);
    RoundTrip formulaTrip(formulas);
    EXPECT_EQ(formulaTrip.size, 2);
    EXPECT_EQ(formulaTrip.result, VE_OK);
    EXPECT_FALSE(formulaTrip.back);
}

TEST_F(CodeDescriptorTest, StreamReaderRefusesLongFieldReferencesAndShortStreams) {
    auto write = [](VPtrStream& stream, int16_t steps) {
        stream.OpenWriting();
        stream.Put(int16_t(VCodeDescriptor::kFormMethod));
        stream.Put(int32_t(12));
        stream.Put(int16_t(VCodeDescriptor::kFormMethod));
        stream.PutValue(VString(), false);
        stream.Put(int16_t(1));  // table
        stream.Put(int16_t(0));  // field
        stream.Put(steps);
        for (int16_t i = 0; i < steps; ++i) stream.Put(int16_t(1));
        stream.Put(int32_t(4));  // form number
        stream.CloseWriting();
    };
    for (int16_t steps : {int16_t(5), int16_t(6)}) {
        VPtrStream stream;
        write(stream, steps);
        stream.OpenReading();
        VCodeDescriptor* read = nullptr;
        const VError result = VCodeDescriptor::ReadCodeDescFromStream(stream, 0, &read);
        auto held = Adopt(read);
        if (steps > 5) {
            EXPECT_EQ(result, VE_UNKNOWN_ERROR);
            EXPECT_FALSE(held);
        } else {
            EXPECT_EQ(result, VE_OK);
            ASSERT_TRUE(held);
            EXPECT_TRUE(held->BelongsToForm(4));
        }
        stream.CloseReading();
    }
    VPtrStream empty;
    empty.OpenWriting();
    empty.Put(int16_t(VCodeDescriptor::kProjectMethod));
    empty.CloseWriting();
    empty.OpenReading();
    VCodeDescriptor* read = nullptr;
    EXPECT_NE(VCodeDescriptor::ReadCodeDescFromStream(empty, 0, &read), VE_OK);
    EXPECT_EQ(read, nullptr);
    empty.CloseReading();
}

TEST_F(CodeDescriptorTest, LabelsTitlesAndPaths) {
    VClassMethodDesc constructor(fHost.Get(), VString("Shape"), VString(), 4);
    VClassMethodDesc area(fHost.Get(), VString("Shape"), VString("area"), 5);
    VClassDesc person(fHost.Get(), VString("Person"), 6);
    EXPECT_EQ(Label(constructor), "Shape:constructor");
    EXPECT_EQ(Label(area), "Shape.area");
    EXPECT_EQ(Title(person), "Class: Person");
    EXPECT_EQ(PathOf(area), "[class]/Shape/area");
    EXPECT_EQ(PathOf(person), "[class]/Person");

    // Database method indexes outside 1 to 18 name nothing.
    for (int16_t index : {int16_t(0), int16_t(19)}) {
        VDatabaseMethodDesc none(fHost.Get(), index);
        EXPECT_EQ(Label(none), "unchanged");
        EXPECT_EQ(Title(none), "unchanged");
        bool found = true;
        EXPECT_EQ(PathOf(none, &found), "");
        EXPECT_FALSE(found);
    }
    VDatabaseMethodDesc onStartup(fHost.Get(), 1);
    EXPECT_EQ(PathOf(onStartup), "[databaseMethod]/onStartup");

    // A project method known only by identifier takes its name from the catalogue.
    fHost->fMethods["Compiler_Main"] = 40;
    VProjectMethodDesc compiler(fHost.Get(), 40);
    EXPECT_TRUE(compiler.IsCompilerMethod());
    EXPECT_EQ(PathOf(compiler), "Compiler_Main");
    VProjectMethodDesc unknown(fHost.Get(), 41);
    bool found = true;
    EXPECT_EQ(PathOf(unknown, &found), "");
    EXPECT_FALSE(found);

    // The designer edits the host's code, not a component's.
    EXPECT_TRUE(area.IsEditionAllowed());
    EXPECT_FALSE(VClassDesc(fComponent.Get(), VString("X"), 1).IsEditionAllowed());
    EXPECT_FALSE(VTagParserDesc(fHost.Get(), 1).IsEditionAllowed());
}

TEST_F(CodeDescriptorTest, ClassFileLinesAndFunctionLines) {
    PutText(Sources("Classes/Shape.zqm"), "Class constructor\n$a:=1\n$b:=2\n\nFunction area\n$x:=1\n$y:=2\n$z:=3\n");
    const int32_t classID = IDOf("Sources/Classes/Shape.zqm");
    const int32_t areaID = IDOf("Sources/Classes/Shape.zqm", "area");
    auto area = Adopt(VClassMethodDesc::Create(fHost.Get(), VString("Shape"), VString("area")));
    ASSERT_TRUE(area);
    EXPECT_EQ(area->GetMethodID(), areaID);

    int32_t line = 3;
    auto edited = Adopt(area->RetainCodeDescriptorForEdition(&line, nullptr, nullptr));
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->GetKind(), VCodeDescriptor::kClass);
    EXPECT_EQ(edited->GetMethodID(), classID);
    EXPECT_EQ(line, 8);

    auto shape = Adopt(VClassDesc::Create(fHost.Get(), VString("Shape"), false));
    ASSERT_TRUE(shape);
    struct {
        int32_t line;
        const char* function;  // null: no function
        int32_t functionLine;
    } const cases[] = {{5, nullptr, 0}, {1, nullptr, 0}, {6, "area", 1}, {8, "area", 3}, {2, "", 1}, {4, "", 3}};
    for (const auto& c : cases) {
        int32_t at = c.line;
        auto stop = Adopt(shape->RetainCodeDescriptorForBreakpoint(&at, nullptr));
        if (c.function == nullptr) {
            EXPECT_FALSE(stop) << c.line;
            continue;
        }
        ASSERT_TRUE(stop) << c.line;
        auto* function = dynamic_cast<VClassMethodDesc*>(stop.Get());
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(U8(function->GetFunctionName()), c.function);
        EXPECT_EQ(at, c.functionLine);
        EXPECT_EQ(function->GetMethodID(), IDOf("Sources/Classes/Shape.zqm", c.function));
    }
    // Another class is not this function's.
    VClassDesc other(fHost.Get(), VString("Other"), classID > 0 ? classID - 1000 : classID + 1000);
    EXPECT_FALSE(Adopt(area->RetainCodeDescriptorForEdition(&line, &other, nullptr)));
    EXPECT_FALSE(Adopt(VClassDesc::Create(fHost.Get(), VString("Missing"), false)));
}

}  // namespace
