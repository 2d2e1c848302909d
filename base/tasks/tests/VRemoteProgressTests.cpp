// Remote progress: the export flags and bag forms of the working side, and the mirroring of the
// remote sessions on the watching side, through bags as they would travel between processes.
#include <gtest/gtest.h>

#include "StringTestSupport.h"
#include "nuxo/VProgressIndicator.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VRemoteProgressSessionInfo.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;
using nuxo::test::ToUTF8;

namespace {

int32_t LongAttribute(const VValueBag& inBag, const char* inName) {
    VLong value;
    EXPECT_TRUE(inBag.GetAttribute(inName, value)) << inName;
    return value.GetLong();
}

VIndex ElementCount(const VValueBag& inBag, const char* inName) {
    VBagArray* elements = inBag.GetElements(inName);
    return elements != nullptr ? elements->GetCount() : 0;
}

// The working side of one connection: exports deltas against what it sent last.
class Sender {
public:
    explicit Sender(VProgressIndicator* inIndicator) : fIndicator(inIndicator) {}

    // The bag of the next export, or null when there is nothing new.
    VRefPtr<VValueBag> Next() {
        VRemoteProgressSessionInfo info;
        if (!fIndicator->GetProgressInfo(info, fHasPrevious ? &fPrevious : nullptr)) return nullptr;
        VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
        VString kind;
        info.SaveToBag(*bag, kind, fHasPrevious ? &fPrevious : nullptr);
        EXPECT_EQ(ToUTF8(kind), "DistantSessionInfo");
        fPrevious = info;
        fHasPrevious = true;
        return bag;
    }

private:
    VProgressIndicator* fIndicator;
    VRemoteProgressSessionInfo fPrevious;
    bool fHasPrevious = false;
};

void Apply(VProgressIndicator& ioWatcher, const VValueBag& inBag) {
    VRemoteProgressSessionInfo info;
    info.LoadFromBag(inBag);
    ioWatcher.UpdateFromRemoteInfo(info);
}

class RemoteProgressTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(VProgressManager::Init()); }
    void TearDown() override { VProgressManager::Deinit(); }
};

}  // namespace

TEST_F(RemoteProgressTest, ExportFlags) {
    VRefPtr<VProgressIndicator> worker = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    worker->BeginSession(10, VString("Copying"));
    Sender sender(worker.Get());

    VRefPtr<VValueBag> bag = sender.Next();
    ASSERT_TRUE(bag);
    EXPECT_EQ(LongAttribute(*bag, "fFlags"), 0xBF) << "the first export sends everything";
    EXPECT_EQ(ElementCount(*bag, "fSessionStack"), 1);
    EXPECT_EQ(ElementCount(*bag, "fCurrent"), 0);
    EXPECT_FALSE(sender.Next()) << "nothing changed since";

    struct Case {
        const char* name;
        bool abort, canInterrupt;
        int32_t flags;
    };
    static const Case kCases[] = {
        {"value only", false, true, 0x4F},
        {"abort", true, true, 0x5F},
        {"interruptibility", true, false, 0x6F},
        {"both", false, true, 0x7F},
    };
    for (const Case& c : kCases) {
        worker->SetUserAbort(c.abort);
        worker->SetCanInterrupt(c.canInterrupt, false);
        worker->Increment();
        bag = sender.Next();
        ASSERT_TRUE(bag) << c.name;
        EXPECT_EQ(LongAttribute(*bag, "fFlags"), c.flags) << c.name;
        ASSERT_EQ(ElementCount(*bag, "fCurrent"), 1) << c.name;
        const VValueBag* current = bag->GetElements("fCurrent")->GetNth(1);
        EXPECT_EQ(LongAttribute(*current, "fUpdateFlags"), 0x02) << c.name << ": a delta of the value";
        EXPECT_EQ(ElementCount(*bag, "fSessionStack"), 0) << c.name;
    }

    worker->BeginSession(3, VString("Nested"));
    bag = sender.Next();
    ASSERT_TRUE(bag);
    EXPECT_EQ(LongAttribute(*bag, "fFlags") & 0xC0, 0x80) << "a new session count sends the whole stack";
    EXPECT_EQ(ElementCount(*bag, "fSessionStack"), 2);
    worker->EndSession();
    worker->EndSession();
}

TEST_F(RemoteProgressTest, MirroringFollowsTheRemoteSessions) {
    VRefPtr<VProgressIndicator> worker = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    VRefPtr<VProgressIndicator> watcher = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    Sender sender(worker.Get());

    worker->BeginSession(4, VString("Copying {curValue} of {maxValue}"));
    worker->Progress(2);
    Apply(*watcher, *sender.Next());
    EXPECT_TRUE(watcher->IsMirroring());
    EXPECT_EQ(watcher->GetSessionCount(), 1);
    EXPECT_EQ(watcher->GetSessionVersion(), worker->GetSessionVersion());
    VProgressSessionInfo summary;
    ASSERT_TRUE(watcher->GetProgressInfo(summary)) << "live records while mirroring";
    EXPECT_EQ(summary.fSessionCount, 1);
    EXPECT_EQ(summary.fOuterInfo.GetValue(), 2);

    worker->Progress(3);  // a delta
    Apply(*watcher, *sender.Next());
    VString message;
    watcher->GetMessage(message);
    EXPECT_EQ(ToUTF8(message), "Copying 3 of 4");

    worker->BeginSession(2, VString("File"));
    worker->Increment();
    Apply(*watcher, *sender.Next());
    EXPECT_EQ(watcher->GetSessionCount(), 2);
    EXPECT_FLOAT_EQ(watcher->ComputePercentDone(), 0.875f);  // 3/4 + 1/(4 x 2)

    worker->EndSession();  // back to one remote session, same operation
    worker->Progress(4);
    Apply(*watcher, *sender.Next());
    EXPECT_EQ(watcher->GetSessionCount(), 1) << "an ended remote session ends here too";
    EXPECT_EQ(watcher->GetCurrentValue(), 4);
    EXPECT_EQ(watcher->GetMaxValue(), 4);

    worker->EndSession();
    Apply(*watcher, *sender.Next());
    EXPECT_FALSE(watcher->IsMirroring());
    EXPECT_EQ(watcher->GetSessionCount(), 0);

    // The next operation on the remote side is mirrored afresh.
    worker->BeginSession(9, VString("Again"));
    Apply(*watcher, *sender.Next());
    EXPECT_TRUE(watcher->IsMirroring());
    EXPECT_EQ(watcher->GetMaxValue(), 9);
    worker->EndSession();
}

TEST_F(RemoteProgressTest, LocalSessionsBelowTheMirroredOnesStay) {
    VRefPtr<VProgressIndicator> worker = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    VRefPtr<VProgressIndicator> watcher = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    Sender sender(worker.Get());
    watcher->BeginSession(5, VString("Local"));
    watcher->Progress(1);

    worker->BeginSession(10, VString("Remote"));
    Apply(*watcher, *sender.Next());
    EXPECT_EQ(watcher->GetSessionCount(), 2);
    EXPECT_EQ(watcher->GetMaxValue(), 10);

    worker->EndSession();
    Apply(*watcher, *sender.Next());
    EXPECT_FALSE(watcher->IsMirroring());
    EXPECT_EQ(watcher->GetSessionCount(), 1);
    EXPECT_EQ(watcher->GetMaxValue(), 5);
    EXPECT_EQ(watcher->GetCurrentValue(), 1);

    // The owner ending its session while mirroring ends the mirrored ones first.
    worker->BeginSession(10, VString("Remote"));
    Apply(*watcher, *sender.Next());
    EXPECT_EQ(watcher->GetSessionCount(), 2);
    watcher->EndSession();
    EXPECT_EQ(watcher->GetSessionCount(), 0);
    EXPECT_FALSE(watcher->IsMirroring());
    worker->EndSession();
}

TEST_F(RemoteProgressTest, EndingWhileMirroringOnlyNeverGoesBelowZero) {
    VRefPtr<VProgressIndicator> worker = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    VRefPtr<VProgressIndicator> watcher = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    Sender sender(worker.Get());
    worker->BeginSession(10, VString("Remote"));
    Apply(*watcher, *sender.Next());
    const int32_t version = watcher->GetSessionVersion();
    watcher->EndSession();
    EXPECT_EQ(watcher->GetSessionCount(), 0);
    EXPECT_EQ(watcher->GetSessionVersion(), version + 1);
    watcher->BeginSession(1, VString("Local"));
    EXPECT_EQ(watcher->GetSessionCount(), 1);
    watcher->EndSession();
    worker->EndSession();
}

TEST_F(RemoteProgressTest, StopRequestsTravelOneWay) {
    VRefPtr<VProgressIndicator> worker = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    VRefPtr<VProgressIndicator> watcher = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    Sender sender(worker.Get());
    worker->BeginSession(10, VString("Remote"));
    Apply(*watcher, *sender.Next());
    EXPECT_FALSE(watcher->IsUserAborted());

    worker->SetUserAbort(true);
    worker->Increment();
    Apply(*watcher, *sender.Next());
    EXPECT_TRUE(watcher->IsUserAborted()) << "a stop on the working side reaches the watcher";

    worker->SetUserAbort(false);
    worker->Increment();
    Apply(*watcher, *sender.Next());
    EXPECT_TRUE(watcher->IsUserAborted()) << "a local stop request is never cleared by an import";
    worker->EndSession();
}

TEST_F(RemoteProgressTest, MalformedBags) {
    VRefPtr<VProgressIndicator> watcher = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
    VLong flags;
    flags.FromLong(0x4F);
    bag->SetAttribute("fFlags", flags);
    for (int i = 0; i < 2; ++i) {
        VRefPtr<VValueBag> current = VRefPtr<VValueBag>::Adopt(new VValueBag);
        bag->AddElement("fCurrent", current.Get());
    }
    VRemoteProgressSessionInfo info;
    info.LoadFromBag(*bag);
    EXPECT_TRUE(info.fSessionStack.empty()) << "two fCurrent elements are ignored";
    EXPECT_EQ(info.fSessionCount, 0) << "announced but absent reads as 0";
    watcher->UpdateFromRemoteInfo(info);
    EXPECT_FALSE(watcher->IsMirroring());
}

TEST_F(RemoteProgressTest, IdentityAndStateForAPeer) {
    VRefPtr<VProgressIndicator> progress = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator(VUUID(true), 41));
    progress->BeginSession(2, VString("Outer"));
    progress->BeginSession(3, VString("Inner"));

    for (bool bigEndian : {false, true}) {
        VPtrStream stream;
        stream.SetNeedSwap(bigEndian);
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        ASSERT_EQ(progress->WriteInfoForRemote(stream), VE_OK);
        stream.CloseWriting();
        ASSERT_EQ(stream.GetDataSize(), 2u + 16u + 4u);
        const auto* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
        EXPECT_EQ(bytes[bigEndian ? 1 : 0], 1) << "the first word tells the byte order";
        EXPECT_EQ(bytes[bigEndian ? 0 : 1], 0);
        VUUIDBuffer uuid = progress->GetUUID().GetBuffer();
        EXPECT_EQ(memcmp(bytes + 2, &uuid, 16), 0);
        EXPECT_EQ(bytes[bigEndian ? 21 : 18], 42);
    }

    VRefPtr<VValueBag> identity = VRefPtr<VValueBag>::Adopt(new VValueBag);
    VString kind;
    progress->WriteInfoForRemote(*identity, kind);
    EXPECT_EQ(ToUTF8(kind), "VProgressIndicator");
    VUUID uuid;
    EXPECT_TRUE(identity->GetAttribute("uuid", uuid));
    EXPECT_EQ(uuid, progress->GetUUID());
    EXPECT_EQ(LongAttribute(*identity, "version"), 42) << "one session generation began";

    progress->SetUserInfo(VString("task 12"));
    progress->SetTitle(VString("Backup"));
    VRefPtr<VValueBag> all = VRefPtr<VValueBag>::Adopt(new VValueBag);
    VString userInfo("task 12");
    VProgressManager::_GetProgressInfo(*all, &userInfo);
    ASSERT_EQ(ElementCount(*all, "ProgressInfo"), 1);
    const VValueBag* state = all->GetElements("ProgressInfo")->GetNth(1);
    EXPECT_EQ(LongAttribute(*state, "SessionCount"), 2);
    VString title;
    EXPECT_TRUE(state->GetAttribute("Title", title));
    EXPECT_EQ(ToUTF8(title), "Backup");
    ASSERT_EQ(ElementCount(*state, "SessionInfo"), 2);
    VProgressIndicatorInfo inner;
    inner.LoadFromBag(*state->GetElements("SessionInfo")->GetNth(2));
    EXPECT_EQ(ToUTF8(inner.GetRawMessage()), "Inner");

    VString other("task 13");
    VRefPtr<VValueBag> none = VRefPtr<VValueBag>::Adopt(new VValueBag);
    VProgressManager::_GetProgressInfo(*none, &other);
    EXPECT_EQ(ElementCount(*none, "ProgressInfo"), 0);
    progress->EndSession();
    progress->EndSession();
}
