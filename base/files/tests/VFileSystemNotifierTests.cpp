// File-system notifications over inotify: the watch registry's answers, created, modified,
// renamed (deleted then created) and deleted entries below a watched folder, the mask, what is
// never reported, how batches are merged on delivery, and that a stopped watch delivers nothing.
// Waits poll the main task's messages against generous deadlines: the tests must hold on a
// loaded machine. "Nothing reported" is shown by a marker change that must come alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VFileSystemNotifier.h"
#include "nuxo/VFolder.h"
#include "nuxo/VTask.h"
#include "nuxo/XMacFileSystemNotification.h"

using namespace nuxo;
using nuxo::test::PutFile;
using nuxo::test::S;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

namespace {

constexpr auto kDeadline = std::chrono::seconds(30);

using Call = std::pair<uint32_t, std::vector<std::string>>;  // kind, paths relative to the scratch folder

class RecordingHandler : public VFileSystemNotifier::IEventHandler {
public:
    explicit RecordingHandler(std::string inRoot) : fRoot(std::move(inRoot)) {}
    void HandleFileSystemChanges(const std::vector<VFilePath>& inPaths, uint32_t inKind) override {
        std::vector<std::string> names;
        for (const VFilePath& path : inPaths) {
            VString posix;
            path.GetPosixPath(posix);
            std::string text = U8(posix);
            names.push_back(text.compare(0, fRoot.size(), fRoot) == 0 ? text.substr(fRoot.size()) : text);
        }
        fCalls.emplace_back(inKind, names);
        fTasks.push_back(VTask::GetCurrent());
        if (fOnCall)
            fOnCall();
    }
    std::string fRoot;
    std::vector<Call> fCalls;
    std::vector<VTask*> fTasks;
    std::function<void()> fOnCall;
};

void SetModificationTime(const std::string& inPosix, time_t inSeconds) {
    struct timespec times[2] = {{inSeconds, 0}, {inSeconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, inPosix.c_str(), times, 0), 0) << inPosix;
}

class FileSystemNotifierTest : public nuxo_test::ProcessTest {
protected:
    // The watched folder is "w" inside the scratch folder, whose top level holds the files being
    // written: each arrives in the watched tree by one rename, so one change is one system event.
    void SetUp() override {
        ProcessTest::SetUp();
        ASSERT_EQ(::mkdir(fDir.Posix("w").c_str(), 0755), 0);
        fRoot = W("");
        fFolder = VRefPtr<VFolder>::Adopt(new VFolder(fDir.Folder("w")));
        fNotifier = new VFileSystemNotifier;
    }
    std::string W(const std::string& inName) const { return fDir.Posix("w/" + inName); }
    void Put(const std::string& inName) {
        std::string temporary = fDir.Posix("t" + std::to_string(++fTemporaries));
        PutFile(temporary, inName);
        ASSERT_EQ(::rename(temporary.c_str(), W(inName).c_str()), 0) << inName;
    }
    void TearDown() override {
        delete fNotifier;
        ProcessTest::TearDown();
    }

    // Executes the main task's messages until the predicate holds; false after the deadline.
    static bool WaitFor(const std::function<bool()>& inDone) {
        auto end = std::chrono::steady_clock::now() + kDeadline;
        while (!inDone()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            VTask::ExecuteMessagesWithTimeout(20, false);
        }
        return true;
    }
    // Waits without executing anything until the main task holds inCount change messages.
    static bool WaitForQueued(int32_t inCount) {
        VTask* main = VTask::GetMain();
        auto end = std::chrono::steady_clock::now() + kDeadline;
        while (main->CountMessagesFor(main) < inCount) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            usleep(5000);
        }
        return true;
    }
    // Creates a marker file and waits for the call that reports it, which must be the next one.
    void ExpectOnlyMarkerNext(RecordingHandler& ioHandler, const std::string& inMarker) {
        size_t before = ioHandler.fCalls.size();
        Put(inMarker);
        ASSERT_TRUE(WaitFor([&] { return ioHandler.fCalls.size() > before; }));
        EXPECT_EQ(ioHandler.fCalls[before], Call(VFileSystemNotifier::kFileAdded, {inMarker}));
    }

    ScratchFolder fDir;
    std::string fRoot;
    VRefPtr<VFolder> fFolder;
    VFileSystemNotifier* fNotifier = nullptr;
    int fTemporaries = 0;
};

constexpr uint32_t kAll =
    VFileSystemNotifier::kFileAdded | VFileSystemNotifier::kFileDeleted | VFileSystemNotifier::kFileModified;

TEST_F(FileSystemNotifierTest, RegistryAnswersByFolderAndHandler) {
    RecordingHandler h1(fRoot), h2(fRoot), h3(fRoot);
    VFolder other(fDir.Folder());
    EXPECT_EQ(fNotifier->StartWatchingForChanges(*fFolder, kAll, &h1, 0), VE_OK);
    EXPECT_EQ(fNotifier->StartWatchingForChanges(*fFolder, kAll, &h1, 0), VE_FS_NOTIFICATION_ALREADY_WATCHED);
    EXPECT_EQ(fNotifier->StartWatchingForChanges(*fFolder, kAll, &h2, 0), VE_OK);
    EXPECT_EQ(fNotifier->StopWatchingForChanges(*fFolder, &h3), VE_FS_NOTIFICATION_NOT_WATCHED);
    EXPECT_EQ(fNotifier->StopWatchingForChanges(other, &h1), VE_FS_NOTIFICATION_NOT_WATCHED);

    // Both watches of the folder run.
    Put("a.txt");
    ASSERT_TRUE(WaitFor([&] { return !h1.fCalls.empty() && !h2.fCalls.empty(); }));
    EXPECT_EQ(h1.fCalls[0], Call(VFileSystemNotifier::kFileAdded, {"a.txt"}));
    EXPECT_EQ(h2.fCalls[0], Call(VFileSystemNotifier::kFileAdded, {"a.txt"}));

    EXPECT_EQ(fNotifier->StopWatchingForChanges(*fFolder, &h1), VE_OK);
    EXPECT_EQ(fNotifier->StopWatchingForChanges(*fFolder, &h1), VE_FS_NOTIFICATION_NOT_WATCHED);
    EXPECT_EQ(fNotifier->StopWatchingForChanges(*fFolder, &h2), VE_OK);
}

TEST_F(FileSystemNotifierTest, MissingFolderIsRefusedWithTheSystemsCode) {
    RecordingHandler handler(fRoot);
    VFolder missing(fDir.Folder("w/missing"));
    EXPECT_EQ(fNotifier->StartWatchingForChanges(missing, kAll, &handler, 0), MakePosixError(ENOENT));
    EXPECT_EQ(fNotifier->StopWatchingForChanges(missing, &handler), VE_FS_NOTIFICATION_NOT_WATCHED);
}

TEST_F(FileSystemNotifierTest, CreateModifyRenameAndDeleteAreReported) {
    RecordingHandler handler(fRoot);
    // A move between two folders is two system events: the latency lets them form one batch.
    ASSERT_EQ(fNotifier->StartWatchingForChanges(*fFolder, kAll, &handler, 50), VE_OK);
    struct Step {
        std::function<void()> fChange;
        std::vector<Call> fExpected;
    };
    const std::vector<Step> steps = {
        {[&] { Put("a.txt"); }, {{VFileSystemNotifier::kFileAdded, {"a.txt"}}}},
        {[&] { SetModificationTime(W("a.txt"), 1000000); }, {{VFileSystemNotifier::kFileModified, {"a.txt"}}}},
        {[&] { ASSERT_EQ(::rename(W("a.txt").c_str(), W("b.txt").c_str()), 0); },
         {{VFileSystemNotifier::kFileDeleted, {"a.txt"}}, {VFileSystemNotifier::kFileAdded, {"b.txt"}}}},
        {[&] { ASSERT_EQ(::mkdir(W("sub").c_str(), 0755), 0); }, {{VFileSystemNotifier::kFileAdded, {"sub/"}}}},
        // Below the watched folder too, once the new folder is part of the tree.
        {[&] { Put("sub/c.txt"); }, {{VFileSystemNotifier::kFileAdded, {"sub/c.txt"}}}},
        {[&] { ASSERT_EQ(::rename(W("b.txt").c_str(), W("sub/b.txt").c_str()), 0); },
         {{VFileSystemNotifier::kFileDeleted, {"b.txt"}}, {VFileSystemNotifier::kFileAdded, {"sub/b.txt"}}}},
        {[&] { ASSERT_EQ(::unlink(W("sub/b.txt").c_str()), 0); },
         {{VFileSystemNotifier::kFileDeleted, {"sub/b.txt"}}}},
        // A folder renamed inside the tree is followed under its new name.
        {[&] { ASSERT_EQ(::rename(W("sub").c_str(), W("moved").c_str()), 0); },
         {{VFileSystemNotifier::kFileDeleted, {"sub/"}}, {VFileSystemNotifier::kFileAdded, {"moved/"}}}},
        {[&] { Put("moved/d.txt"); }, {{VFileSystemNotifier::kFileAdded, {"moved/d.txt"}}}},
        {[&] { ASSERT_EQ(::unlink(W("moved/c.txt").c_str()), 0); }, {{VFileSystemNotifier::kFileDeleted, {"moved/c.txt"}}}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        handler.fCalls.clear();
        steps[i].fChange();
        const size_t wanted = steps[i].fExpected.size();
        ASSERT_TRUE(WaitFor([&] { return handler.fCalls.size() >= wanted; })) << "step " << i;
        // A change that takes two system events may come in one batch or in two.
        std::vector<Call> calls = handler.fCalls;
        EXPECT_EQ(calls, steps[i].fExpected) << "step " << i;
    }
    for (VTask* task : handler.fTasks)
        EXPECT_EQ(task, VTask::GetMain());
}

TEST_F(FileSystemNotifierTest, FolderTimesAndDSStoreFilesAreNeverReported) {
    ASSERT_EQ(::mkdir(W("sub").c_str(), 0755), 0);
    RecordingHandler handler(fRoot);
    ASSERT_EQ(fNotifier->StartWatchingForChanges(*fFolder, kAll, &handler, 0), VE_OK);
    SetModificationTime(W("sub"), 1000000);
    PutFile(W(".DS_Store"), "x");
    ASSERT_EQ(::unlink(W(".DS_Store").c_str()), 0);
    ExpectOnlyMarkerNext(handler, "marker");
}

TEST_F(FileSystemNotifierTest, MaskLimitsTheKindsRecorded) {
    Put("old.txt");
    RecordingHandler handler(fRoot);
    ASSERT_EQ(fNotifier->StartWatchingForChanges(*fFolder, VFileSystemNotifier::kFileAdded, &handler, 0), VE_OK);
    SetModificationTime(W("old.txt"), 1000000);
    ASSERT_EQ(::unlink(W("old.txt").c_str()), 0);
    ExpectOnlyMarkerNext(handler, "marker");
}

TEST_F(FileSystemNotifierTest, FolderNamedWithoutFinalSlashIsWatchedAsWithIt) {
    // A folder object made from a directory listing, given the system's path without the '/'.
    VFolder listed(fDir.Posix("w").c_str(), fDir.Folder("w"), nullptr);
    RecordingHandler handler(fRoot);
    ASSERT_EQ(fNotifier->StartWatchingForChanges(listed, kAll, &handler, 0), VE_OK);
    Put("a.txt");
    ASSERT_TRUE(WaitFor([&] { return !handler.fCalls.empty(); }));
    EXPECT_EQ(handler.fCalls[0], Call(VFileSystemNotifier::kFileAdded, {"a.txt"}));
}

TEST_F(FileSystemNotifierTest, PendingBatchesMergeByKindOnDelivery) {
    RecordingHandler handler(fRoot);
    ASSERT_EQ(fNotifier->StartWatchingForChanges(*fFolder, kAll, &handler, 0), VE_OK);
    // Each step is one batch, left queued until all are recorded.
    Put("a.txt");
    ASSERT_TRUE(WaitForQueued(1));
    SetModificationTime(W("a.txt"), 1000000);
    ASSERT_TRUE(WaitForQueued(2));
    SetModificationTime(W("a.txt"), 2000000);
    ASSERT_TRUE(WaitForQueued(3));
    ASSERT_EQ(::unlink(W("a.txt").c_str()), 0);
    ASSERT_TRUE(WaitForQueued(4));
    ASSERT_TRUE(WaitFor([&] { return !VTask::GetMain()->IsAnyMessagePending(); }));
    const std::vector<Call> expected = {
        {VFileSystemNotifier::kFileAdded, {"a.txt"}},
        {VFileSystemNotifier::kFileModified, {"a.txt"}},  // twice in a row: handed on once
        {VFileSystemNotifier::kFileDeleted, {"a.txt"}},
    };
    EXPECT_EQ(handler.fCalls, expected);
}

TEST_F(FileSystemNotifierTest, StoppedWatchDeliversNothingStillQueued) {
    auto* handler = new RecordingHandler(fRoot);
    ASSERT_EQ(fNotifier->StartWatchingForChanges(*fFolder, kAll, handler, 0), VE_OK);
    Put("a.txt");
    ASSERT_TRUE(WaitForQueued(1));
    ASSERT_EQ(fNotifier->StopWatchingForChanges(*fFolder, handler), VE_OK);
    // The handler may go away once its watch is stopped.
    delete handler;
    ASSERT_TRUE(WaitFor([&] { return !VTask::GetMain()->IsAnyMessagePending(); }));
}

TEST_F(FileSystemNotifierTest, HandlerMayStopItsOwnWatch) {
    RecordingHandler handler(fRoot);
    handler.fOnCall = [&] { EXPECT_EQ(fNotifier->StopWatchingForChanges(*fFolder, &handler), VE_OK); };
    ASSERT_EQ(fNotifier->StartWatchingForChanges(*fFolder, kAll, &handler, 0), VE_OK);
    // Two kinds in one delivery: the second run is dropped once the watch is stopped.
    Put("a.txt");
    ASSERT_TRUE(WaitForQueued(1));
    ASSERT_EQ(::unlink(W("a.txt").c_str()), 0);
    ASSERT_TRUE(WaitForQueued(2));
    ASSERT_TRUE(WaitFor([&] { return !VTask::GetMain()->IsAnyMessagePending(); }));
    EXPECT_EQ(handler.fCalls, std::vector<Call>({{VFileSystemNotifier::kFileAdded, {"a.txt"}}}));
}

TEST_F(FileSystemNotifierTest, ChangesReachTheTaskThatStartedTheWatch) {
    RecordingHandler handler(fRoot);
    std::atomic<int> state{0};
    VTask* watcher = nullptr;
    auto* task = new VTask(0, eTaskStylePreemptive, [&] {
        watcher = VTask::GetCurrent();
        EXPECT_EQ(fNotifier->StartWatchingForChanges(*fFolder, kAll, &handler, 0), VE_OK);
        state.store(1);
        while (handler.fCalls.empty() && !VTask::GetCurrent()->IsDying())
            VTask::ExecuteMessagesWithTimeout(20, false);
        EXPECT_EQ(fNotifier->StopWatchingForChanges(*fFolder, &handler), VE_OK);
        state.store(2);
    });
    ASSERT_TRUE(task->Run());
    auto end = std::chrono::steady_clock::now() + kDeadline;
    while (state.load() == 0 && std::chrono::steady_clock::now() < end)
        usleep(5000);
    Put("a.txt");
    while (state.load() != 2 && std::chrono::steady_clock::now() < end)
        usleep(5000);
    ASSERT_EQ(state.load(), 2);
    ASSERT_EQ(handler.fTasks.size(), 1u);
    EXPECT_EQ(handler.fTasks[0], watcher);
    EXPECT_EQ(handler.fCalls[0], Call(VFileSystemNotifier::kFileAdded, {"a.txt"}));
    task->WaitForDeath(30000);
    task->Release();
}

TEST(FileSystemSnapshot, RecordsTheTreeWithoutFollowingLinks) {
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.Posix("sub").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.Posix("sub/deep").c_str(), 0755), 0);
    PutFile(dir.Posix("a.txt"), "a");
    PutFile(dir.Posix(".DS_Store"), "x");
    PutFile(dir.Posix("sub/deep/b"), "b");
    ASSERT_EQ(::symlink("sub", dir.Posix("toSub").c_str()), 0);
    SetModificationTime(dir.Posix("a.txt"), 1234);

    const std::string root = dir.Posix() + "/";
    XMacFileSystemNotification::Snapshot tree, flat;
    std::vector<std::string> visited;
    XMacFileSystemNotification::CreateDirectorySnapshot(root, tree, true,
                                                        [&](const std::string& path) { visited.push_back(path); });
    XMacFileSystemNotification::CreateDirectorySnapshot(root, flat, false);

    EXPECT_EQ(visited, std::vector<std::string>({root, root + "sub/", root + "sub/deep/"}));
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(flat.size(), 1u);
    const auto& top = tree[root];
    std::vector<std::string> names;
    for (const auto& entry : top)
        names.push_back(entry.first + (entry.second.fIsDirectory ? "/" : ""));
    EXPECT_EQ(names, std::vector<std::string>({"a.txt", "sub/", "toSub"}));
    EXPECT_EQ(top.at("a.txt").fSeconds, 1234);
    EXPECT_EQ(tree[root + "sub/deep/"].count("b"), 1u);

    XMacFileSystemNotification::Snapshot missing;
    XMacFileSystemNotification::CreateDirectorySnapshot(root + "none/", missing, true);
    EXPECT_TRUE(missing.empty());
}

}  // namespace
