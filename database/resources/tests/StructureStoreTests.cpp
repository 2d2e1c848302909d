// The structure database store's bookkeeping: the database stamp across clean and unclean
// closes, deletions, markers, duplicates and the opening through the manager.
#include <gtest/gtest.h>

#include <cstring>

#include "CPseudoResManager.h"
#include "StoreTestSupport.h"
#include "VDBSettingsDelegate.h"

using namespace nuxo;
using namespace store_test;

namespace {

constexpr uint32_t kMeth = MakeOsType("CCZq");
constexpr uint32_t kForm = MakeOsType("FOZq");

using StructureStore = StoreTest;

TEST_F(StructureStore, TheSavedStampLivesOnlyBetweenACleanCloseAndTheNextWritableOpen) {
    CPseudoResDBZq* store = Open();
    ASSERT_NE(store, nullptr);
    const std::string bytes = "data";
    PutRecord(store, kMeth, 1, &bytes, true, 5);
    const int32_t seven = 7;
    SetSavedStamp(store, &seven);
    store->Close(false);

    store = Open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetDatabaseStamp(), 7u);
    EXPECT_FALSE(HasSavedStamp(store));
    // A deletion registered now is written at the clean close, with the stamp.
    PutRecord(store, kForm, 3, &bytes, true, 2);
    ASSERT_EQ(store->RemoveResource(kForm, 3), kResOK);
    store->Close(true);

    store = Open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetDatabaseStamp(), 8u);
    ASSERT_EQ(store->GetDeletions().size(), 1u);
    EXPECT_EQ(store->GetDeletions()[0], (DeleteResourceSpec{kForm, 3, 8}));
    EXPECT_EQ(store->GetDeletionBaseStamp(), 7u);
    // The deletions record is read and removed at a writable open.
    EXPECT_FALSE(store->FindID(0, 0));
    const int32_t twenty = 20;
    SetSavedStamp(store, &twenty);
    store->Close(false);  // not saved: the key is what the file holds

    store = Open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetDatabaseStamp(), 20u);
    store->Close(false);

    // Reopened without a clean close: the highest record stamp, and the deletions are lost.
    store = Open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetDatabaseStamp(), 5u);
    EXPECT_TRUE(store->GetDeletions().empty());
    EXPECT_EQ(store->GetDeletionBaseStamp(), 5u);
    store->Close(false);

    // A read-only open only reads the key.
    store = Open();
    SetSavedStamp(store, &seven);
    store->Close(false);
    store = Open(true);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetDatabaseStamp(), 7u);
    EXPECT_TRUE(HasSavedStamp(store));
    store->Close(true);
}

TEST_F(StructureStore, KeepsTheLast20OpeningsAndTheLast2000Deletions) {
    std::vector<uint64_t> previous;
    for (int i = 0; i < 21; ++i) {
        CPseudoResDBZq* store = Open();
        ASSERT_NE(store, nullptr);
        std::vector<uint64_t> markers = store->GetMarkers();
        ASSERT_EQ(markers.size(), std::min<size_t>(i + 1, 20));
        // Each opening appends its time; the oldest goes once 20 are held.
        if (i > 0 && i < 20) {
            EXPECT_TRUE(std::equal(previous.begin(), previous.end(), markers.begin()));
        }
        if (i == 20) {
            EXPECT_TRUE(std::equal(previous.begin() + 1, previous.end(), markers.begin()));
        }
        previous = markers;
        store->Close(true);
    }
    CPseudoResDBZq* store = Open(true);
    EXPECT_EQ(store->GetMarkers(), previous);  // read-only: read, not updated
    store->Close(true);

    store = Open();
    const uint32_t first = store->GetDatabaseStamp() + 1;
    for (int32_t i = 0; i < 2001; ++i) ASSERT_EQ(store->RemoveResources(MakeOsType("TYPE") + uint32_t(i)), kResOK);
    std::deque<DeleteResourceSpec> deletions = store->GetDeletions();
    ASSERT_EQ(deletions.size(), 2000u);
    EXPECT_EQ(deletions.front(), (DeleteResourceSpec{0, int32_t(MakeOsType("TYPE") + 1), first + 1}));
    EXPECT_EQ(store->GetDeletionBaseStamp(), first);  // the stamp of the entry dropped
    store->Close(true);
    store = Open();
    EXPECT_EQ(store->GetDeletions(), deletions);
    EXPECT_EQ(store->GetDeletionBaseStamp(), first);
    store->Close(false);
}

TEST_F(StructureStore, ReadsBookkeepingBlobsInEitherByteOrderAndIgnoresBadSizes) {
    uint32_t entries[] = {kMeth, 4, 9, 0, kForm, 10};
    std::deque<DeleteResourceSpec> read;
    uint32_t dropped = 0;
    ASSERT_TRUE(ReadResourceDeletions(entries, sizeof entries, true, read, dropped));
    EXPECT_EQ(read, (std::deque<DeleteResourceSpec>{{kMeth, 4, 9}, {0, int32_t(kForm), 10}}));
    for (uint32_t& value : entries) value = __builtin_bswap32(value);
    read.clear();
    ASSERT_TRUE(ReadResourceDeletions(entries, sizeof entries, false, read, dropped));
    EXPECT_EQ(read.back(), (DeleteResourceSpec{0, int32_t(kForm), 10}));
    read.clear();
    EXPECT_FALSE(ReadResourceDeletions(entries, 13, true, read, dropped));
    EXPECT_TRUE(read.empty());
    // More entries than the list holds: the newest are kept, and the base stamp covers the rest.
    std::vector<uint32_t> many;
    for (uint32_t i = 1; i <= 2003; ++i) many.insert(many.end(), {kMeth, i, i});
    ASSERT_TRUE(ReadResourceDeletions(many.data(), many.size() * 4, true, read, dropped));
    EXPECT_EQ(read.size(), 2000u);
    EXPECT_EQ(read.front().fStamp, 4u);
    EXPECT_EQ(dropped, 3u);

    uint64_t markers[] = {1, 2, 3};
    std::vector<uint64_t> readMarkers;
    ASSERT_TRUE(ReadResourceMarkers(markers, sizeof markers, true, readMarkers));
    EXPECT_EQ(readMarkers, (std::vector<uint64_t>{1, 2, 3}));
    for (uint64_t& value : markers) value = __builtin_bswap64(value);
    ASSERT_TRUE(ReadResourceMarkers(markers, sizeof markers, false, readMarkers));
    EXPECT_EQ(readMarkers, (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_FALSE(ReadResourceMarkers(markers, 7, true, readMarkers));
    EXPECT_TRUE(readMarkers.empty());

    // A big-endian deletions record in the file is read swapped.
    CPseudoResDBZq* store = Open();
    const int32_t three = 3;
    SetSavedStamp(store, &three);
    uint32_t big[] = {__builtin_bswap32(kMeth), __builtin_bswap32(6), __builtin_bswap32(2)};
    const std::string blob(reinterpret_cast<const char*>(big), sizeof big);
    PutRecord(store, 0, 0, &blob, false, 1);
    store->Close(false);
    store = Open();
    EXPECT_EQ(store->GetDeletions(), (std::deque<DeleteResourceSpec>{{kMeth, 6, 2}}));
    EXPECT_EQ(store->GetDeletionBaseStamp(), 1u);
    store->Close(false);
}

TEST_F(StructureStore, DuplicatesKeepTheNewestRecord) {
    for (bool renumber : {true, false}) {
        CPseudoResDBZq* store = Open();
        ASSERT_NE(store, nullptr);
        store->RemoveAll();
        const std::string older = "older", newer = "newer", other = "other";
        PutRecord(store, kMeth, 1, &older, true, 5);
        PutRecord(store, kMeth, 1, &newer, true, 9);
        PutRecord(store, kMeth, 2, &other, true, 1);
        std::vector<std::pair<uint32_t, int32_t>> duplicates;
        store->CheckDuplicateResources(renumber ? std::set<uint32_t>{kMeth} : std::set<uint32_t>{kForm}, duplicates);
        EXPECT_EQ(duplicates, (std::vector<std::pair<uint32_t, int32_t>>{{kMeth, 1}}));
        EXPECT_EQ(Read(store->GetRes(kMeth, 1, nullptr)), "newer");
        EXPECT_EQ(Read(store->GetRes(kMeth, 3, nullptr)), renumber ? "older" : "<null>");
        EXPECT_EQ(store->CountRes(kMeth), renumber ? 3 : 2);
        store->Close(false);
    }
}

TEST_F(StructureStore, OpensThroughTheManagerAndKeepsTheSettings) {
    CreateFile();
    CPseudoResManager manager;
    CPseudoResDBZq* store = manager.OpenDBZq(fFile, nullptr, false);
    ASSERT_NE(store, nullptr);
    manager.SetDBResFalse(store);
    EXPECT_EQ(store->OpenCustFile(MakeOsType("BAS5"), 0), nullptr);
    manager.SetCurFile(store);
    EXPECT_EQ(manager.GetCurFile(), store);
    // The settings of a binary database are one resource of its structure.
    VValueBag settings, read;
    settings.SetAttribute(StPackedDictionaryKey("cache"), VString("400"));
    ASSERT_TRUE(VDBSettingsDelegate::ReadPreferences(store, read));
    EXPECT_TRUE(read.IsEmpty());
    ASSERT_TRUE(VDBSettingsDelegate::WritePreferences(store, settings));
    ASSERT_TRUE(VDBSettingsDelegate::ReadPreferences(store, read));
    VString cache;
    EXPECT_TRUE(read.GetAttribute(StPackedDictionaryKey("cache"), cache) && cache.EqualToUSASCIICString("400"));
    int16_t result = 0;
    EXPECT_NE(manager.GetRes(MakeOsType("DBSt"), 0, &result), nullptr);
    store->Close(true);
    EXPECT_EQ(manager.GetCurFile(), nullptr);
    EXPECT_EQ(manager.GetDBResFile(), nullptr);

    // A file that is no structure does not open.
    VFile missing(fFolder->File("missing.ZqS"));
    EXPECT_EQ(manager.OpenDBZq(&missing, nullptr, false), nullptr);
}

}  // namespace
