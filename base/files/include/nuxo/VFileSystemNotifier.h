// File-system notifications: a task watches a folder tree and is told, in its own message loop,
// which entries were created, deleted or modified below it.
// The notifier's lock guards the list of watches and each watch's pending changes; handlers run
// with it held, on the task that started the watch. A stopped watch forgets its handler at once,
// so change messages still queued for it deliver nothing.
#pragma once

#include <atomic>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VMessage.h"
#include "nuxo/VObject.h"
#include "nuxo/VSyncObject.h"

namespace nuxo {

class VFolder;
class VTask;
class XMacFileSystemNotification;

// Returned (never pushed) by the notifier.
constexpr VError VE_FS_NOTIFICATION_NOT_WATCHED = MakeNuxoError(650);
constexpr VError VE_FS_NOTIFICATION_ALREADY_WATCHED = MakeNuxoError(659);

class VFileSystemNotifier : public VObject {
public:
    // Bits of a watch's mask; a change carries one.
    enum EventKind : uint32_t {
        kFileModified = 1,  // a file's modification time changed (folders never report it)
        kFileAdded = 2,
        kFileDeleted = 4,
    };

    class IEventHandler {
    public:
        virtual ~IEventHandler() = default;
        // POSIX-built paths, folder paths ending with the separator, all of one kind.
        virtual void HandleFileSystemChanges(const std::vector<VFilePath>& inPaths, uint32_t inKind) = 0;
    };

    struct VChange {
        VFilePath fPath;
        uint32_t fKind;
    };

    // One watch: a folder, the kinds asked for, the handler (not retained) and the task that
    // started it (retained), with the changes not yet delivered.
    class VChangeData : public VObject, public IRefCountable {
    public:
        VChangeData(const VFilePath& inFolder, uint32_t inMask, IEventHandler* inHandler, VTask* inTask,
                    XMacFileSystemNotification* inPlatform);
        ~VChangeData() override;
        VChangeData(const VChangeData&) = delete;
        VChangeData& operator=(const VChangeData&) = delete;

        const VFilePath& GetFolderPath() const { return fFolderPath; }
        uint32_t GetMask() const { return fMask; }
        IEventHandler* GetHandler() const { return fHandler; }
        VTask* GetTask() const { return fTask; }
        XMacFileSystemNotification* GetPlatform() const { return fPlatform; }
        // False once stopped: nothing more is recorded or delivered.
        bool IsActive() const { return fActive.load(); }

    private:
        friend class VFileSystemNotifier;
        VFilePath fFolderPath;
        uint32_t fMask;
        IEventHandler* fHandler;  // guarded by the notifier's lock; cleared when stopped
        VTask* fTask;             // retained; null when the watch was started outside a task
        std::vector<VChange> fChanges;  // guarded by the notifier's lock
        XMacFileSystemNotification* fPlatform;
        std::atomic<bool> fActive{true};
    };

    // Posted to the watching task; keeps its watch alive until executed.
    class VChangeMessage : public VMessage {
    public:
        VChangeMessage(VFileSystemNotifier* inNotifier, VChangeData* inWatch);
        ~VChangeMessage() override;
        void DoExecute() override;

    private:
        VFileSystemNotifier* fNotifier;  // not retained; reached only while the watch is active
        VChangeData* fWatch;             // retained
    };

    VFileSystemNotifier();
    ~VFileSystemNotifier() override;
    VFileSystemNotifier(const VFileSystemNotifier&) = delete;
    VFileSystemNotifier& operator=(const VFileSystemNotifier&) = delete;

    // The process's notifier: the one the process IPC object made, or null.
    static VFileSystemNotifier* Instance();

    // 659 when the folder is already watched for that handler; a 'POSX' code when the system
    // refuses the watch (a folder that does not exist gives ENOENT). The latency is how long
    // events are gathered into one batch.
    VError StartWatchingForChanges(const VFolder& inFolder, uint32_t inMask, IEventHandler* inHandler,
                                   int32_t inLatencyMs);
    // 650 when no watch of that folder has that handler.
    VError StopWatchingForChanges(const VFolder& inFolder, IEventHandler* inHandler);

    // Posts a change message for the watch to its task (nothing without a task).
    void SignalChange(VChangeData* inWatch);
    // Hands the watch's pending changes to its handler, in runs of one kind.
    void EventSignaledCallback(VChangeData* inWatch);
    // Appends the watch, retained, to the list.
    void PushChangeData(VChangeData* inWatch);
    // Appends a change to the watch's pending ones, under the lock.
    void AddChange(VChangeData* inWatch, const VFilePath& inPath, uint32_t inKind);

private:
    XMacFileSystemNotification* fPlatform;  // owned
    VCriticalSection fLock;
    std::vector<VChangeData*> fWatches;  // retained, in the order started
};

}  // namespace nuxo
