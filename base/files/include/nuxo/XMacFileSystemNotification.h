// The platform half of the file-system notifier, over inotify. Each watch has its own inotify
// instance with one watch descriptor per directory of the tree; one thread per notifier polls
// them, gathers a batch for the watch's latency, compares the changed directories with the
// watch's snapshot (names, kinds, modification times) and updates the snapshot with exactly the
// state compared, never with a later one, which would swallow a change not yet reported.
// Snapshots are touched by the starting task before the watch reaches the thread, then only by
// the thread. A directory gets its inotify watch before it is read, so no change is missed between.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nuxo/VFileSystemNotifier.h"

namespace nuxo {

class XMacFileSystemNotification : public VObject {
public:
    struct FileInfo {
        int64_t fSeconds = 0;
        int64_t fNanoseconds = 0;
        bool fIsDirectory = false;
    };
    // Directory POSIX path (ending with '/') to its entries by name.
    using DirectoryEntries = std::map<std::string, FileInfo>;
    using Snapshot = std::map<std::string, DirectoryEntries>;
    // Called with each directory's path before it is read.
    using DirectoryVisitor = std::function<void(const std::string&)>;

    class XMacChangeData : public VFileSystemNotifier::VChangeData {
    public:
        XMacChangeData(const VFilePath& inFolder, uint32_t inMask, VFileSystemNotifier::IEventHandler* inHandler,
                       VTask* inTask, XMacFileSystemNotification* inPlatform, const std::string& inPosixPath,
                       int32_t inLatencyMs);
        ~XMacChangeData() override;

        const std::string& GetPosixPath() const { return fPosixPath; }
        Snapshot& GetSnapshot() { return fSnapshot; }

    private:
        friend class XMacFileSystemNotification;
        Snapshot fSnapshot;
        int fInotify = -1;  // owned; closed with the watch
        std::map<int, std::string> fDirectoryOfDescriptor;
        std::string fPosixPath;  // always ends with '/'
        std::chrono::milliseconds fLatency;
        // The directories to examine in the batch being gathered, and when it is due.
        std::set<std::string> fPendingDirectories;
        std::chrono::steady_clock::time_point fDue;
        // The directories compared in the current batch, as they were read.
        Snapshot fExamined;
        bool fRescanAll = false;  // events were dropped
    };

    explicit XMacFileSystemNotification(VFileSystemNotifier* inOwner);
    ~XMacFileSystemNotification() override;
    XMacFileSystemNotification(const XMacFileSystemNotification&) = delete;
    XMacFileSystemNotification& operator=(const XMacFileSystemNotification&) = delete;

    VError StartWatchingForChanges(const VFolder& inFolder, uint32_t inMask,
                                   VFileSystemNotifier::IEventHandler* inHandler, int32_t inLatencyMs);
    // Takes the watch away from the thread; its inotify instance closes with the watch.
    VError StopWatchingForChanges(VFileSystemNotifier::VChangeData* inWatch, bool inLast);

    // Records the entries of a directory ('.', '..' and ".DS_Store" left out; links not
    // followed), and with inRecursive those of every sub-directory. A directory that cannot be
    // read records nothing.
    static void CreateDirectorySnapshot(const std::string& inDirectory, Snapshot& ioSnapshot, bool inRecursive,
                                        const DirectoryVisitor& inVisitor = DirectoryVisitor());
    static void ClearDirectorySnapshot(Snapshot& ioSnapshot) { ioSnapshot.clear(); }
    // Compares a directory with the snapshot; true when changes were recorded. The entries read
    // are kept for the snapshot's update at the end of the batch.
    bool BuildChangeList(XMacChangeData* inWatch, const std::string& inDirectory);
    // Appends the change when its kind is in the watch's mask; returns whether it is.
    bool AddChangeToList(XMacChangeData* inWatch, const std::string& inDirectory, const std::string& inName,
                         bool inIsDirectory, uint32_t inKind);

private:
    // Rebuilds the watch's snapshot and brings its directory watches in line with the tree.
    void _Rescan(XMacChangeData* inWatch);
    // Takes the directories compared into the snapshot, reading folders that appeared and
    // forgetting those that left.
    void _UpdateSnapshot(XMacChangeData* inWatch);
    void _ReadEvents(XMacChangeData* inWatch);
    void _Deliver(XMacChangeData* inWatch);
    void _Loop();
    void _Wake();

    VFileSystemNotifier* fOwner;  // not retained
    std::mutex fMutex;            // guards fWatches and the thread's start
    std::vector<XMacChangeData*> fWatches;  // retained; those the thread polls
    std::thread fThread;
    int fWakeEvent = -1;  // eventfd that interrupts the thread's poll
    std::atomic<bool> fQuit{false};
};

}  // namespace nuxo
