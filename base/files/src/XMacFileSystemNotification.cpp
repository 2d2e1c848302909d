// File-system notifications over inotify: snapshots of watched trees, the polling thread, and the
// comparison that turns "something changed in this directory" into created, deleted and modified
// entries. inotify reports directory by directory, as the changed directories are examined here.
#include "nuxo/XMacFileSystemNotification.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "nuxo/VFolder.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/XMacFile.h"

namespace nuxo {

namespace {

// What makes a directory worth examining again: entries appearing, leaving, being written or
// touched. The watched folder's own disappearance is seen through its parent's events only.
constexpr uint32_t kDirectoryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                      IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

VError PosixErrorOrZero(int inErrno) { return inErrno == 0 ? VE_OK : MakePosixError(inErrno); }

}  // namespace

// ---- XMacChangeData

XMacFileSystemNotification::XMacChangeData::XMacChangeData(const VFilePath& inFolder, uint32_t inMask,
                                                           VFileSystemNotifier::IEventHandler* inHandler,
                                                           VTask* inTask, XMacFileSystemNotification* inPlatform,
                                                           const std::string& inPosixPath, int32_t inLatencyMs)
    : VChangeData(inFolder, inMask, inHandler, inTask, inPlatform),
      fPosixPath(inPosixPath),
      fLatency(std::max<int32_t>(inLatencyMs, 0)) {}

XMacFileSystemNotification::XMacChangeData::~XMacChangeData() {
    if (fInotify >= 0)
        close(fInotify);
}

// ---- snapshots

void XMacFileSystemNotification::CreateDirectorySnapshot(const std::string& inDirectory, Snapshot& ioSnapshot,
                                                         bool inRecursive, const DirectoryVisitor& inVisitor) {
    if (inVisitor)
        inVisitor(inDirectory);
    int dirFd = open(inDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR* dir = fdopendir(dirFd);
    if (dir == nullptr) {
        close(dirFd);
        return;
    }
    std::vector<std::pair<std::string, unsigned char>> names;
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || strcmp(name, ".DS_Store") == 0)
            continue;
        names.emplace_back(name, entry->d_type);
    }
    std::sort(names.begin(), names.end());
    DirectoryEntries entries;
    std::vector<std::string> subDirectories;
    for (const auto& [name, type] : names) {
        struct stat status;
        if (fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        FileInfo info;
        info.fSeconds = status.st_mtim.tv_sec;
        info.fNanoseconds = status.st_mtim.tv_nsec;
        info.fIsDirectory = type == DT_DIR || (type == DT_UNKNOWN && S_ISDIR(status.st_mode));
        entries.emplace(name, info);
        if (info.fIsDirectory && inRecursive)
            subDirectories.push_back(inDirectory + name + "/");
    }
    closedir(dir);
    ioSnapshot[inDirectory] = std::move(entries);
    for (const std::string& sub : subDirectories)
        CreateDirectorySnapshot(sub, ioSnapshot, true, inVisitor);
}

bool XMacFileSystemNotification::AddChangeToList(XMacChangeData* inWatch, const std::string& inDirectory,
                                                 const std::string& inName, bool inIsDirectory, uint32_t inKind) {
    if ((inWatch->GetMask() & inKind) == 0)
        return false;
    std::string posix = inDirectory + inName;
    if (inIsDirectory)
        posix += '/';
    VString text;
    XMacFile::PosixBytesToString(posix.data(), posix.size(), text);
    fOwner->AddChange(inWatch, VFilePath(text, FPS_POSIX), inKind);
    return true;
}

bool XMacFileSystemNotification::BuildChangeList(XMacChangeData* inWatch, const std::string& inDirectory) {
    Snapshot& snapshot = inWatch->GetSnapshot();
    auto old = snapshot.find(inDirectory);
    if (old == snapshot.end())
        return false;
    Snapshot scratch;
    CreateDirectorySnapshot(inDirectory, scratch, false);
    auto now = scratch.find(inDirectory);
    if (now == scratch.end())
        return false;  // vanished: its parent's entry tells
    const DirectoryEntries& before = old->second;
    const DirectoryEntries& after = now->second;
    bool recorded = false;
    if ((inWatch->GetMask() & VFileSystemNotifier::kFileDeleted) != 0 && !before.empty()) {
        for (const auto& [name, info] : before) {
            if (after.find(name) == after.end())
                recorded |= AddChangeToList(inWatch, inDirectory, name, info.fIsDirectory,
                                            VFileSystemNotifier::kFileDeleted);
        }
    }
    for (const auto& [name, info] : after) {
        auto was = before.find(name);
        if (was == before.end()) {
            recorded |= AddChangeToList(inWatch, inDirectory, name, info.fIsDirectory, VFileSystemNotifier::kFileAdded);
        } else if (!was->second.fIsDirectory &&
                   (was->second.fSeconds != info.fSeconds || was->second.fNanoseconds != info.fNanoseconds)) {
            recorded |= AddChangeToList(inWatch, inDirectory, name, info.fIsDirectory, VFileSystemNotifier::kFileModified);
        }
    }
    inWatch->fExamined[inDirectory] = std::move(now->second);
    return recorded;
}

// ---- watches

XMacFileSystemNotification::XMacFileSystemNotification(VFileSystemNotifier* inOwner) : fOwner(inOwner) {}

XMacFileSystemNotification::~XMacFileSystemNotification() {
    fQuit.store(true);
    _Wake();
    if (fThread.joinable())
        fThread.join();
    for (XMacChangeData* watch : fWatches)
        watch->Release();
    if (fWakeEvent >= 0)
        close(fWakeEvent);
}

void XMacFileSystemNotification::_Wake() {
    if (fWakeEvent >= 0) {
        uint64_t one = 1;
        ssize_t written = write(fWakeEvent, &one, sizeof(one));
        (void)written;  // a full counter already wakes the thread
    }
}

VError XMacFileSystemNotification::StartWatchingForChanges(const VFolder& inFolder, uint32_t inMask,
                                                           VFileSystemNotifier::IEventHandler* inHandler,
                                                           int32_t inLatencyMs) {
    // A folder named without its final '/' (as a directory listing gives it) is watched as with it:
    // the snapshot keys every directory by a path ending with '/'.
    std::string posix = inFolder.GetImpl().GetPosixPathBytes();
    if (posix.empty() || posix.back() != '/')
        posix += '/';
    VTask* task = VTaskMgr::sInstanceInited.load() ? VTask::GetCurrent() : nullptr;
    auto* watch = new XMacChangeData(inFolder.GetPath(), inMask, inHandler, task, this, posix, inLatencyMs);

    errno = 0;
    watch->fInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    int rootDescriptor = watch->fInotify < 0 ? -1 : inotify_add_watch(watch->fInotify, posix.c_str(), kDirectoryEvents);
    if (rootDescriptor < 0) {
        VError error = PosixErrorOrZero(errno);
        watch->Release();
        return error;
    }
    _Rescan(watch);
    fOwner->PushChangeData(watch);

    VError result = VE_OK;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fWakeEvent < 0)
            fWakeEvent = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (fWakeEvent < 0) {
            result = PosixErrorOrZero(errno);
        } else {
            watch->Retain();
            fWatches.push_back(watch);
            if (!fThread.joinable()) {
                try {
                    fThread = std::thread([this] { _Loop(); });
                } catch (const std::system_error& e) {
                    result = PosixErrorOrZero(e.code().value());
                }
            }
        }
    }
    _Wake();
    watch->Release();
    return result;
}

VError XMacFileSystemNotification::StopWatchingForChanges(VFileSystemNotifier::VChangeData* inWatch, bool) {
    XMacChangeData* released = nullptr;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto it = std::find(fWatches.begin(), fWatches.end(), inWatch);
        if (it != fWatches.end()) {
            released = *it;
            fWatches.erase(it);
        }
    }
    // The thread may still hold the watch for a moment; the inotify instance closes with it.
    if (released != nullptr)
        released->Release();
    _Wake();
    return VE_OK;
}

void XMacFileSystemNotification::_Rescan(XMacChangeData* inWatch) {
    std::map<int, std::string> directories;
    ClearDirectorySnapshot(inWatch->fSnapshot);
    CreateDirectorySnapshot(inWatch->fPosixPath, inWatch->fSnapshot, true, [&](const std::string& path) {
        // Adding the watch of a directory already watched (under another name after a move)
        // hands back its descriptor, which then follows the new name.
        int descriptor = inotify_add_watch(inWatch->fInotify, path.c_str(), kDirectoryEvents);
        if (descriptor >= 0)
            directories[descriptor] = path;
    });
    for (const auto& [descriptor, path] : inWatch->fDirectoryOfDescriptor) {
        if (directories.find(descriptor) == directories.end())
            inotify_rm_watch(inWatch->fInotify, descriptor);
    }
    inWatch->fDirectoryOfDescriptor.swap(directories);
}

void XMacFileSystemNotification::_UpdateSnapshot(XMacChangeData* inWatch) {
    Snapshot& snapshot = inWatch->fSnapshot;
    std::vector<std::string> gone, added;
    std::set<std::string> watched;
    for (const auto& [descriptor, path] : inWatch->fDirectoryOfDescriptor)
        watched.insert(path);
    for (auto& [directory, entries] : inWatch->fExamined) {
        const DirectoryEntries& before = snapshot[directory];
        for (const auto& [name, info] : before) {
            auto now = entries.find(name);
            if (info.fIsDirectory && (now == entries.end() || !now->second.fIsDirectory))
                gone.push_back(directory + name + "/");
        }
        for (const auto& [name, info] : entries) {
            auto was = before.find(name);
            std::string path = directory + name + "/";
            if (info.fIsDirectory && (was == before.end() || !was->second.fIsDirectory || watched.count(path) == 0))
                added.push_back(path);
        }
        snapshot[directory] = std::move(entries);
    }
    inWatch->fExamined.clear();
    // Departures first: a folder moved inside the tree keeps its descriptor, which the arrival
    // below then hands out again under the new name.
    auto forget = [&](const std::string& prefix) {
        for (auto it = snapshot.lower_bound(prefix); it != snapshot.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
            it = snapshot.erase(it);
        for (auto it = inWatch->fDirectoryOfDescriptor.begin(); it != inWatch->fDirectoryOfDescriptor.end();) {
            if (it->second.compare(0, prefix.size(), prefix) == 0) {
                inotify_rm_watch(inWatch->fInotify, it->first);
                it = inWatch->fDirectoryOfDescriptor.erase(it);
            } else {
                ++it;
            }
        }
    };
    for (const std::string& prefix : gone)
        forget(prefix);
    for (const std::string& path : added) {
        forget(path);  // what a folder replaced under the same name left behind
        CreateDirectorySnapshot(path, snapshot, true, [&](const std::string& directory) {
            int descriptor = inotify_add_watch(inWatch->fInotify, directory.c_str(), kDirectoryEvents);
            if (descriptor >= 0)
                inWatch->fDirectoryOfDescriptor[descriptor] = directory;
        });
    }
}

void XMacFileSystemNotification::_ReadEvents(XMacChangeData* inWatch) {
    alignas(struct inotify_event) char buffer[16384];
    bool any = false;
    for (;;) {
        ssize_t length = read(inWatch->fInotify, buffer, sizeof(buffer));
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += ssize_t(sizeof(struct inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                // Events were dropped: only the watched folder's own entries can be compared.
                inWatch->fPendingDirectories.insert(inWatch->fPosixPath);
                inWatch->fRescanAll = true;
                any = true;
                continue;
            }
            if ((event->mask & IN_IGNORED) != 0) {
                // The directory is gone (or was let go of): a folder of the same name made later
                // needs a watch of its own.
                inWatch->fDirectoryOfDescriptor.erase(event->wd);
                continue;
            }
            auto directory = inWatch->fDirectoryOfDescriptor.find(event->wd);
            if (directory == inWatch->fDirectoryOfDescriptor.end())
                continue;
            bool isRoot = directory->second == inWatch->fPosixPath;
            if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
                // A sub-directory's departure shows in its parent; the watched folder itself is
                // examined again while it still exists.
                struct stat status;
                if (isRoot && stat(inWatch->fPosixPath.c_str(), &status) == 0)
                    inWatch->fPendingDirectories.insert(inWatch->fPosixPath);
                any = true;
                continue;
            }
            inWatch->fPendingDirectories.insert(directory->second);
            any = true;
        }
    }
    if (any && inWatch->fDue == std::chrono::steady_clock::time_point())
        inWatch->fDue = std::chrono::steady_clock::now() + inWatch->fLatency;
}

void XMacFileSystemNotification::_Deliver(XMacChangeData* inWatch) {
    std::set<std::string> directories;
    directories.swap(inWatch->fPendingDirectories);
    inWatch->fDue = std::chrono::steady_clock::time_point();
    size_t signals = 0;
    for (const std::string& directory : directories) {
        if (inWatch->IsActive() && BuildChangeList(inWatch, directory))
            ++signals;
    }
    // The snapshot takes the very state just compared, so a change made since is still ahead of
    // it and reported by its own event. After dropped events the tree is read again as a whole,
    // and what changed deep inside meanwhile goes unreported.
    if (inWatch->fRescanAll) {
        inWatch->fRescanAll = false;
        inWatch->fExamined.clear();
        _Rescan(inWatch);
    } else {
        _UpdateSnapshot(inWatch);
    }
    // Folders that appeared are watched before anyone hears of them, so that a handler that
    // writes into a folder it was just told about is heard in turn.
    while (signals-- > 0)
        fOwner->SignalChange(inWatch);
}

void XMacFileSystemNotification::_Loop() {
    std::vector<XMacChangeData*> watches;
    std::vector<struct pollfd> descriptors;
    while (!fQuit.load()) {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            watches = fWatches;
            for (XMacChangeData* watch : watches)
                watch->Retain();
        }
        descriptors.assign(1, pollfd{fWakeEvent, POLLIN, 0});
        auto now = std::chrono::steady_clock::now();
        int timeout = -1;
        for (XMacChangeData* watch : watches) {
            descriptors.push_back(pollfd{watch->fInotify, POLLIN, 0});
            if (watch->fDue != std::chrono::steady_clock::time_point()) {
                auto wait = std::chrono::ceil<std::chrono::milliseconds>(watch->fDue - now).count();
                int ms = int(std::max<int64_t>(wait, 0));
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            }
        }
        int ready = poll(descriptors.data(), descriptors.size(), timeout);
        if (ready > 0 && (descriptors[0].revents & POLLIN) != 0) {
            uint64_t count;
            ssize_t drained = read(fWakeEvent, &count, sizeof(count));
            (void)drained;
        }
        if (!fQuit.load()) {
            for (size_t i = 0; i < watches.size(); ++i) {
                XMacChangeData* watch = watches[i];
                if (ready > 0 && (descriptors[i + 1].revents & POLLIN) != 0)
                    _ReadEvents(watch);
                if (watch->IsActive() && watch->fDue != std::chrono::steady_clock::time_point() &&
                    watch->fDue <= std::chrono::steady_clock::now())
                    _Deliver(watch);
            }
        }
        for (XMacChangeData* watch : watches)
            watch->Release();
        watches.clear();
    }
}

}  // namespace nuxo
