// Method text files: the attributes line, writing and reading method files, identifiers, cached
// tokens and class functions, saving, moving, deleting, and the method map.
#include <gtest/gtest.h>

#include "MethodTestSupport.h"
#include "ProjectTestSupport.h"
#include "VFileMethodRepository.h"
#include "VMethodPath.h"
#include "VZqDatabase.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VJSONWriter.h"

using namespace nuxo;
using namespace project_test;
using method_test::FakeLanguage;

namespace {

const ::testing::Environment* const kZip = ::testing::AddGlobalTestEnvironment(new ZipComponentEnvironment);

VString CR(const std::string& text) {
    VString result = S(text);
    result.Exchange(u'\n', u'\r');
    return result;
}

std::string LF(const VString& text) {
    VString copy(text);
    copy.Exchange(u'\r', u'\n');
    return U8(copy);
}

VRefPtr<VJSONObject> ParseObject(const char* json) {
    VJSONValue value;
    EXPECT_EQ(value.ParseFromString(VString(json)), VE_OK);
    return VRefPtr<VJSONObject>::Adopt(value.RetainObject());
}

std::string Stringify(const VJSONObject* object) {
    if (object == nullptr) return "<none>";
    VString text;
    VJSONWriter writer(kJSONWriteQuoted);
    writer.StringifyObject(object, text);
    return U8(text);
}

// A database that keeps attributes for its project methods, as the method catalogue does.
class TestDatabase : public VZqDatabase {
public:
    VJSONObject* RetainMethodAttributesByID(int32_t id) const override {
        auto found = fAttributes.find(id);
        if (found == fAttributes.end()) return nullptr;
        found->second->Retain();
        return found->second.Get();
    }
    std::map<int32_t, VRefPtr<VJSONObject>> fAttributes;
};

// The lines of tokens as the fake writer gives them back.
std::string TextOf(const VZqTokens* tokens) {
    if (tokens == nullptr) return "<none>";
    VString text;
    if (!tokens->GetText(nullptr, 0, text)) return "<unwritable>";
    return LF(text);
}

class MethodFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        fShop = CopyFixture(fScratch, "Shop");
        fProject = OpenProject(fShop + "/Project/Shop.ZqProject");
        ASSERT_TRUE(fProject);
        fDatabase = VRefPtr<TestDatabase>::Adopt(new TestDatabase);
        fDatabase->SetZqProject(fProject.Get());
        fRepository = VRefPtr<VFileMethodRepository>::Adopt(new VFileMethodRepository(fDatabase.Get()));
    }
    std::string Sources(const std::string& relative) const { return fShop + "/Project/Sources/" + relative; }
    VRefPtr<VFile> SourceFile(const std::string& relative) const { return FileAt(Sources(relative)); }
    int32_t IDOf(const std::string& relative, const char* function = nullptr) {
        VRefPtr<VFile> file = SourceFile(relative);
        VString name = function != nullptr ? VString(function) : VString();
        return fRepository->_GetMethodID(file.Get(), true, function != nullptr ? &name : nullptr, false);
    }
    std::string Tokens(int32_t id, int16_t* outError = nullptr, VRefPtr<VParameters>* outParameters = nullptr) {
        int16_t error = 99;
        VParameters* parameters = nullptr;
        VRefPtr<VZqTokens> tokens = VRefPtr<VZqTokens>::Adopt(fRepository->RetainTokens(id, &parameters, &error));
        if (outError != nullptr) *outError = error;
        if (outParameters != nullptr) *outParameters = VRefPtr<VParameters>::Adopt(parameters);
        else if (parameters != nullptr) parameters->Release();
        return TextOf(tokens.Get());
    }

    ScratchFolder fScratch;
    std::string fShop;
    VRefPtr<VZqProject> fProject;
    VRefPtr<TestDatabase> fDatabase;
    VRefPtr<VFileMethodRepository> fRepository;
};

TEST(MethodFileFormat, AttributesLine) {
    VString line;
    VFileMethodRepository::_BuildAttributesLine(nullptr, line);
    EXPECT_EQ(LF(line), "//%attributes = {}\n");
    VRefPtr<VJSONObject> attributes = ParseObject("{\"invisible\":true,\"name\":\"a \\\"b\\\"\"}");
    VFileMethodRepository::_BuildAttributesLine(attributes.Get(), line);
    EXPECT_EQ(LF(line), "//%attributes = {\"invisible\":true,\"name\":\"a \\\"b\\\"\"}\n");

    const struct {
        const char* text;
        int32_t length;
        const char* attributes;
    } cases[] = {
        {"//%attributes = {}\n$a:=1", 19, "{}"},
        {"//%attributes = {}", 0, "<none>"},  // no line end: no attributes line
        {"  //%attributes = {\"a\":1}  \nx", 28, "{\"a\":1}"},
        {"//%attributes = {\"a\":1} // }\nx", 29, "<none>"},  // a "}" after the object is taken in
        {"//%attributes = {\"a\":1} more\nx", 29, "{\"a\":1}"},
        {"//%attributes = [1]\nx", 20, "<none>"},
        {"//%attributes\nx", 14, "<none>"},
        {"//%attributes = {\nx", 18, "<none>"},
        {"x //%attributes = {}\ny", 0, "<none>"},
        {"// attributes = {}\ny", 0, "<none>"},
        {"", 0, "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const VString text = CR(c.text);
        EXPECT_EQ(VFileMethodRepository::_FindAttributesLineLength(text), c.length);
        VRefPtr<VJSONObject> parsed = VRefPtr<VJSONObject>::Adopt(VFileMethodRepository::CreateAttributesFromMethodCode(text));
        EXPECT_EQ(Stringify(parsed.Get()), c.attributes);
    }
}

TEST_F(MethodFileTest, WritingAMethodFile) {
    FakeLanguage language;
    VRefPtr<VZqTokens> tokens = VRefPtr<VZqTokens>::Adopt(VZqTokens::CreateTokens(nullptr, nullptr, CR("$a:=1")));
    ASSERT_TRUE(tokens);
    VRefPtr<VFile> file = SourceFile("Methods/New.zqm");
    VRefPtr<VJSONObject> empty = ParseObject("{}");
    EXPECT_EQ(VFileMethodRepository::SaveMethodFile(file.Get(), tokens.Get(), empty.Get(), nullptr, 6), VE_OK);
    EXPECT_EQ(ReadText(Sources("Methods/New.zqm")), "//%attributes = {}\n$a:=1");
    EXPECT_EQ(VFileMethodRepository::SaveMethodFile(file.Get(), tokens.Get(), nullptr, nullptr, 6), VE_OK);
    EXPECT_EQ(ReadText(Sources("Methods/New.zqm")), "$a:=1");
    // Lines end with LF; blocks are indented; the writer gets the flags.
    tokens = VRefPtr<VZqTokens>::Adopt(
        VZqTokens::CreateTokens(nullptr, nullptr, CR("Function f\n$r:=1\n// done")));
    EXPECT_EQ(VFileMethodRepository::SaveMethodFile(file.Get(), tokens.Get(), nullptr, nullptr, 7), VE_OK);
    EXPECT_EQ(ReadText(Sources("Methods/New.zqm")), "Function f\n\t$r:=1\n\t// done");
    EXPECT_EQ(language.fFlags.back(), 7u);
}

TEST_F(MethodFileTest, ReadingAMethodFileDropsItsAttributesLine) {
    FakeLanguage language;
    const struct {
        const char* content;
        const char* tokens;
    } cases[] = {
        {"//%attributes = {}\n$a:=1", "$a:=1"},
        {"//%attributes = {\"a\":1}\r\n$a:=1\r\n$b:=2", "$a:=1\n$b:=2"},  // CR LF read as one line end
        {"//%attributes = {}", ""},                                      // the line alone still goes
        {"//%attributes\n$a:=1", "//%attributes\n$a:=1"},                 // 11 characters: a comment
        {"\xEF\xBB\xBF$a:=1", "$a:=1"},                                   // a byte-order mark is honoured
        {"$a:=1\n#fail", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        PutText(Sources("Methods/Read.zqm"), c.content);
        VRefPtr<VFile> file = SourceFile("Methods/Read.zqm");
        VRefPtr<VZqTokens> tokens = VRefPtr<VZqTokens>::Adopt(VFileMethodRepository::CreateTokensFromFile(fDatabase.Get(), file.Get()));
        EXPECT_EQ(TextOf(tokens.Get()), c.tokens);
    }
    VRefPtr<VFile> missing = SourceFile("Methods/Missing.zqm");
    EXPECT_FALSE(VRefPtr<VZqTokens>::Adopt(VFileMethodRepository::CreateTokensFromFile(fDatabase.Get(), missing.Get())));
}

TEST_F(MethodFileTest, EveryUnitOfTheFixtureGivesTokens) {
    // Through the program's line parser: each file one code line per text line, the attributes
    // line dropped.
    const std::pair<int32_t, int32_t> units[] = {
        {IDOf("Methods/AddCustomer.zqm"), 7},  // six lines of code and the empty last one
        {IDOf("DatabaseMethods/onStartup.zqm"), 2},
        {IDOf("DatabaseMethods/onExit.zqm"), 2},
        {IDOf("Triggers/table_1.zqm"), 2},
        {IDOf("Classes/Person.zqm"), 4},
    };
    for (const auto& [id, lines] : units) {
        int16_t error = 99;
        VRefPtr<VZqTokens> tokens = VRefPtr<VZqTokens>::Adopt(fRepository->RetainTokens(id, nullptr, &error));
        ASSERT_TRUE(tokens) << id;
        EXPECT_EQ(error, 0);
        EXPECT_EQ(tokens->GetLineCount(), lines) << id;
    }
}

TEST_F(MethodFileTest, ThePlaceOfAFileNamesItsTable) {
    const std::pair<std::string, int32_t> cases[] = {
        {"Triggers/table_1.zqm", 1},     {"Triggers/table_27.zqm", 27}, {"Triggers/table_x.zqm", 0},
        {"Triggers/table_.zqm", 0},      {"Triggers/table_99999.zqm", 0}, {"TableForms/3/Input/method.zqm", 3},
        {"TableForms/3/Input/ObjectMethods/b.zqm", 3}, {"TableForms/x/Input/method.zqm", 0},
        {"Forms/Input/method.zqm", 0},   {"Methods/table_1.zqm", 0},
    };
    for (const auto& [relative, number] : cases) {
        VRefPtr<VFile> file = SourceFile(relative);
        EXPECT_EQ(VFileMethodRepository::GetTableNoFromMethodFile(fDatabase.Get(), file.Get()), number) << relative;
    }
    VRefPtr<VFile> trashed = FileAt(fShop + "/Project/Trash/TableForms/5/F/method.zqm");
    EXPECT_EQ(VFileMethodRepository::GetTableNoFromMethodFile(fDatabase.Get(), trashed.Get()), 5);
}

TEST_F(MethodFileTest, Identifiers) {
    EXPECT_EQ(IDOf("Methods/AddCustomer.zqm"), 2147483647);
    EXPECT_EQ(IDOf("DatabaseMethods/onStartup.zqm"), 2147483646);
    EXPECT_EQ(IDOf("Methods/AddCustomer.zqm"), 2147483647);  // known: the same
    // A missing file is made known only when it need not exist.
    VRefPtr<VFile> missing = SourceFile("Methods/Later.zqm");
    EXPECT_EQ(fRepository->_GetMethodID(missing.Get(), true, nullptr, true), 0);
    EXPECT_EQ(fRepository->_GetMethodID(missing.Get(), false, nullptr, false), 0);
    EXPECT_EQ(fRepository->_GetMethodID(missing.Get(), true, nullptr, false), 2147483645);
    EXPECT_EQ(fRepository->_GetMethodID(nullptr, true, nullptr, false), 0);
    // A function of an unknown class file: the file's identifier first, the function's returned.
    EXPECT_EQ(IDOf("Classes/Person.zqm", "greet"), 2147483643);
    EXPECT_EQ(IDOf("Classes/Person.zqm"), 2147483644);
    // The empty name and "#" are the constructor.
    const int32_t constructor = IDOf("Classes/Person.zqm", "");
    EXPECT_EQ(IDOf("Classes/Person.zqm", "#"), constructor);
    VRefPtr<VFile> person = SourceFile("Classes/Person.zqm");
    VString unknown("nope");
    EXPECT_EQ(fRepository->_GetMethodID(person.Get(), false, &unknown, true), 0);
    // Temporary identifiers come back first-in-last-out before new ones.
    const int32_t t1 = fRepository->RetainTemporaryID();
    const int32_t t2 = fRepository->RetainTemporaryID();
    EXPECT_EQ(t2, t1 - 1);
    fRepository->ReleaseTemporaryID(t1);
    EXPECT_EQ(fRepository->RetainTemporaryID(), t1);
    EXPECT_EQ(fRepository->RetainTemporaryID(), t2 - 1);
    EXPECT_FALSE(fRepository->Exists(t1));  // no entry
    EXPECT_TRUE(fRepository->Exists(constructor));
}

TEST_F(MethodFileTest, TokensAreCachedUntilTheFileChanges) {
    FakeLanguage language;
    int16_t error = 0;
    EXPECT_EQ(Tokens(12345, &error), "<none>");
    EXPECT_EQ(error, kMethodRepositoryUnknownID);
    const int32_t id = IDOf("DatabaseMethods/onExit.zqm");
    EXPECT_EQ(Tokens(id, &error), "Log event(5;\"on exit\")\n");
    EXPECT_EQ(error, 0);
    const size_t parses = language.fTables.size();
    EXPECT_EQ(Tokens(id), "Log event(5;\"on exit\")\n");
    EXPECT_EQ(language.fTables.size(), parses);  // served from the cache
    VTime modified;
    EXPECT_EQ(fRepository->GetLastModifiedDate(id, modified), 0);
    EXPECT_EQ(fRepository->GetLastModifiedDate(99, modified), kMethodRepositoryUnknownID);
    // A failed reload keeps the former tokens and answers no error with them.
    std::filesystem::remove(Sources("DatabaseMethods/onExit.zqm"));
    EXPECT_EQ(fRepository->GetLastModifiedDate(id, modified), kMethodRepositoryMissingFile);
    const int32_t gone = IDOf("DatabaseMethods/onServerStartup.zqm");
    EXPECT_EQ(Tokens(gone, &error), "<none>");
    EXPECT_EQ(error, kMethodRepositoryMissingFile);
}

TEST_F(MethodFileTest, ClassFunctionsComeFromTheirClassFile) {
    FakeLanguage language;
    PutText(Sources("Classes/Shape.zqm"),
            "Class extends Base\nClass constructor\n$0:=1\nFunction area($w : Real)\n$r:=$w*2\n// note\n\n"
            "//%instruction\nFunction perimeter\n$p:=4\n\n// end\n");
    VRefPtr<VParameters> parameters;
    int16_t error = 0;
    EXPECT_EQ(Tokens(IDOf("Classes/Shape.zqm", "area"), &error, &parameters), "$r:=$w*2\n// note\n\n//%instruction");
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(parameters);  // read from the declaration line
    EXPECT_EQ(Tokens(IDOf("Classes/Shape.zqm", "perimeter")), "$p:=4");
    EXPECT_EQ(Tokens(IDOf("Classes/Shape.zqm", "")), "$0:=1");
    // Names compare exactly: another case is another function, which the file does not declare.
    EXPECT_EQ(Tokens(IDOf("Classes/Shape.zqm", "AREA"), &error), "<none>");
    EXPECT_EQ(error, kMethodRepositoryNoTokens);

    // Saving the class file makes every function read it again.
    const int32_t classID = IDOf("Classes/Shape.zqm");
    VRefPtr<VZqTokens> replaced = VRefPtr<VZqTokens>::Adopt(
        VZqTokens::CreateTokens(nullptr, nullptr, CR("Class constructor\nFunction area\n$r:=0")));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(fRepository->SaveMethod(classID, eMethodPath_Class, nullptr, replaced.Get()), VE_OK);
    EXPECT_EQ(ReadText(Sources("Classes/Shape.zqm")), "Class constructor\nFunction area\n\t$r:=0");
    EXPECT_EQ(Tokens(IDOf("Classes/Shape.zqm", "area")), "$r:=0");
    // A function the new file no longer declares keeps the tokens it had.
    EXPECT_EQ(Tokens(IDOf("Classes/Shape.zqm", "perimeter"), &error), "$p:=4");
    EXPECT_EQ(error, 0);
}

TEST_F(MethodFileTest, SavingCodeAndAttributes) {
    FakeLanguage language;
    const int32_t id = IDOf("Methods/AddCustomer.zqm");
    fDatabase->fAttributes[id] = ParseObject("{\"shared\":true}");
    VRefPtr<VZqTokens> tokens = VRefPtr<VZqTokens>::Adopt(VZqTokens::CreateTokens(nullptr, nullptr, CR("$a:=1")));
    EXPECT_EQ(fRepository->SaveMethod(id, eMethodPath_ProjectMethod, nullptr, tokens.Get()), VE_OK);
    EXPECT_EQ(ReadText(Sources("Methods/AddCustomer.zqm")), "//%attributes = {\"shared\":true}\n$a:=1");
    EXPECT_EQ(language.fFlags.back(), 6u);  // the fixture saves without token markers
    // Another kind writes no attributes line.
    const int32_t exitID = IDOf("DatabaseMethods/onExit.zqm");
    EXPECT_EQ(fRepository->SaveMethod(exitID, eMethodPath_DatabaseMethod, nullptr, tokens.Get()), VE_OK);
    EXPECT_EQ(ReadText(Sources("DatabaseMethods/onExit.zqm")), "$a:=1");
    // The attributes line is replaced, the code kept as it was.
    PutText(Sources("Methods/AddCustomer.zqm"), "//%attributes = {\"old\":1}\r\n$a:=1\r\n$b:=2");
    VRefPtr<VJSONObject> attributes = ParseObject("{\"invisible\":true}");
    EXPECT_EQ(fRepository->SaveMethodAttributes(id, attributes.Get()), VE_OK);
    EXPECT_EQ(ReadText(Sources("Methods/AddCustomer.zqm")), "//%attributes = {\"invisible\":true}\n$a:=1\n$b:=2");
    EXPECT_EQ(fRepository->SaveMethodAttributes(exitID, nullptr), VE_OK);
    EXPECT_EQ(ReadText(Sources("DatabaseMethods/onExit.zqm")), "//%attributes = {}\n$a:=1");
    EXPECT_EQ(fRepository->SaveMethodAttributes(42, attributes.Get()), VE_OK);  // unknown: nothing
    // An unknown identifier is refused.
    {
        StErrorContextInstaller quiet(false, true);
        EXPECT_EQ(fRepository->SaveMethod(42, eMethodPath_ProjectMethod, nullptr, tokens.Get()), VE_INVALID_PARAMETER);
    }
}

TEST_F(MethodFileTest, MovingAndDeleting) {
    const int32_t id = IDOf("Methods/AddCustomer.zqm");
    const int32_t other = IDOf("DatabaseMethods/onExit.zqm");
    StErrorContextInstaller quiet(false, true);
    // Never over an existing file.
    VRefPtr<VFile> taken = SourceFile("DatabaseMethods/onExit.zqm");
    EXPECT_EQ(fRepository->Move(id, taken.Get()), VE_FILE_CANNOT_MOVE);
    EXPECT_TRUE(std::filesystem::exists(Sources("Methods/AddCustomer.zqm")));
    EXPECT_EQ(fRepository->Move(id, nullptr), VE_INVALID_PARAMETER);
    VRefPtr<VFile> trashed = FileAt(fShop + "/Project/Trash/Methods/AddCustomer.zqm");
    EXPECT_EQ(fRepository->Move(id, trashed.Get()), VE_OK);
    EXPECT_TRUE(std::filesystem::exists(fShop + "/Project/Trash/Methods/AddCustomer.zqm"));
    VRefPtr<IFile> now = VRefPtr<IFile>::Adopt(fRepository->RetainMethodFile(id));
    EXPECT_EQ(PathOf(now), fShop + "/Project/Trash/Methods/AddCustomer.zqm");
    VRefPtr<VFile> moved = FileAt(fShop + "/Project/Trash/Methods/AddCustomer.zqm");
    EXPECT_EQ(fRepository->_GetMethodID(moved.Get(), false, nullptr, true), id);
    // The old path is free: asking for it makes a new identifier.
    EXPECT_NE(IDOf("Methods/AddCustomer.zqm"), id);

    EXPECT_EQ(fRepository->Delete(other), VE_OK);
    EXPECT_FALSE(fRepository->Exists(other));
    EXPECT_FALSE(VRefPtr<IFile>::Adopt(fRepository->RetainMethodFile(other)));
    EXPECT_FALSE(std::filesystem::exists(Sources("DatabaseMethods/onExit.zqm")));
    EXPECT_EQ(fRepository->Delete(other), VE_OK);
}

TEST_F(MethodFileTest, FilesOfAPackedProjectNeitherMoveNorGo) {
    const std::string packed = fScratch.Posix("packed");
    std::filesystem::create_directories(packed);
    PackFolder(fShop, packed + "/Shop.ZqZ");
    VRefPtr<VZqProject> project = OpenProject(packed + "/Shop.ZqZ");
    ASSERT_TRUE(project);
    VRefPtr<VZqDatabase> database = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
    database->SetZqProject(project.Get());
    VFileMethodRepository repository(database.Get());
    VRefPtr<IFile> method =
        VRefPtr<IFile>::Adopt(project->RetainFileFromProjectMethodName(VString("AddCustomer"), eFAM_MustExist, false));
    const int32_t id = repository._GetMethodID(method.Get(), true, nullptr, true);
    ASSERT_NE(id, 0);
    StErrorContextInstaller quiet(false, true);
    VRefPtr<VFile> out = FileAt(packed + "/AddCustomer.zqm");
    EXPECT_EQ(repository.Move(id, out.Get()), VE_FILE_CANNOT_MOVE);
    EXPECT_NE(repository.Delete(id), VE_OK);
    EXPECT_TRUE(repository.Exists(id));  // the file is still there, so is its entry
}

TEST_F(MethodFileTest, TheMapRestoresEveryIdentifier) {
    FakeLanguage language;
    const int32_t add = IDOf("Methods/AddCustomer.zqm");
    const int32_t greet = IDOf("Classes/Person.zqm", "greet");
    const int32_t constructor = IDOf("Classes/Person.zqm", "");
    Tokens(greet);  // gives the function its parameter list
    const int32_t startup = IDOf("DatabaseMethods/onStartup.zqm");
    const int32_t deleted = IDOf("DatabaseMethods/onExit.zqm");
    EXPECT_EQ(fRepository->Delete(deleted), VE_OK);
    VRefPtr<VFile> outside = FileAt(fScratch.Posix("elsewhere.zqm"));
    PutText(fScratch.Posix("elsewhere.zqm"), "x");
    const int32_t away = fRepository->_GetMethodID(outside.Get(), true, nullptr, true);
    PutText(fShop + "/Shared/tool.zqm", "x");  // in PACKAGE, outside the project folder
    VRefPtr<VFile> shared = FileAt(fShop + "/Shared/tool.zqm");
    const int32_t tool = fRepository->_GetMethodID(shared.Get(), true, nullptr, true);

    VJSONValue map;
    fRepository->GetMap(map);
    ASSERT_TRUE(map.IsArray());
    VString text;
    map.Stringify(text, kJSONWriteQuoted);
    const std::string json = U8(text);
    EXPECT_NE(json.find("\"path\":\"Sources/Methods/AddCustomer.zqm\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"path\":\"/PACKAGE/Shared/tool.zqm\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"function\":\"#\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"function\":\"greet\",\"parameters\":["), std::string::npos) << json;
    EXPECT_EQ(json.find("elsewhere"), std::string::npos) << json;
    EXPECT_EQ(json.find("onExit"), std::string::npos) << json;

    // A fresh repository of the same project: the same identifiers for the same files and functions.
    VFileMethodRepository restored(fDatabase.Get());
    VRefPtr<VJSONArray> withEvil = VRefPtr<VJSONArray>::Adopt(new VJSONArray);
    for (size_t i = 0; i < map.GetArray()->GetCount(); ++i) withEvil->Push(map.GetArray()->GetAt(i));
    for (const char* element : {"{\"id\": 7, \"path\": \"../evil.zqm\"}", "{\"id\": 8, \"path\": \"/PROJECT/../evil.zqm\"}",
                                "{\"id\": 9, \"path\": \"/NOPE/x.zqm\"}", "{\"id\": 1e12, \"path\": \"Sources/x.zqm\"}",
                                "{\"id\": 10, \"path\": \"Sources/Methods/\"}",
                                "{\"id\": 11, \"path\": \"Sources/Classes/Later.zqm\", \"function\": \"f\"}",
                                "{\"path\": \"Sources/y.zqm\"}", "3"}) {
        VJSONValue value;
        ASSERT_EQ(value.ParseFromString(VString(element)), VE_OK) << element;
        withEvil->Push(value);
    }
    restored.SetMap(VJSONValue(withEvil.Get()));
    auto idOf = [&](const std::string& path, const char* function = nullptr) {
        VRefPtr<VFile> file = FileAt(path);
        VString name = function != nullptr ? VString(function) : VString();
        return restored._GetMethodID(file.Get(), false, function != nullptr ? &name : nullptr, false);
    };
    EXPECT_EQ(idOf(Sources("Methods/AddCustomer.zqm")), add);
    EXPECT_EQ(idOf(Sources("Classes/Person.zqm"), "greet"), greet);
    EXPECT_EQ(idOf(Sources("Classes/Person.zqm"), "#"), constructor);
    EXPECT_EQ(idOf(Sources("DatabaseMethods/onStartup.zqm")), startup);
    EXPECT_EQ(idOf(fShop + "/Shared/tool.zqm"), tool);
    EXPECT_EQ(idOf(fScratch.Posix("elsewhere.zqm")), 0);
    EXPECT_FALSE(restored.Exists(away));
    for (int32_t evil : {7, 8, 9, 10, 11}) EXPECT_FALSE(restored.Exists(evil)) << evil;
    EXPECT_EQ(idOf(fShop + "/evil.zqm"), 0);
    // New identifiers start below the lowest restored one.
    VRefPtr<VFile> fresh = SourceFile("Methods/Fresh.zqm");
    EXPECT_LT(restored._GetMethodID(fresh.Get(), true, nullptr, false), tool);
}

}  // namespace
