// The structure store's resource operations: reads through the memory map, stamps and notices of
// changes, lists, handles, free numbers, the client cache's writes and the engine collections.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "CPseudoResManager.h"
#include "ResourceCollections.h"
#include "StoreTestSupport.h"
#include "TestResNotificationHost.h"
#include "VUniToMacConverter.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqField.h"
#include "dbzq/CDBZqManager.h"

using namespace nuxo;
using namespace store_test;

namespace {

constexpr uint32_t kMeth = MakeOsType("CCZq");
constexpr uint32_t kForm = MakeOsType("FOZq");
constexpr uint32_t kUsers = MakeOsType("PAZq");

std::vector<std::string> sNotices;
std::mutex sNoticesLock;

void Listen(uint32_t type, int32_t number, int16_t kind) {
    std::lock_guard<std::mutex> guard(sNoticesLock);
    sNotices.push_back(std::to_string(type == kMeth) + ":" + std::to_string(number) + ":" + std::to_string(kind));
}

class StoreResources : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        sNotices.clear();
        fHost.StartProcess(1);
        fHost.SetCurrent(1);
        SetResNotificationHost(&fHost);
        AddListener(kMeth, Listen);
        fStore = Open();
        ASSERT_NE(fStore, nullptr);
    }
    void TearDown() override {
        if (fStore != nullptr) fStore->Close(false);
        fHost.EndProcess(1);
        SetResNotificationHost(nullptr);
        StoreTest::TearDown();
    }
    int16_t Add(uint32_t type, int32_t number, const std::string& bytes, const char* name = nullptr) {
        VTime time;
        time.FromUTCTime(2020, 1, 2, 3, 4, 5, 0);
        VString text(name != nullptr ? name : "");
        if (name == nullptr) text.SetNull(true);
        VResourceInfo info(text, time);
        return fStore->AddResData(bytes.data(), int32_t(bytes.size()), type, number, &info, nullptr, false);
    }
    std::vector<std::string> Notices() {
        CheckResMessages();
        std::lock_guard<std::mutex> guard(sNoticesLock);
        std::vector<std::string> notices = sNotices;
        sNotices.clear();
        return notices;
    }

    TestResNotificationHost fHost;
    CPseudoResDBZq* fStore = nullptr;
};

TEST_F(StoreResources, ReadsOnceIntoMemoryAndConvertsStoredBigEndianData) {
    ASSERT_EQ(Add(kMeth, 1, "abc"), kResOK);
    int16_t result = -1;
    Handle first = fStore->GetRes(kMeth, 1, &result);
    EXPECT_EQ(result, kResOK);
    EXPECT_EQ(Read(first), "abc");
    // Changed behind the store's back: the store keeps serving what it read.
    const std::string changed = "xyz";
    fStore->RemoveAll();
    PutRecord(fStore, kMeth, 1, &changed, true, 1);
    EXPECT_EQ(fStore->GetRes(kMeth, 1, &result), first);
    EXPECT_EQ(Read(first), "abc");
    EXPECT_TRUE(fStore->FindRes(first));
    EXPECT_EQ(fStore->GetResConnect(kMeth, 1), first);
    // ReloadRes reads the table again into the same handle.
    ASSERT_TRUE(fStore->ReloadRes(first));
    EXPECT_EQ(Read(first), "xyz");

    // Stored big endian: GetRes converts once; the blob comes raw and says so.
    const std::string big = "1234";
    PutRecord(fStore, kForm, 2, &big, false, 2);
    VBlobWithPtr blob;
    bool needsSwap = false;
    ASSERT_EQ(fStore->GetResBlob(kForm, 2, false, blob, &needsSwap), kResOK);
    EXPECT_TRUE(needsSwap);
    EXPECT_EQ(std::string(static_cast<const char*>(blob.GetDataPtr()), blob.GetSize()), "1234");
    EXPECT_EQ(Read(fStore->GetRes(kForm, 2, &result)), "4321");
    ASSERT_EQ(fStore->GetResBlob(kForm, 2, false, blob, &needsSwap), kResOK);
    EXPECT_FALSE(needsSwap);  // from memory, converted
    EXPECT_EQ(std::string(static_cast<const char*>(blob.GetDataPtr()), blob.GetSize()), "4321");

    // Missing and null data.
    EXPECT_EQ(fStore->GetRes(kForm, 99, &result), nullptr);
    EXPECT_EQ(result, kResNotFound);
    PutRecord(fStore, kForm, 3, nullptr, true, 3);
    EXPECT_EQ(fStore->GetRes(kForm, 3, &result), nullptr);
    EXPECT_EQ(result, kResNullData);
    EXPECT_EQ(fStore->GetResBlob(kForm, 3, false, blob, nullptr), kResNullData);
    EXPECT_EQ(fStore->GetResSize(kForm, 99), 0);  // stops the manager's search
    EXPECT_EQ(fStore->GetResSize(kForm, 2), 4);
}

TEST_F(StoreResources, ChangesTakeStampsAndNotifyOnlyOnSuccess) {
    const uint32_t start = fStore->GetDatabaseStamp();
    uint32_t stamp = 0;
    // The reserved type is refused, without notice.
    EXPECT_EQ(fStore->AddResData("x", 1, 0, 5, nullptr, &stamp, false), kResFailed);
    EXPECT_TRUE(Notices().empty());

    ASSERT_EQ(Add(kMeth, 7, "seven", "Seven"), kResOK);
    uint32_t resourceStamp = 0;
    ASSERT_EQ(fStore->GetResStamp(kMeth, 7, resourceStamp), kResOK);
    EXPECT_EQ(resourceStamp, fStore->GetDatabaseStamp());
    EXPECT_EQ(fStore->GetResID(kMeth, VString("Seven")), 7);
    EXPECT_EQ(fStore->GetResID(kMeth, VString("Other")), 0);
    VString name;
    ASSERT_EQ(fStore->GetResName(kMeth, 7, name), kResOK);
    EXPECT_TRUE(name.EqualToUSASCIICString("Seven"));
    VTime time;
    ASSERT_TRUE(fStore->GetResModificationTime(kMeth, 7, time));
    VTime expected;
    expected.FromUTCTime(2020, 1, 2, 3, 4, 5, 0);
    EXPECT_EQ(time.GetStamp(), expected.GetStamp());

    ASSERT_EQ(fStore->SetResName(kMeth, 7, VString("Renamed")), kResOK);
    uint32_t oldStamp = 0, newStamp = 0;
    VResourceInfo info;
    ASSERT_EQ(fStore->WriteResourceDataAndGetInfo(kMeth, 7, "new", 3, &oldStamp, &newStamp, &info), kResOK);
    EXPECT_EQ(newStamp, oldStamp + 1);
    EXPECT_TRUE(info.GetName().EqualToUSASCIICString("Renamed"));
    Handle data = fStore->GetRes(kMeth, 7, nullptr);
    SetHandleSize(data, 2);
    ASSERT_EQ(fStore->WriteResource(data), kResOK);
    EXPECT_EQ(Read(fStore->GetRes(kMeth, 7, nullptr)), "ne");
    ASSERT_EQ(fStore->RemoveResource(kMeth, 7), kResOK);
    EXPECT_EQ(fStore->GetResConnect(kMeth, 7), nullptr);

    // Nothing found: no stamp, no deletion, no notice.
    const uint32_t before = fStore->GetDatabaseStamp();
    EXPECT_EQ(fStore->RemoveResource(kMeth, 7), kResNotFound);
    EXPECT_EQ(fStore->SetResName(kMeth, 7, VString("x")), kResNotFound);
    EXPECT_EQ(fStore->GetDatabaseStamp(), before);
    // Removing an empty type still records that the type was emptied.
    ASSERT_EQ(fStore->RemoveResources(kMeth), kResOK);
    EXPECT_EQ(fStore->GetDeletions().back(), (DeleteResourceSpec{0, int32_t(kMeth), before + 1}));
    EXPECT_EQ(fStore->GetDeletions().front(), (DeleteResourceSpec{kMeth, 7, before}));
    // The refused add, the add, the rename, two writes and two removals: the refused add used
    // up a stamp too, as every change takes its stamp before the engine answers.
    EXPECT_EQ(fStore->GetDatabaseStamp(), start + 7);

    EXPECT_EQ(Notices(), (std::vector<std::string>{"1:7:3", "1:7:2", "1:7:1", "1:7:1", "1:7:4", "1:0:5"}));
}

TEST_F(StoreResources, AReadOnlyStoreRefusesEveryChange) {
    ASSERT_EQ(Add(kMeth, 1, "one"), kResOK);
    fStore->Close(true);
    Notices();
    fStore = Open(true);
    ASSERT_NE(fStore, nullptr);
    uint32_t stamp = 99;
    EXPECT_EQ(fStore->SetResNameAndGetStampNoNotify(nullptr, kMeth, 1, VString("x"), &stamp), kResReadOnly);
    EXPECT_EQ(stamp, 0u);
    EXPECT_EQ(fStore->AddResData("x", 1, kMeth, 2, nullptr, &stamp, false), kResReadOnly);
    EXPECT_EQ(fStore->RemoveResource(kMeth, 1), kResReadOnly);
    EXPECT_EQ(fStore->RemoveResources(kMeth), kResReadOnly);
    EXPECT_EQ(fStore->WriteResourceData(kMeth, 1, "y", 1, &stamp), kResReadOnly);
    EXPECT_FALSE(fStore->RemoveAll());
    EXPECT_EQ(Read(fStore->GetRes(kMeth, 1, nullptr)), "one");
    EXPECT_TRUE(Notices().empty());
}

TEST_F(StoreResources, ListsTypesNumbersAndNames) {
    ASSERT_EQ(Add(kMeth, 3, "c", "Third"), kResOK);
    ASSERT_EQ(Add(kMeth, 1, "a", "First"), kResOK);
    ASSERT_EQ(Add(kMeth, 2, "b"), kResOK);
    const int32_t types = fStore->CompteTypes();  // the markers record counts too
    EXPECT_EQ(fStore->GetIndTyp(int16_t(types + 1)), MakeOsType("????"));
    ASSERT_EQ(Add(kForm, 9, "form"), kResOK);
    EXPECT_EQ(fStore->CompteTypes(), types + 1);
    std::unique_ptr<std::vector<uint32_t>> list(fStore->GetTypeList());
    ASSERT_TRUE(list);
    EXPECT_NE(std::find(list->begin(), list->end(), kForm), list->end());
    bool found = false;
    for (int16_t i = 1; i <= types + 1; ++i) found |= fStore->GetIndTyp(i) == kForm;
    EXPECT_TRUE(found);

    EXPECT_EQ(fStore->CountRes(kMeth), 3);
    std::unique_ptr<std::vector<int32_t>> numbers(fStore->GetResIDList(kMeth));
    ASSERT_TRUE(numbers);
    std::sort(numbers->begin(), numbers->end());
    EXPECT_EQ(*numbers, (std::vector<int32_t>{1, 2, 3}));
    std::vector<int32_t> appended{42};
    ASSERT_EQ(fStore->GetResIDList(kMeth, appended), kResOK);
    std::sort(appended.begin(), appended.end());
    EXPECT_EQ(appended, (std::vector<int32_t>{1, 2, 3, 42}));
    uint32_t stampOf2 = 0;
    fStore->GetResStamp(kMeth, 2, stampOf2);
    std::vector<int32_t> later;
    ASSERT_EQ(fStore->GetResIDListGreaterStamp(kMeth, stampOf2 - 1, later), kResOK);
    EXPECT_EQ(later, (std::vector<int32_t>{2}));
    std::vector<int32_t> markers;
    ASSERT_EQ(fStore->GetResIDListGreaterStamp(1, 0xFFFFFFF, markers), kResOK);
    EXPECT_TRUE(markers.empty());

    int32_t number = 0;
    std::set<std::string> byIndex;
    for (int32_t i = 1; i <= 3; ++i) {
        ASSERT_EQ(fStore->GetIndResID(kMeth, i, &number), kResOK);
        byIndex.insert(Read(fStore->GetIndRes(kMeth, i)));
    }
    EXPECT_EQ(byIndex, (std::set<std::string>{"a", "b", "c"}));
    EXPECT_EQ(fStore->GetIndResID(kMeth, 4, &number), kResNotFound);
    EXPECT_EQ(fStore->GetIndRes(kMeth, 4), nullptr);

    // Names come in the legacy character set.
    const char* build = std::getenv("ZQ_BUILD_DIR");
    VUniToMacConverter::SetLanguageSupportFolder(std::string(build == nullptr ? "." : build) +
                                                 "/Zq.app/Contents/Resources/Language Support/");
    SetDefaultScript(0);
    Handle names = fStore->GetResNameList(kMeth);
    ASSERT_EQ(GetHandleSize(names), 2 * kResNameListEntrySize);
    std::set<std::string> read;
    for (int32_t i = 0; i < 2; ++i) {
        const auto* entry = reinterpret_cast<const uint8_t*>(*names) + i * kResNameListEntrySize;
        read.insert(std::string(reinterpret_cast<const char*>(entry + 1), entry[0]));
    }
    EXPECT_EQ(read, (std::set<std::string>{"First", "Third"}));
    DisposeHandle(names);

    Handle all = fStore->GetResList();
    ASSERT_EQ(GetHandleSize(all), fStore->CountRes() * kResListEntrySize);
    int32_t forms = 0;
    for (int32_t i = 0; i < fStore->CountRes(); ++i) {
        uint32_t type = 0;
        std::memcpy(&type, *all + i * kResListEntrySize, 4);
        forms += type == kForm;
    }
    EXPECT_EQ(forms, 1);
    DisposeHandle(all);
}

TEST_F(StoreResources, FreeNumbers) {
    for (int32_t number : {1, 2, 4}) ASSERT_EQ(Add(kMeth, number, "m"), kResOK);
    int16_t error = 0;
    EXPECT_EQ(fStore->UniqueID32(kMeth, &error), 3);
    EXPECT_EQ(fStore->UniqueID32(kMeth, &error), 5);  // 3 is handed out, not yet stored
    ASSERT_EQ(Add(kMeth, 3, "m"), kResOK);
    EXPECT_EQ(fStore->UniqueID32(kMeth, &error), 6);
    EXPECT_EQ(error, 0);

    for (int32_t number : {-1, 1, 2}) ASSERT_EQ(Add(kForm, number, "f"), kResOK);
    EXPECT_EQ(fStore->UniqueID(kForm, &error), 4);  // the count plus one
    EXPECT_EQ(fStore->UniqueID(MakeOsType("NONE"), &error), 1);
    ASSERT_EQ(Add(kForm, 5, "f"), kResOK);
    EXPECT_EQ(fStore->UniqueID(kForm, &error), 3);  // the first gap

    const uint32_t kOne = MakeOsType("ONE "), kTwo = MakeOsType("TWO ");
    for (int32_t number : {1, 3}) ASSERT_EQ(Add(kOne, number, "1"), kResOK);
    ASSERT_EQ(Add(kTwo, 2, "2"), kResOK);
    EXPECT_EQ(fStore->UniqueID32_TwoTypes(kOne, kTwo, &error), 4);
    EXPECT_EQ(fStore->UniqueID32_TwoTypes(kOne, MakeOsType("NONE"), &error), 2);
}

TEST_F(StoreResources, FreesPurgeableDataInKeyOrder) {
    ASSERT_EQ(Add(kMeth, 1, ""), kResOK);
    ASSERT_EQ(Add(kMeth, 2, "22"), kResOK);
    ASSERT_EQ(Add(kMeth, 3, "333"), kResOK);
    Handle empty = fStore->GetRes(kMeth, 1, nullptr);
    Handle two = fStore->GetRes(kMeth, 2, nullptr);
    Handle three = fStore->GetRes(kMeth, 3, nullptr);
    EXPECT_TRUE(fStore->HPurgeRes(empty));
    EXPECT_TRUE(fStore->HPurgeRes(two));
    EXPECT_EQ(fStore->SetPurgeable(kMeth, 3, true), kResOK);
    EXPECT_EQ(fStore->SetPurgeable(kMeth, 9, true), kResNotFound);
    EXPECT_EQ(fStore->LibereRes(1, 0), 2);
    EXPECT_FALSE(fStore->FindRes(two));
    EXPECT_TRUE(fStore->FindRes(three));
    // Read again on demand.
    EXPECT_EQ(Read(fStore->GetRes(kMeth, 2, nullptr)), "22");
    // Detached, the handle is the caller's.
    EXPECT_TRUE(fStore->DetachRes(three));
    EXPECT_FALSE(fStore->FindRes(three));
    int32_t number = 0;
    uint32_t type = 0;
    EXPECT_FALSE(fStore->GetResInfo(three, &number, &type));
    DisposeHandle(three);
}

TEST_F(StoreResources, TheClientCacheKeepsUsersAndGroupsInMemoryOnly) {
    fStore->Close(false);
    fStore = Open(false, true);
    ASSERT_NE(fStore, nullptr);
    VTime time;
    time.FromUTCTime(2021, 5, 6, 7, 8, 9, 0);
    VResourceInfo info(VString("Users"), time);
    ASSERT_EQ(fStore->AddCachedResourceData("secret", 6, kUsers, 1, info, 40), kResOK);
    ASSERT_EQ(fStore->AddCachedResourceData("method", 6, kMeth, 1, info, 41), kResOK);
    EXPECT_EQ(Read(fStore->GetRes(kUsers, 1, nullptr)), "secret");
    uint32_t stamp = 0;
    fStore->GetResStamp(kUsers, 1, stamp);
    EXPECT_EQ(stamp, 40u);  // the server's stamp
    VBlobWithPtr blob;
    EXPECT_EQ(fStore->GetResBlob(kUsers, 1, false, blob, nullptr), kResOK);  // from memory
    EXPECT_TRUE(Notices().empty());
    EXPECT_TRUE(fStore->GetDeletions().empty());

    // Known without data: the next read goes to the table.
    Handle method = fStore->GetRes(kMeth, 1, nullptr);
    ASSERT_EQ(fStore->AddCachedResourceNoData(kMeth, 1, info, 42), kResOK);
    int16_t result = 0;
    EXPECT_EQ(fStore->GetRes(kMeth, 1, &result), nullptr);
    EXPECT_EQ(result, kResNullData);
    ASSERT_EQ(fStore->WriteCachedResource("fresh", 5, kMeth, 1, 43, time, VString("M")), kResOK);
    EXPECT_EQ(fStore->GetRes(kMeth, 1, &result), method);  // the same handle, reloaded
    EXPECT_EQ(Read(method), "fresh");
    // Removed without dispose: the holder's handle stays valid, the next read goes to the table.
    ASSERT_EQ(fStore->RemoveCachedResource(kMeth, 1, false), kResOK);
    EXPECT_EQ(Read(method), "fresh");
    EXPECT_EQ(fStore->GetRes(kMeth, 1, &result), nullptr);
    EXPECT_EQ(result, kResNotFound);
    EXPECT_EQ(fStore->RemoveCachedResource(kMeth, 1, true), kResNotFound);
    fStore->UpdateCacheStamp(43);
    fStore->WriteCacheFileMarker(0x123456789ull);
    fStore->Close(true);

    fStore = Open(false, true);
    ASSERT_NE(fStore, nullptr);
    EXPECT_EQ(fStore->GetDatabaseStamp(), 43u);
    EXPECT_EQ(fStore->ReadCacheFileMarker(), 0x123456789ull);
    EXPECT_TRUE(fStore->FindID(kUsers, 1));
    EXPECT_EQ(fStore->GetRes(kUsers, 1, &result), nullptr);
    EXPECT_EQ(result, kResNullData);
    EXPECT_EQ(fStore->RemoveCachedResources(kUsers, true), kResOK);
    EXPECT_FALSE(fStore->FindID(kUsers, 1));
}

TEST_F(StoreResources, AFailedCacheSaveEndsTheProgramWhenTheDialogSaysSo) {
    fStore->Close(false);
    fStore = Open(false, true);
    ASSERT_NE(fStore, nullptr);
    VResourceInfo info;
    ASSERT_EQ(fStore->AddCachedResourceData("a", 1, kMeth, 1, info, 5), kResOK);
    // Another context holds the record: the cache's save is refused.
    VRefPtr<CDBZqManager> engine = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
    VRefPtr<CDBZqContext> other = VRefPtr<CDBZqContext>::Adopt(engine->NewContext(nullptr, nullptr, true));
    VRefPtr<CDBZqBaseContext> otherBase =
        VRefPtr<CDBZqBaseContext>::Adopt(other->RetainBaseContext(fStore->GetBase()));
    VRefPtr<CDBZqRecord> held = VRefPtr<CDBZqRecord>::Adopt(
        fStore->GetTable()->LoadRecord(fStore->_GetRecordID(kMeth, 1), DBZQ_LOCK_FOR_WRITING, otherBase.Get()));
    ASSERT_TRUE(held);
    EXPECT_EQ(fStore->AddCachedResourceData("b", 1, kMeth, 1, info, 6), kResFailed);  // no dialog
    SetResSaveErrorDialog([](VError) { return true; });
    EXPECT_EQ(fStore->SetCachedResourceName(kMeth, 1, VString("x"), 7), kResFailed);
    SetResSaveErrorDialog([](VError) { return false; });
    EXPECT_EXIT(fStore->AddCachedResourceData("c", 1, kMeth, 1, info, 8), ::testing::ExitedWithCode(1),
                "ERROR The local cache");
    SetResSaveErrorDialog(nullptr);
    held = nullptr;
    EXPECT_EQ(fStore->AddCachedResourceData("d", 1, kMeth, 1, info, 9), kResOK);
}

TEST(ResourceCollections, GrowShrinkAndTakeValues) {
    VCollection_sLONG numbers(nullptr);
    numbers.SetCollectionSize(2);
    VLong value;
    value.FromLong(9);
    ASSERT_EQ(numbers.SetNthElement(2, 1, value), VE_OK);
    EXPECT_NE(numbers.SetNthElement(3, 1, value), VE_OK);
    ASSERT_EQ(numbers.SetCollectionSize(3, true), VE_OK);
    EXPECT_EQ(numbers.GetValues(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(numbers.AddOneElement(1, value), VE_MEMORY_FULL);
    EXPECT_EQ(numbers.GetNumberOfColumns(), 1);

    std::vector<uint32_t> types;
    SimpleLongCollection collection(&types, nullptr);
    ASSERT_EQ(collection.AddOneElement(1, value), VE_OK);
    EXPECT_EQ(types, (std::vector<uint32_t>{9}));
    ASSERT_EQ(collection.SetCollectionSize(3, true), VE_OK);  // the clear flag is ignored
    EXPECT_EQ(types, (std::vector<uint32_t>{9, 0, 0}));
    const VValueSingle* element = &value;
    bool dispose = true;
    EXPECT_EQ(collection.GetNthElement(1, 1, element, dispose), VE_OK);
    EXPECT_EQ(element, nullptr);
    EXPECT_FALSE(dispose);
}

// Two tasks add and read while a third lists and removes, all through the manager and the store:
// no deadlock between the store's lock and the engine's, and the notices arrive in order.
TEST_F(StoreResources, WritersReadersAndAListerShareTheStore) {
    CPseudoResManager manager;
    fStore->Close(true);
    fStore = Open(false, false, &manager);
    ASSERT_NE(fStore, nullptr);
    std::atomic<bool> failed{false};
    auto writer = [&](int32_t base) {
        fHost.SetCurrent(1);
        for (int32_t i = 0; i < 40; ++i) {
            const std::string bytes = std::to_string(base + i);
            if (fStore->AddResData(bytes.data(), int32_t(bytes.size()), kMeth, base + i, nullptr, nullptr, false) !=
                kResOK)
                failed = true;
            int16_t result = 0;
            if (manager.GetRes(kMeth, base + i, &result) == nullptr && result != kResNotFound) failed = true;
        }
    };
    auto lister = [&] {
        for (int32_t i = 0; i < 40; ++i) {
            std::unique_ptr<std::vector<int32_t>> numbers(manager.GetResIDList(kMeth));
            if (!numbers) failed = true;
            fStore->RemoveResource(kMeth, 1000 + i);
            fStore->CompteTypes();
        }
    };
    std::thread a(writer, 1000), b(writer, 2000), c(lister);
    a.join();
    b.join();
    c.join();
    EXPECT_FALSE(failed);
    const std::vector<std::string> notices = Notices();
    // Each writer's additions arrive in the order it made them.
    for (int32_t base : {1000, 2000}) {
        int32_t last = base - 1;
        for (const std::string& notice : notices) {
            const int32_t number = std::stoi(notice.substr(2));
            if (notice.back() == '3' && number / 1000 * 1000 == base) {
                EXPECT_GT(number, last);
                last = number;
            }
        }
        EXPECT_EQ(last, base + 39);
    }
}

}  // namespace
