// The project method catalogue over a copy of Shop: which files are methods, their numbers and
// order, the attributes cache and its reuse, compiled openings, lookups and changes.
#include <atomic>
#include <thread>

#include "CatalogTestSupport.h"
#include "VFileMethodRepository.h"
#include "VZqUserLockManager.h"
#include "nuxo/VFile.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VTime.h"

using namespace nuxo;
using namespace catalog_test;

namespace {

const ::testing::Environment* const kZip = ::testing::AddGlobalTestEnvironment(new ZipComponentEnvironment);

class MethodList : public ShopCatalogTest {
protected:
    void SetUp() override {
        ShopCatalogTest::SetUp();
        PutText(Sources("Methods/Zeta.zqm"), "//%attributes = {\"shared\":true,\"preemptive\":\"capable\"}\n$x:=1\n");
        PutText(Sources("Methods/Compiler_Init.zqm"), "$x:=1\n");
        PutText(Sources("Methods/CompilerX.zqm"), "$x:=1\n");
        PutText(Sources("Methods/1abc.zqm"), "$x:=1\n");
        PutText(Sources("Methods/123.zqm"), "$x:=1\n");
        PutText(Sources("Methods/a.txt"), "$x:=1\n");
        PutText(Trash("Methods/(Old_2).zqm"), "$x:=1\n");
    }

    static std::string NameOf(const VMethodInfo* info) {
        VString name;
        if (info != nullptr) info->GetName(name);
        return U8(name);
    }
    static std::string AttributesOf(VMethodList_json* list, int32_t number) {
        VRefPtr<VJSONObject> attributes = VRefPtr<VJSONObject>::Adopt(list->RetainMethodAttributesByID(number));
        if (!attributes) return "none";
        VString text;
        VJSONWriter().StringifyObject(attributes.Get(), text);
        return U8(text);
    }
    static std::string FirstLine(const std::string& path) {
        const std::string text = ReadText(path);
        return text.substr(0, text.find('\n'));
    }
};

TEST_F(MethodList, FilesAreMethodsByNameAndNumberedInNameOrder) {
    VMethodList_json* list = Load();
    struct Expected {
        const char* name;
        int32_t number;
        bool trashed;
    } expected[] = {
        {"AddCustomer", 2147483647, false}, {"CompilerX", 2147483646, false}, {"Compiler_Init", 2147483645, false},
        {"Zeta", 2147483644, false},        {"(OldReport)", 2147483643, true}, {"(Old_2)", 2147483642, true},
    };
    ASSERT_EQ(list->GetCount(), 6);
    for (int32_t position = 1; position <= 6; ++position) {
        const Expected& e = expected[position - 1];
        VRefPtr<VMethodInfo> info = VRefPtr<VMethodInfo>::Adopt(list->RetainNthMethodInfo(position));
        ASSERT_TRUE(info) << position;
        EXPECT_EQ(NameOf(info.Get()), e.name);
        EXPECT_EQ(info->GetID(), e.number) << e.name;
        EXPECT_EQ(info->IsTrashed(), e.trashed) << e.name;
        EXPECT_EQ(list->GetMethodIDFromName(S(e.name)), e.number) << e.name;
    }
    // Names that are no single name, and files of another extension, are not methods.
    for (const char* name : {"1abc", "123", "a"}) EXPECT_EQ(list->GetMethodIDFromName(S(name)), 0) << name;
    EXPECT_EQ(list->RetainNthMethodInfo(0), nullptr);
    EXPECT_EQ(list->RetainNthMethodInfo(7), nullptr);
    // Attributes come from the files' first lines; a file without one has an empty object.
    EXPECT_EQ(AttributesOf(list, 2147483647), "{\"invisible\":false}");
    EXPECT_EQ(AttributesOf(list, 2147483644), "{\"shared\":true,\"preemptive\":\"capable\"}");
    EXPECT_EQ(AttributesOf(list, 2147483646), "{}");

    std::vector<int32_t> compiler, trashed, remote;
    list->GetCompilerMethods(compiler);
    EXPECT_EQ(compiler, std::vector<int32_t>{2147483645});
    list->GetTrashedMethods(trashed);
    EXPECT_EQ(trashed, (std::vector<int32_t>{2147483643, 2147483642}));
    EXPECT_TRUE(list->HasAtLeastOneExportedMethod());
    int32_t position = 1;
    VRefPtr<VMethodInfo> exported = VRefPtr<VMethodInfo>::Adopt(list->RetainExportedMethodInfo(position));
    EXPECT_EQ(NameOf(exported.Get()), "Zeta");
    EXPECT_EQ(position, 4);
    ++position;
    EXPECT_EQ(list->RetainExportedMethodInfo(position), nullptr);
    EXPECT_EQ(position, 7);
}

TEST_F(MethodList, TheCacheIsWrittenAsTheFilesStood) {
    // Times fixed to the millisecond-less second, so that the text is known in full.
    for (const char* file : {"Methods/AddCustomer.zqm", "Methods/Zeta.zqm", "Methods/CompilerX.zqm",
                             "Methods/Compiler_Init.zqm"})
        SetMTime(Sources(file), 1797000000);  // 2026-12-11T14:40:00Z
    for (const char* file : {"Methods/(OldReport).zqm", "Methods/(Old_2).zqm"}) SetMTime(Trash(file), 1797000001);
    Load();
    const std::string expected =
        "{\n"
        "\t\"methods\": {\n"
        "\t\t\"AddCustomer\": {\n"
        "\t\t\t\"timeStamp\": \"2026-12-11T14:40:00.000Z\",\n"
        "\t\t\t\"attributes\": {\n"
        "\t\t\t\t\"invisible\": false\n"
        "\t\t\t}\n"
        "\t\t},\n"
        "\t\t\"CompilerX\": {\n"
        "\t\t\t\"timeStamp\": \"2026-12-11T14:40:00.000Z\"\n"
        "\t\t},\n"
        "\t\t\"Compiler_Init\": {\n"
        "\t\t\t\"timeStamp\": \"2026-12-11T14:40:00.000Z\"\n"
        "\t\t},\n"
        "\t\t\"Zeta\": {\n"
        "\t\t\t\"timeStamp\": \"2026-12-11T14:40:00.000Z\",\n"
        "\t\t\t\"attributes\": {\n"
        "\t\t\t\t\"shared\": true,\n"
        "\t\t\t\t\"preemptive\": \"capable\"\n"
        "\t\t\t}\n"
        "\t\t},\n"
        "\t\t\"(OldReport)\": {\n"
        "\t\t\t\"timeStamp\": \"2026-12-11T14:40:01.000Z\",\n"
        "\t\t\t\"attributes\": {\n"
        "\t\t\t\t\"invisible\": false\n"
        "\t\t\t}\n"
        "\t\t},\n"
        "\t\t\"(Old_2)\": {\n"
        "\t\t\t\"timeStamp\": \"2026-12-11T14:40:01.000Z\"\n"
        "\t\t}\n"
        "\t}\n"
        "}";
    EXPECT_EQ(ReadText(CachePath()), expected);
}

TEST_F(MethodList, AnUnchangedTimeKeepsTheCachedAttributes) {
    const std::string path = Sources("Methods/AddCustomer.zqm");
    SetMTime(path, 1797000000);
    Load();
    // The first line changes, the time stays: the cache's attributes stand.
    std::string text = ReadText(path);
    PutText(path, "//%attributes = {\"shared\":true}" + text.substr(text.find('\n')));
    SetMTime(path, 1797000000);
    fDatabase = Open();
    VMethodList_json* list = Load();
    const int32_t number = list->GetMethodIDFromName(S("AddCustomer"));
    EXPECT_EQ(AttributesOf(list, number), "{\"invisible\":false}");
    // A new time: the file is read again.
    SetMTime(path, 1797000100);
    fDatabase = Open();
    list = Load();
    EXPECT_EQ(AttributesOf(list, list->GetMethodIDFromName(S("AddCustomer"))), "{\"shared\":true}");
}

TEST_F(MethodList, ACompiledOpeningReadsTheCacheAlone) {
    Load();
    // The cache names a method whose file is gone; a file's first line changes without the cache
    // knowing; a new file is not in the cache.
    std::string cache = ReadText(CachePath());
    cache.replace(cache.find("\"Zeta\""), 6, "\"Ghost\"");
    PutText(CachePath(), cache);
    const std::string path = Sources("Methods/AddCustomer.zqm");
    std::string text = ReadText(path);
    PutText(path, "//%attributes = {\"shared\":true}" + text.substr(text.find('\n')));
    PutText(Sources("Methods/Fresh.zqm"), "$x:=1\n");
    fDatabase = Open();
    fDatabase->SetCompiled(true);
    VMethodList_json* list = Load(true);
    EXPECT_EQ(list->GetMethodIDFromName(S("Ghost")), 0);
    EXPECT_EQ(list->GetMethodIDFromName(S("Fresh")), 0);
    EXPECT_EQ(list->GetMethodIDFromName(S("Zeta")), 0);
    const int32_t number = list->GetMethodIDFromName(S("AddCustomer"));
    ASSERT_NE(number, 0);
    EXPECT_EQ(AttributesOf(list, number), "{\"invisible\":false}");
    // Cached names are looked for in the methods folder: the trashed ones are not found there.
    EXPECT_EQ(list->GetCount(), 3);
    // A compiled database writes no cache.
    EXPECT_EQ(ReadText(CachePath()), cache);
}

TEST_F(MethodList, AddingAMethod) {
    VMethodList_json* list = Load();
    const int32_t number = list->GetMethodIDFromName(S("AddCustomer"));
    const std::string path = Sources("Methods/AddCustomer.zqm");
    const std::string line = FirstLine(path);
    // The same number and name: attributes replaced, the file's line left as it is.
    EXPECT_TRUE(list->AddMethod(number, S("AddCustomer"), ParseObject("{\"publishedWeb\":true}").Get(), nullptr));
    EXPECT_EQ(AttributesOf(list, number), "{\"publishedWeb\":true}");
    EXPECT_EQ(FirstLine(path), line);
    EXPECT_NE(ReadText(CachePath()).find("\"publishedWeb\": true"), std::string::npos);
    // The same number under another name changes nothing.
    EXPECT_FALSE(list->AddMethod(number, S("Other"), ParseObject("{}").Get(), nullptr));
    EXPECT_EQ(list->GetMethodIDFromName(S("Other")), 0);
    // Refusals: no number, no name, no attributes.
    EXPECT_FALSE(list->AddMethod(0, S("X"), ParseObject("{}").Get(), nullptr));
    EXPECT_FALSE(list->AddMethod(5, VString(), ParseObject("{}").Get(), nullptr));
    EXPECT_FALSE(list->AddMethod(5, S("X"), nullptr, nullptr));
    // A new method goes last; in name order it comes first.
    EXPECT_TRUE(fDatabase->IsCompiledCodeValid());
    EXPECT_TRUE(list->AddMethod(5, S("Adam"), ParseObject("{}").Get(), nullptr));
    EXPECT_FALSE(fDatabase->IsCompiledCodeValid());
    EXPECT_EQ(list->GetCount(), 7);
    VRefPtr<VMethodInfo> last = VRefPtr<VMethodInfo>::Adopt(list->RetainNthMethodInfo(7));
    EXPECT_EQ(NameOf(last.Get()), "Adam");
    EXPECT_EQ(list->GetMethodIDFromName(S("Ad@")), 5);
    EXPECT_EQ(list->GetMethodIDFromName(S("Add@")), number);
    EXPECT_EQ(list->GetMethodIDFromName(S("@_Init")), list->GetMethodIDFromName(S("Compiler_Init")));
    EXPECT_EQ(list->GetMethodIDFromName(S("Nothing@")), 0);
}

TEST_F(MethodList, RemovingLeavesAHole) {
    VMethodList_json* list = Load();
    const int32_t number = list->GetMethodIDFromName(S("CompilerX"));
    EXPECT_TRUE(list->Remove(number, nullptr));
    EXPECT_FALSE(list->Remove(number, nullptr));
    EXPECT_EQ(list->GetCount(), 6);
    EXPECT_EQ(list->RetainNthMethodInfo(2), nullptr);
    EXPECT_EQ(list->RetainMethodInfo(number), nullptr);
    EXPECT_EQ(list->GetMethodIDFromName(S("CompilerX")), 0);
    VString name("kept");
    EXPECT_FALSE(list->GetMethodName(number, name));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(ReadText(CachePath()).find("CompilerX"), std::string::npos);
    // The walk skips the hole.
    int32_t walked = 0;
    for (VMethodListIterator it(list); it.Current() != nullptr; it._Next()) ++walked;
    EXPECT_EQ(walked, 5);
}

TEST_F(MethodList, RenamingMovesTheFileAndNeverReplacesOne) {
    VMethodList_json* list = Load();
    const int32_t number = list->GetMethodIDFromName(S("CompilerX"));
    EXPECT_TRUE(list->SetMethodName(number, S("Renamed"), nullptr));
    EXPECT_EQ(list->GetMethodIDFromName(S("Renamed")), number);
    EXPECT_EQ(list->GetMethodIDFromName(S("CompilerX")), 0);
    EXPECT_TRUE(std::filesystem::exists(Sources("Methods/Renamed.zqm")));
    EXPECT_FALSE(std::filesystem::exists(Sources("Methods/CompilerX.zqm")));
    // Onto an existing method: false, nothing changed.
    EXPECT_FALSE(list->SetMethodName(number, S("Zeta"), nullptr));
    EXPECT_EQ(list->GetMethodIDFromName(S("Renamed")), number);
    EXPECT_EQ(ReadText(Sources("Methods/Zeta.zqm")).substr(0, 16), "//%attributes = ");
    // To the trash and back.
    EXPECT_TRUE(list->SetMethodTrashed(number, S("(Renamed)"), true, nullptr));
    VRefPtr<VMethodInfo> info = VRefPtr<VMethodInfo>::Adopt(list->RetainMethodInfo(number));
    EXPECT_TRUE(info->IsTrashed());
    EXPECT_TRUE(std::filesystem::exists(Trash("Methods/(Renamed).zqm")));
    // The same name and trash: only saved.
    EXPECT_TRUE(list->SetMethodTrashed(number, S("(Renamed)"), true, nullptr));
    EXPECT_FALSE(list->SetMethodName(12345, S("Unknown"), nullptr));
}

TEST_F(MethodList, ChangedAttributesAreWrittenIntoTheMethodFile) {
    VMethodList_json* list = Load();
    const int32_t number = list->GetMethodIDFromName(S("CompilerX"));
    EXPECT_TRUE(list->SetMethodAttributes(number, ParseObject("{\"executedOnServer\":true}").Get(), nullptr));
    EXPECT_EQ(FirstLine(Sources("Methods/CompilerX.zqm")), "//%attributes = {\"executedOnServer\":true}");
    std::vector<int32_t> remote;
    list->GetRemoteMethods(remote);
    EXPECT_EQ(remote, std::vector<int32_t>{number});
    EXPECT_FALSE(list->SetMethodAttributes(12345, ParseObject("{}").Get(), nullptr));

    // Flags set on every matching method, the other attributes kept; the trash flag has no key.
    EXPECT_TRUE(list->ApplyFlagsToAllMethodsStartingWith(eMethodFlag_Invisible, true, S("Compiler@"), nullptr));
    EXPECT_EQ(AttributesOf(list, number), "{\"executedOnServer\":true,\"invisible\":true}");
    EXPECT_TRUE(list->ApplyFlagsToAllMethodsStartingWith(eMethodFlag_Invisible, false, S("Compiler@"), nullptr));
    EXPECT_EQ(AttributesOf(list, number), "{\"executedOnServer\":true}");
    EXPECT_FALSE(list->ApplyFlagsToAllMethodsStartingWith(eMethodFlag_Trashed, true, S("@"), nullptr));
    EXPECT_FALSE(list->ApplyFlagsToAllMethodsStartingWith(eMethodFlag_Shared, true, S("Nothing@"), nullptr));
}

TEST_F(MethodList, RESTPublicationsByTable) {
    VMethodList_json* list = Load();
    const int32_t zeta = list->GetMethodIDFromName(S("Zeta"));
    ASSERT_TRUE(list->SetMethodAttributes(
        zeta, ParseObject("{\"publishedZqMobile\":{\"scope\":\"table\",\"table\":\"customers\"}}").Get(), nullptr));
    std::vector<VRefPtr<VMethodInfo const>> all, customers, other;
    list->GetRESTMethods(0, all);
    list->GetRESTMethods(1, customers);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(customers.size(), 1u);
    EXPECT_EQ(all[0]->GetRESTTable(), 1);
    EXPECT_EQ(all[0]->GetRESTMode(), eMethodREST_Table);
    EXPECT_EQ(list->ClearRESTForTable(1), 0);
    list->GetRESTMethods(0, other);
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(AttributesOf(list, zeta), "{}");
}

TEST_F(MethodList, ChangesNeedTheDesignLock) {
    VMethodList_json* list = Load();
    const int32_t number = list->GetMethodIDFromName(S("Zeta"));
    // A lock the caller holds is reused.
    VRefPtr<VZqUserLock> held = VRefPtr<VZqUserLock>::Adopt(
        fDatabase->GetUserLockManager()->AcquireProjectMethodList(0, 0, nullptr, nullptr));
    ASSERT_TRUE(held);
    EXPECT_TRUE(list->SetMethodAttributes(number, ParseObject("{\"publishedSql\":true}").Get(), held.Get()));
    EXPECT_TRUE(fDatabase->GetUserLockManager()->IsLocked(S(VZqUserLock::kMethodList), 0));
    held = nullptr;
    EXPECT_FALSE(fDatabase->GetUserLockManager()->IsLocked(S(VZqUserLock::kMethodList), 0));
}

TEST_F(MethodList, ReadersRunWhileTheListChanges) {
    VMethodList_json* list = Load();
    std::atomic<bool> stop{false};
    std::atomic<int32_t> seen{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                for (int32_t position = 1; position <= list->GetCount(); ++position) {
                    VRefPtr<VMethodInfo> info = VRefPtr<VMethodInfo>::Adopt(list->RetainNthMethodInfo(position));
                    if (info) seen += info->GetThreadSafety() >= 0 ? 1 : 0;
                }
                list->GetMethodIDFromName(S("Ren@"));
                VRefPtr<VJSONObject>::Adopt(list->RetainMethodAttributesByID(2147483646));
            }
        });
    }
    const int32_t number = list->GetMethodIDFromName(S("CompilerX"));
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(list->SetMethodName(number, S(i % 2 == 0 ? "Renamed" : "CompilerX"), nullptr));
        ASSERT_TRUE(list->AddMethod(100 + i, S("Added"), ParseObject("{}").Get(), nullptr));
        ASSERT_TRUE(list->Remove(100 + i, nullptr));
    }
    stop = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_GT(seen.load(), 0);
    EXPECT_EQ(list->GetMethodIDFromName(S("CompilerX")), number);
}

}  // namespace
