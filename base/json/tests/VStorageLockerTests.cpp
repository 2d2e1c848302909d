// Shared objects and collections: the use rule, the joining of groups, and changes from several
// tasks under one locker (no lost update, readers never blocked out).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "TaskTestSupport.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VStorageLocker.h"

using namespace nuxo;

namespace {

const VString kCounter("counter"), kList("list"), kChild("child");

VRefPtr<VJSONObject> NewShared() {
    return VRefPtr<VJSONObject>::Adopt(new VJSONObject(nullptr, nullptr, true));
}

}  // namespace

class VStorageLockerTest : public nuxo_test::TaskManagerTest {};

TEST_F(VStorageLockerTest, ChangesNeedAUseByTheCallingTask) {
    auto shared = NewShared();
    auto collection = VRefPtr<VJSONArray>::Adopt(new VJSONArray(true));
    collection->Push(VJSONValue(1.0));  // refused: no use
    EXPECT_EQ(collection->GetCount(), 0u);
    EXPECT_FALSE(collection->SetAt(10, VJSONValue(1.0)));
    EXPECT_FALSE(shared->SetProperty(kCounter, VJSONValue(1.0)));
    EXPECT_TRUE(shared->GetProperty(kCounter).IsUndefined());
    {
        VJSONUser use(VJSONValue(shared.Get()));
        ASSERT_TRUE(use.IsAcquired());
        EXPECT_TRUE(shared->SetProperty(kCounter, VJSONValue(1.0)));
        EXPECT_FALSE(shared->SetProperty(VString("__LockerID"), VJSONValue(1.0)));
        EXPECT_EQ(shared->GetProperty(VString("__LockerID")).GetNumber(), double(shared->GetSharedID()));
        EXPECT_TRUE(shared->HasOwnProperty(VString("__LockerID")));
    }
    EXPECT_EQ(shared->GetProperty(kCounter).GetNumber(), 1.0);
    shared->RemoveProperty(kCounter);  // removals need no use
    EXPECT_FALSE(shared->HasOwnProperty(kCounter));
}

TEST_F(VStorageLockerTest, ValuesJoinTheGroupOrAreRefused) {
    auto shared = NewShared();
    EXPECT_LT(shared->GetSharedID(), 0);  // single
    VJSONUser use(VJSONValue(shared.Get()));
    // A new shared collection takes the object's locker: both report the same positive ID.
    auto collection = VRefPtr<VJSONArray>::Adopt(new VJSONArray(true));
    EXPECT_TRUE(shared->SetProperty(kList, VJSONValue(collection.Get())));
    EXPECT_GT(shared->GetSharedID(), 0);
    EXPECT_EQ(collection->GetSharedID(), shared->GetSharedID());
    // A plain object is not shared.
    auto plain = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
    EXPECT_FALSE(shared->SetProperty(kChild, VJSONValue(plain.Get())));
    {
        VJSONUser useCollection(collection.Get());
        EXPECT_FALSE(collection->Push(VJSONValue(plain.Get())));
        EXPECT_EQ(collection->GetCount(), 0u);  // a refused value leaves no element
    }
    // Members of another group are refused.
    auto other = NewShared();
    auto otherChild = NewShared();
    {
        VJSONUser useOther(VJSONValue(other.Get()));
        ASSERT_TRUE(other->SetProperty(kChild, VJSONValue(otherChild.Get())));
    }
    EXPECT_FALSE(shared->SetProperty(kChild, VJSONValue(otherChild.Get())));
    auto otherList = VRefPtr<VJSONArray>::Adopt(new VJSONArray(true));
    {
        VJSONUser useOther(VJSONValue(other.Get()));
        ASSERT_TRUE(other->SetProperty(kList, VJSONValue(otherList.Get())));
    }
    EXPECT_FALSE(shared->SetProperty(kList, VJSONValue(otherList.Get())));
}

TEST_F(VStorageLockerTest, StorageKeepsSingleValuesOnTheirOwnLockers) {
    VStorageLocker* storageLocker = new VStorageLocker();
    storageLocker->SetIsStorage(true);
    storageLocker->SetNotSingle();
    auto storage = VRefPtr<VJSONObject>::Adopt(new VJSONObject(nullptr, nullptr, storageLocker));
    storageLocker->Release();
    auto value = NewShared();
    VJSONUser use(VJSONValue(storage.Get()));
    EXPECT_TRUE(storage->SetProperty(kChild, VJSONValue(value.Get())));
    EXPECT_LT(value->GetSharedID(), 0);
    EXPECT_NE(value->_GetStorageLocker(), storageLocker);
    EXPECT_FALSE(storage->SetProperty(kCounter, VJSONValue(1.0)));  // no scalars in the storage
}

TEST_F(VStorageLockerTest, UsesNestAndExcludeOtherTasks) {
    auto shared = NewShared();
    VStorageLocker* locker = shared->_GetStorageLocker();
    ASSERT_TRUE(locker->Use());
    ASSERT_TRUE(locker->Use());
    locker->EndUse();
    std::atomic<int> tried{0};
    VTask* task = StartTask([&] {
        tried = locker->TryToUse() ? 2 : 1;
        if (tried == 2) locker->EndUse();
    });
    while (tried == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(tried, 1);  // still owned after one EndUse of two
    locker->EndUse();
    std::atomic<bool> entered{false};
    VTask* second = StartTask([&] {
        VJSONUser use(VJSONValue(shared.Get()));
        entered = use.IsAcquired();
    });
    for (int i = 0; i < 10000 && !entered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(entered);
    task->Release();
    second->Release();
}

TEST_F(VStorageLockerTest, SeveralTasksChangeOneGroupWithoutLosingUpdates) {
    auto shared = NewShared();
    {
        VJSONUser use(VJSONValue(shared.Get()));
        auto list = VRefPtr<VJSONArray>::Adopt(new VJSONArray(true));
        ASSERT_TRUE(shared->SetProperty(kList, VJSONValue(list.Get())));
        ASSERT_TRUE(shared->SetProperty(kCounter, VJSONValue(0.0)));
    }
    constexpr int kWriters = 4, kReaders = 2, kRounds = 300;
    // Every step is an event: writers announce each change, readers read once per announcement
    // they have not seen, and the test waits for the tasks to say they finished. Nothing spins or
    // sleeps, so the test takes as long as the work on a loaded machine too.
    std::mutex mutex;
    std::condition_variable signal;
    int done = 0;
    long changes = 0;
    bool writersDone = false;
    std::atomic<int> reads{0};
    auto finished = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        ++done;
        signal.notify_all();
    };
    std::vector<VTask*> tasks;
    for (int w = 0; w < kWriters; ++w) {
        tasks.push_back(StartTask([&] {
            for (int i = 0; i < kRounds; ++i) {
                {
                    VJSONUser use(VJSONValue(shared.Get()));
                    // Read, yield, write back: another task in between would lose an update.
                    double n = shared->GetProperty(kCounter).GetNumber();
                    std::this_thread::yield();
                    shared->SetProperty(kCounter, VJSONValue(n + 1));
                    VJSONValue list = shared->GetProperty(kList);
                    auto element = VRefPtr<VJSONObject>::Adopt(new VJSONObject(nullptr, nullptr, true));
                    list.GetArray()->Push(VJSONValue(element.Get()));  // joins the group
                    if (list.GetArray()->GetCount() > 50) list.GetArray()->RemoveAt(0, 10);
                }
                std::lock_guard<std::mutex> lock(mutex);
                ++changes;
                signal.notify_all();
            }
            finished();
        }));
    }
    for (int r = 0; r < kReaders; ++r) {
        tasks.push_back(StartTask([&] {
            long seen = 0;
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    signal.wait(lock, [&] { return changes != seen || writersDone; });
                    if (changes == seen && writersDone) break;
                    seen = changes;
                }
                // Readers need no use: they see the group between two changes, or during one.
                VString text;
                VJSONWriter writer(kJSONWriteQuoted);
                writer.StringifyValue(VJSONValue(shared.Get()), text);
                VJSONValue list = shared->GetProperty(kList);
                for (size_t i = 0, n = list.GetArray()->GetCount(); i < n; ++i) list.GetArray()->GetStampAt(i);
                ++reads;
            }
            finished();
        }));
    }
    int finishedTasks = 0;
    {
        // A deadlock shows as a minute without the last task finishing.
        std::unique_lock<std::mutex> lock(mutex);
        signal.wait_for(lock, std::chrono::seconds(60), [&] { return done == kWriters; });
        writersDone = true;
        signal.notify_all();
        signal.wait_for(lock, std::chrono::seconds(60), [&] { return done == kWriters + kReaders; });
        finishedTasks = done;
    }
    ASSERT_EQ(finishedTasks, kWriters + kReaders) << "tasks did not finish: deadlock";
    EXPECT_EQ(shared->GetProperty(kCounter).GetNumber(), double(kWriters * kRounds));
    EXPECT_GT(reads, 0);
    VJSONValue list = shared->GetProperty(kList);
    for (size_t i = 0; i < list.GetArray()->GetCount(); ++i)
        EXPECT_EQ(list.GetArray()->GetAt(i).GetObject()->GetSharedID(), shared->GetSharedID());
    for (VTask* task : tasks) task->Release();
}
