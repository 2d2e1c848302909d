// Choice lists: the index and its look-ups, the project's lists file and the structure's
// resources, with their legacy name table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "FileTestSupport.h"
#include "MemoryResContainer.h"
#include "ProcessTestSupport.h"
#include "VEnumManager.h"
#include "VTree.h"
#include "VUniToMacConverter.h"
#include "VZqDatabase.h"
#include "VZqProject.h"
#include "VZqUserLockManager.h"
#include "nuxo/VFile.h"
#include "nuxo/VRefPtr.h"

using nuxo::VRefPtr;
using nuxo::VString;
using nuxo::test::S;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A database over a project of its own in a scratch folder.
class ProjectListsTest : public nuxo_test::ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        std::filesystem::create_directories(fScratch.Posix("P/Project/Sources"));
        std::ofstream(fScratch.Posix("P/Project/P.ZqProject")) << "{}";
        fLists = fScratch.Posix("P/Project/Sources/lists.json");
    }
    void Open() {
        VRefPtr<nuxo::VFile> file =
            VRefPtr<nuxo::VFile>::Adopt(new nuxo::VFile(S(fScratch.Posix("P/Project/P.ZqProject")), nuxo::FPS_POSIX));
        VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(VZqProject::Create(file.Get(), nullptr, false));
        ASSERT_NE(project, nullptr);
        fDatabase = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
        fDatabase->SetZqProject(project.Get());
        ASSERT_TRUE(fDatabase->_Init_Lists());
        fStore = fDatabase->GetEnumManager();
    }
    void TearDown() override {
        fStore = nullptr;
        fDatabase = nullptr;
        ProcessTest::TearDown();
    }
    std::vector<std::pair<int32_t, std::string>> Index() const {
        std::vector<int32_t> numbers;
        fStore->GetIDs(numbers);
        std::vector<std::pair<int32_t, std::string>> index;
        for (int32_t n : numbers) {
            VString name;
            fStore->FindByID(n, name);
            index.emplace_back(n, U8(name));
        }
        return index;
    }

    ScratchFolder fScratch;
    std::string fLists;
    VRefPtr<VZqDatabase> fDatabase;
    VEnumManager* fStore = nullptr;
};

using Entries = std::vector<std::pair<int32_t, std::string>>;

}  // namespace

TEST_F(ProjectListsTest, NumbersAreHandedOutInIterationOrderAndKeptPerNameOnReload) {
    std::ofstream(fLists) << R"({"Colours": {"items": [{"text": "red"}, "green"]}, "Sizes": []})";
    Open();
    // The object's own order decides which list is 1.
    const Entries loaded = Index();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].first, 1);
    EXPECT_EQ(loaded[1].first, 2);
    int32_t colours = 0, sizes = 0;
    ASSERT_TRUE(fStore->FindByName(VString("Colours"), &colours));
    ASSERT_TRUE(fStore->FindByName(VString("Sizes"), &sizes));
    std::vector<int32_t> numbers{99};
    fStore->GetIDs(numbers);
    EXPECT_EQ(numbers, (std::vector<int32_t>{99, 1, 2}));  // appended, not replaced

    struct Case {
        const char* name;
        bool found;
        int32_t number;
    };
    for (const Case& c : {Case{"COLOURS", true, colours}, Case{"Cölours", true, colours}, Case{"sizes", true, sizes},
                          Case{"Shapes", false, 0}}) {
        int32_t number = -7;
        EXPECT_EQ(fStore->FindByName(VString(c.name), &number), c.found) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
    }

    VRefPtr<VTree> tree = VRefPtr<VTree>::Adopt(fStore->CreateVTreeFromEnum(colours));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetChildrenCount(), 2);
    EXPECT_EQ(U8(tree->GetNthChild(0)->GetText()), "red");
    EXPECT_EQ(U8(tree->GetNthChild(1)->GetText()), "green");
    EXPECT_TRUE(tree->GetNthChild(1)->IsEditable());  // a plain value is an editable item
    EXPECT_EQ(fStore->CreateVTreeFromEnum(3), nullptr);

    EXPECT_EQ(fStore->Rename(colours, VString("sizes"), nullptr), kEnumNameInUse);  // would merge two lists
    const int32_t stamp = fStore->GetStamp();
    EXPECT_EQ(fStore->Rename(colours, VString("Tints"), nullptr), 0);
    EXPECT_GT(fStore->GetStamp(), stamp);
    VString name;
    EXPECT_TRUE(fStore->FindByID(colours, name));
    EXPECT_EQ(U8(name), "Tints");
    EXPECT_TRUE(fStore->Reload());
    // The file is read again: Sizes keeps its number, the renamed list is new to the name memory.
    int32_t tints = 0;
    EXPECT_TRUE(fStore->FindByName(VString("Sizes"), &numbers.emplace_back()));
    EXPECT_EQ(numbers.back(), sizes);
    EXPECT_TRUE(fStore->FindByName(VString("Tints"), &tints));
    EXPECT_EQ(tints, 3);
    EXPECT_FALSE(fStore->FindByID(colours, name));
    tree = VRefPtr<VTree>::Adopt(fStore->CreateVTreeFromEnum(tints));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetChildrenCount(), 2);  // the content moved with the name

    EXPECT_EQ(fStore->Delete(sizes, nullptr), 0);
    EXPECT_EQ(fStore->Delete(sizes, nullptr), kEnumNotFound);
    EXPECT_EQ(fStore->Rename(sizes, VString("x"), nullptr), kEnumNotFound);
    EXPECT_TRUE(fStore->Reload());
    EXPECT_EQ(Index(), (Entries{{3, "Tints"}}));
}

TEST_F(ProjectListsTest, SavedTreesGoToTheFileUnderTheirNames) {
    Open();  // no lists file yet
    EXPECT_EQ(fStore->GetCount(), 0);
    VRefPtr<VTree> tree = VRefPtr<VTree>::Adopt(new VTree(fDatabase.Get()));
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(tree->NewChild());
    item->SetString(VString("one"));
    item->SetTreeItemRef(7);
    int32_t number = 0;
    EXPECT_EQ(fStore->SaveByName(tree.Get(), VString("Numbers"), nullptr, &number), 0);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(fStore->SaveByName(tree.Get(), VString("NUMBERS"), nullptr, &number), 0);
    EXPECT_EQ(number, 1);  // the same list, whatever the case
    EXPECT_EQ(Index(), (Entries{{1, "Numbers"}}));
    const std::string text = ReadText(fLists);
    EXPECT_NE(text.find("\"Numbers\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"one\""), std::string::npos) << text;
    EXPECT_EQ(fStore->SaveByID(tree.Get(), 5, nullptr), kEnumNotFound);

    // Another program changes the file: headless, it is never overwritten.
    std::ofstream(fLists) << R"({"Theirs": []})";
    struct timespec times[2] = {{0, UTIME_NOW}, {1000000000, 0}};
    utimensat(AT_FDCWD, fLists.c_str(), times, 0);
    EXPECT_EQ(fStore->SaveByID(tree.Get(), 1, nullptr), kEnumWriteFailed);
    EXPECT_EQ(ReadText(fLists), R"({"Theirs": []})");
}

TEST_F(ProjectListsTest, AReadOnlyFileOrAHeldLockRefusesEveryChange) {
    std::ofstream(fLists) << R"({"A": []})";
    chmod(fLists.c_str(), 0444);
    Open();
    if (access(fLists.c_str(), W_OK) == 0) GTEST_SKIP() << "files are writable whatever their mode (root)";
    EXPECT_TRUE(fStore->IsLocked());
    int32_t number = 0;
    EXPECT_EQ(fStore->SaveByName(nullptr, VString("B"), nullptr, &number), kEnumChangeRefused);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(fStore->Rename(1, VString("B"), nullptr), kEnumChangeRefused);
    EXPECT_EQ(fStore->Delete(1, nullptr), kEnumChangeRefused);
    EXPECT_EQ(Index(), (Entries{{1, "A"}}));
    chmod(fLists.c_str(), 0644);
}

TEST_F(ProjectListsTest, ADamagedFileLoadsEmptyAndIsNotOverwritten) {
    std::ofstream(fLists) << R"({"A": [)";
    Open();
    EXPECT_EQ(fStore->GetCount(), 0);
    EXPECT_FALSE(fStore->Reload());
    EXPECT_FALSE(fStore->Save());
    EXPECT_EQ(ReadText(fLists), R"({"A": [)");
}

// ---- the structure's resources

namespace {

class ResourceDatabase : public VZqDatabase {
public:
    CPseudoResContainer* GetMainResContainer() const override { return fContainer; }
    MemoryResContainer* fContainer = nullptr;
};

// A legacy name table: a count, 4 bytes, then 34-byte records in this machine's order.
Handle LegacyTable(int16_t count, const std::vector<std::pair<std::string, int16_t>>& lists) {
    std::string bytes(6 + 34 * lists.size(), '\0');
    std::memcpy(bytes.data(), &count, 2);
    for (size_t k = 0; k < lists.size(); ++k) {
        bytes[6 + 34 * k] = char(lists[k].first.size());
        std::memcpy(bytes.data() + 6 + 34 * k + 1, lists[k].first.data(), lists[k].first.size());
        std::memcpy(bytes.data() + 6 + 34 * k + 32, &lists[k].second, 2);
    }
    Handle h = NewHandle(int32_t(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

}  // namespace

class ResourceLists : public nuxo_test::ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        // Legacy names are read through the staged character sets.
        VUniToMacConverter::SetLanguageSupportFolder(std::string(ZQ_STAGED_RESOURCES) + "Language Support/");
    }
};

TEST_F(ResourceLists, TheLegacyNameTableIsReadRecordByRecordWithinItsHandle) {
    struct Case {
        int16_t count;
        std::vector<std::pair<std::string, int16_t>> records;
        std::vector<std::pair<int32_t, std::string>> index;
    };
    const Case kCases[] = {
        {2, {{"Colours", 4}, {"Sizes", -3}}, {{-3, "Sizes"}, {4, "Colours"}}},
        {3, {{"Colours", 4}, {"Sizes", 9}}, {{4, "Colours"}, {9, "Sizes"}}},  // a third record would pass the end
        {0, {{"Colours", 4}}, {}},
        {-2, {{"Colours", 4}}, {}},
    };
    for (const Case& c : kCases) {
        Handle table = LegacyTable(c.count, c.records);
        std::unique_ptr<VEnumManager_resource> store(VEnumManager_resource::CreateFromOldData(table));
        DisposeHandle(table);
        ASSERT_NE(store, nullptr);
        std::vector<int32_t> numbers;
        store->GetIDs(numbers);
        std::vector<std::pair<int32_t, std::string>> index;
        for (int32_t n : numbers) {
            VString name;
            store->FindByID(n, name);
            index.emplace_back(n, U8(name));
        }
        EXPECT_EQ(index, c.index) << c.count;
    }
    EXPECT_EQ(VEnumManager_resource::CreateFromOldData(nullptr), nullptr);
}

TEST_F(ResourceLists, ListsAreStoredAsResourcesWithTheirNameTable) {
    MemoryResContainer container;
    VRefPtr<ResourceDatabase> database = VRefPtr<ResourceDatabase>::Adopt(new ResourceDatabase);
    database->fContainer = &container;
    ASSERT_TRUE(database->_Init_Lists());  // no name table: empty
    VEnumManager* store = database->GetEnumManager();
    EXPECT_EQ(store->GetCount(), 0);

    VRefPtr<VTree> tree = VRefPtr<VTree>::Adopt(new VTree(database.Get()));
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(tree->NewChild());
    item->SetString(VString("blue"));
    VRefPtr<VTreeItem> sub = VRefPtr<VTreeItem>::Adopt(item->GetChildren()->NewChild());
    sub->SetString(VString("navy"));
    int32_t number = 0;
    EXPECT_EQ(store->SaveByName(tree.Get(), VString("Colours"), nullptr, &number), 0);
    EXPECT_EQ(container.Bytes(nuxo::MakeOsType("List"), number).substr(0, 8), std::string("TREE\0\0\0\1", 8));

    // A second store reads the name table and the list back.
    ASSERT_TRUE(database->_Init_Lists());
    store = database->GetEnumManager();
    int32_t found = 0;
    ASSERT_TRUE(store->FindByName(VString("colours"), &found));
    EXPECT_EQ(found, number);
    VRefPtr<VTree> back = VRefPtr<VTree>::Adopt(VTree::LoadTreeByID(number, database.Get()));
    ASSERT_EQ(back->GetChildrenCount(), 1);
    EXPECT_EQ(U8(back->GetNthChild(0)->GetText()), "blue");
    ASSERT_TRUE(back->GetNthChild(0)->HasChildren());
    EXPECT_EQ(U8(back->GetNthChild(0)->GetChildren()->GetNthChild(0)->GetText()), "navy");
    EXPECT_EQ(back->GetCustomDataLong(), number);

    store->Repair_AddEntry(7);
    VString name;
    EXPECT_TRUE(store->FindByID(7, name));
    EXPECT_EQ(U8(name), "__recovered_7");
    EXPECT_EQ(store->Delete(number, nullptr), 0);
    EXPECT_EQ(container.Bytes(nuxo::MakeOsType("List"), number), "<none>");

    // Another holder of the choice-list lock: changes that cannot wait are refused.
    VRefPtr<VZqUserLock> held =
        VRefPtr<VZqUserLock>::Adopt(database->GetUserLockManager()->AcquireEnumerations(0, nullptr, nullptr));
    ASSERT_NE(held, nullptr);
    VRefPtr<VZqUserLock> again = VRefPtr<VZqUserLock>::Adopt(store->Lock(nullptr, held.Get()));
    EXPECT_EQ(again, held);  // the caller's lock already covers the lists
}
