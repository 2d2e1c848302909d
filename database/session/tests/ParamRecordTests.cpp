// The parameter record: its bytes, its check and repair from the previous version, and its
// editing under the database-settings design lock; and the design locks themselves.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "FileTestSupport.h"
#include "ParamRecord.h"
#include "SessionTestSupport.h"
#include "VZqDatabase.h"
#include "VZqUserLockManager.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/XMacSystem.h"

using namespace nuxo;

namespace {

using Bytes = std::vector<uint8_t>;

// Pseudo-resources in memory, with the writes it received.
class MemoryContainer : public CPseudoResContainer {
public:
    MemoryContainer() : CPseudoResContainer(nullptr, false, nullptr) {}

    int16_t AddResData(const void* data, int32_t size, uint32_t type, int32_t number, const VResourceInfo*,
                       uint32_t*, bool) override {
        const auto* b = static_cast<const uint8_t*>(data);
        fResources[{type, number}] = Bytes(b, b + size);
        fWrites.push_back(number);
        return kResOK;
    }
    int16_t GetResBlob(uint32_t type, int32_t number, bool, VBlob& outBlob, bool*) override {
        ++fReads;
        auto found = fResources.find({type, number});
        if (found == fResources.end()) return kResNotFound;
        return outBlob.FromData(found->second.data(), found->second.size()) == VE_OK ? kResOK : kResMemFull;
    }
    void Put(int32_t number, const Bytes& bytes) { fResources[{kZqParamResourceType, number}] = bytes; }
    bool Has(int32_t number) const { return fResources.count({kZqParamResourceType, number}) != 0; }
    const Bytes& Get(int32_t number) { return fResources[{kZqParamResourceType, number}]; }

    std::map<std::pair<uint32_t, int32_t>, Bytes> fResources;
    std::vector<int32_t> fWrites;
    int32_t fReads = 0;
};

class ContainerDatabase : public VZqDatabase {
public:
    CPseudoResContainer* GetMainResContainer() const override { return fContainer; }
    CPseudoResContainer* fContainer = nullptr;
};

// Records every alert and answers questions as told.
class RecordingAlerts : public IUserAlertProvider {
public:
    bool RunAlert(VUserAlert* inAlert, int32_t& outResponse) override {
        Record(inAlert);
        outResponse = fAnswerYes ? eAlertYes : eAlertNo;
        return true;
    }
    bool PostAlert(VUserAlert* inAlert) override {
        Record(inAlert);
        inAlert->Answered(inAlert->GetDefaultResponse());
        return true;
    }
    void CancelAlert(VUserAlert*) override {}
    void Record(const VUserAlert* inAlert) {
        std::string text = nuxo::test::U8(inAlert->GetHeader());
        if (!inAlert->GetBody().IsEmpty()) text += " / " + nuxo::test::U8(inAlert->GetBody());
        fTexts.push_back(text);
    }
    std::vector<std::string> fTexts;
    bool fAnswerYes = false;
};

Bytes Record(int32_t size, uint16_t magic = kZqParamMagic, uint8_t fill = 0) {
    Bytes bytes(size_t(size), fill);
    if (size >= 2) {
        bytes[0] = uint8_t(magic & 0xFF);
        bytes[1] = uint8_t(magic >> 8);
    }
    return bytes;
}

Bytes BytesOf(Handle h) {
    if (h == nullptr) return {};
    return Bytes(reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + GetHandleSize(h));
}

Handle HandleOf(const Bytes& bytes) {
    Handle h = nouvhandle(int32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

class ParamRecordTest : public session_test::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        fPrevious = XMacSystem::SetAlertProvider(&fAlerts);
        fDatabase = VRefPtr<ContainerDatabase>::Adopt(new ContainerDatabase);
        fDatabase->fContainer = &fContainer;
        fDatabase->SetWritable(true);
    }
    void TearDown() override {
        fDatabase = nullptr;
        XMacSystem::SetAlertProvider(fPrevious);
        SessionTest::TearDown();
    }

    MemoryContainer fContainer;
    RecordingAlerts fAlerts;
    IUserAlertProvider* fPrevious = nullptr;
    VRefPtr<ContainerDatabase> fDatabase;
};

const char kNoCopy[] = "PRZq resource damaged and no previous version available!";
const char kBothDamaged[] = "Both PRZq resource and its previous version are damaged!";
const char kQuestion[] = "PRZq resource damaged! / Do you want to use its previous version?";
const char kInMemory[] = "PRZq resource has been damaged in memory! Please quit as soon as possible.";

TEST(ParamRecordBytes, SoundnessOffsetsAndNewRecords) {
    const struct {
        Bytes bytes;
        bool sound;
    } cases[] = {
        {Record(94), true}, {Record(300), true}, {Record(93), false}, {Record(94, 4445), false}, {Record(0), false},
    };
    for (const auto& c : cases) {
        Handle h = HandleOf(c.bytes);
        EXPECT_EQ(IsParamRecordSound(h), c.sound) << c.bytes.size();
        effhandle(&h);
    }
    EXPECT_FALSE(IsParamRecordSound(Handle(nullptr)));
    // Little-endian at the offsets; past the end reads 0 and writes nothing.
    Handle h = HandleOf(Record(100));
    ASSERT_TRUE(WriteParam32(h, kZqParamOffsetStructureVersion, 0x01020304));
    EXPECT_EQ(uint8_t((*h)[4]), 0x04);
    EXPECT_EQ(uint8_t((*h)[7]), 0x01);
    EXPECT_EQ(ReadParam32(h, kZqParamOffsetStructureVersion), 0x01020304u);
    EXPECT_EQ(ReadParam16(h, 0), kZqParamMagic);
    EXPECT_EQ(ReadParam32(h, 97), 0u);
    EXPECT_FALSE(WriteParam32(h, 97, 7));
    EXPECT_EQ(ReadParam32(h, ParamTableOffset(1, kZqParamEntryFormListResource)), 0u);
    EXPECT_EQ(ParamTableOffset(2, kZqParamEntryTriggerMethod), 94 + 24 + 16);
    EXPECT_EQ(ReadParam32(nullptr, 0), 0u);
    effhandle(&h);
    // A record made from nothing.
    Handle component = NewParamRecord(true);
    Bytes expected = Record(94);
    expected[4] = 26;
    expected[8] = 26;
    expected[87] = 2;
    EXPECT_EQ(BytesOf(component), expected);
    effhandle(&component);
    Handle dialogs = NewParamRecord(false);
    EXPECT_EQ(BytesOf(dialogs), Record(94));
    effhandle(&dialogs);
}

TEST_F(ParamRecordTest, DamagedRecordsAndTheirPreviousVersion) {
    const Bytes damaged = Record(93);  // the magic is right, the record too short
    const struct {
        const char* name;
        bool hasCopy;
        Bytes copy;
        bool answerYes;
        bool result;
        std::vector<std::string> alerts;
        Bytes after;
    } cases[] = {
        {"no copy", false, {}, true, false, {kNoCopy}, damaged},
        {"both damaged", true, Record(120, 1), true, false, {kBothDamaged}, damaged},
        {"copy refused", true, Record(120, kZqParamMagic, 7), false, false, {kQuestion}, damaged},
        {"copy taken", true, Record(120, kZqParamMagic, 7), true, true, {kQuestion}, Record(120, kZqParamMagic, 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fContainer.fResources.clear();
        fAlerts.fTexts.clear();
        fAlerts.fAnswerYes = c.answerYes;
        fContainer.Put(0, damaged);
        if (c.hasCopy) fContainer.Put(1, c.copy);
        fDatabase->ReloadParam();
        EXPECT_EQ(BytesOf(fDatabase->GetParam()), c.after);
        EXPECT_EQ(fAlerts.fTexts, c.alerts);
        EXPECT_EQ(fDatabase->_CheckPRZq(fDatabase->GetParam()), c.result || IsParamRecordSound(fDatabase->GetParam()));
        // A repaired record is stored again.
        EXPECT_EQ(fContainer.Get(0), c.after);
    }
}

TEST_F(ParamRecordTest, ASavedEditKeepsThePreviousVersion) {
    fContainer.Put(0, Record(94 + 24));
    {
        StParamEdit edit(fDatabase.Get(), 0, nullptr);
        ASSERT_TRUE(edit.IsLocked());
        ASSERT_EQ(BytesOf(edit.GetRecord()), Record(94 + 24));
        EXPECT_TRUE(edit.GetLock()->IsAcquired(VString("database_settings"), 0));
        WriteParam32(edit.GetRecord(), ParamTableOffset(1, kZqParamEntryTriggerMethod), 42);
    }
    EXPECT_EQ(fContainer.fWrites, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(fContainer.Get(0), fContainer.Get(1));
    EXPECT_EQ(fContainer.Get(0), BytesOf(fDatabase->GetParam()));
    EXPECT_EQ(fContainer.Get(0)[94 + 16], 42);
    EXPECT_FALSE(fDatabase->GetUserLockManager()->IsLocked(VString("database_settings"), 0));
    // With the pair of calls, the lock comes back and the caller's pointer is cleared.
    Handle record = nullptr;
    VZqUserLock* lock = fDatabase->BeginEditParam(0, &record, nullptr);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(record, fDatabase->GetParam());
    fDatabase->EndEditParam(&lock, false);
    EXPECT_EQ(lock, nullptr);
    EXPECT_EQ(fContainer.fWrites.size(), 2u);
}

TEST_F(ParamRecordTest, FlushWithoutSavingWritesNothingAndGivesTheLockBack) {
    fContainer.Put(0, Record(94));
    {
        StParamEdit edit(fDatabase.Get(), 0, nullptr);
        ASSERT_TRUE(edit.IsLocked());
        edit.Flush(false);
        EXPECT_FALSE(edit.IsLocked());
        EXPECT_FALSE(fDatabase->GetUserLockManager()->IsLocked(VString("database_settings"), 0));
        // Another editor may come in at once.
        StParamEdit other(fDatabase.Get(), 0, nullptr);
        EXPECT_TRUE(other.IsLocked());
        other.Flush(false);
    }
    EXPECT_TRUE(fContainer.fWrites.empty());
}

TEST_F(ParamRecordTest, ALockHeldElsewhereGivesNoRecord) {
    fContainer.Put(0, Record(94));
    VZqUserLock* held = fDatabase->GetUserLockManager()->AcquireDatabaseSettings(0, nullptr, nullptr);
    ASSERT_NE(held, nullptr);
    {
        StParamEdit edit(fDatabase.Get(), kZqLockShowDialog, nullptr);
        EXPECT_FALSE(edit.IsLocked());
        EXPECT_EQ(edit.GetRecord(), nullptr);
    }
    EXPECT_TRUE(fContainer.fWrites.empty());
    // The holder itself may go on editing with its lock.
    {
        StParamEdit edit(fDatabase.Get(), 0, held);
        EXPECT_TRUE(edit.IsLocked());
        edit.Flush(false);
    }
    // Asked to retry, an editor waits until the holder lets go.
    std::atomic<bool> locked{false};
    std::thread waiter([&] {
        StParamEdit edit(fDatabase.Get(), kZqLockRetry, nullptr);
        locked = edit.IsLocked();
        edit.Flush(false);
    });
    held->Release();
    waiter.join();
    EXPECT_TRUE(locked);
}

TEST_F(ParamRecordTest, ADamagedRecordInMemoryIsNotWritten) {
    fContainer.Put(0, Record(94));
    fContainer.Put(1, Record(94, kZqParamMagic, 0));
    const auto stored = fContainer.fResources;
    for (const Bytes& bad : {Record(94, 1), Record(93)}) {
        fAlerts.fTexts.clear();
        fDatabase->SetParam(HandleOf(bad));
        fDatabase->_WriteParam();
        EXPECT_EQ(fAlerts.fTexts, std::vector<std::string>{kInMemory});
        EXPECT_EQ(fContainer.fResources, stored);
    }
    EXPECT_TRUE(fContainer.fWrites.empty());
}

TEST_F(ParamRecordTest, NoResourcesOrNotWritable) {
    // Read-only: the record in memory is handed out without reading the stored one.
    fContainer.Put(0, Record(200));
    fDatabase->SetParam(HandleOf(Record(94)));
    fDatabase->SetWritable(false);
    Handle record = nullptr;
    VZqUserLock* lock = fDatabase->BeginEditParam(0, &record, nullptr);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(GetHandleSize(record), 94);
    EXPECT_EQ(fContainer.fReads, 0);
    fDatabase->EndEditParam(&lock, false);
    // Without a resource manager nothing is read or written, and no alert is shown.
    fDatabase->fContainer = nullptr;
    fDatabase->SetWritable(true);
    fDatabase->SetParam(HandleOf(Record(10, 1)));
    {
        StParamEdit edit(fDatabase.Get(), 0, nullptr);
        EXPECT_TRUE(edit.IsLocked());
    }
    EXPECT_EQ(GetHandleSize(fDatabase->GetParam()), 10);
    EXPECT_TRUE(fAlerts.fTexts.empty());
    EXPECT_TRUE(fContainer.fWrites.empty());
}

TEST(ZqUserLocks, AllOrNothingAndReuse) {
    VRefPtr<VZqUserLockManager> manager = VRefPtr<VZqUserLockManager>::Adopt(VZqUserLockManager::Create(nullptr));
    VZqUserLock* method = manager->AcquireMultipleObjects(nullptr, nullptr, nullptr, 0, nullptr,
                                                          {{VString("method"), 3}});
    ASSERT_NE(method, nullptr);
    // One object held: the whole request is refused and takes nothing.
    EXPECT_EQ(manager->AcquireMultipleObjects(nullptr, nullptr, nullptr, 0, nullptr,
                                              {{VString("method"), 4}, {VString("method"), 3}}),
              nullptr);
    EXPECT_FALSE(manager->IsLocked(VString("method"), 4));
    // A lock that already holds the objects is handed back with one more reference.
    VZqUserLock* again =
        manager->AcquireMultipleObjects(nullptr, nullptr, nullptr, 0, nullptr, {{VString("method"), 3}}, method);
    EXPECT_EQ(again, method);
    again->Release();
    EXPECT_TRUE(manager->IsLocked(VString("method"), 3));
    // Kinds and numbers tell objects apart.
    VZqUserLock* list = manager->AcquireFormList(3, 0, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsAcquired(VString("form_list"), 3));
    EXPECT_FALSE(list->IsAcquired(VString("method"), 3));
    method->Release();
    list->Release();
    EXPECT_FALSE(manager->IsLocked(VString("method"), 3));
    EXPECT_FALSE(manager->IsLocked(VString("form_list"), 3));
}

}  // namespace
