// The file-system notifier: the list of watches, change messages and delivery to the handlers.
// A change message reaches its notifier only while its watch is active, under the notifiers'
// life lock, which a notifier takes exclusively to deactivate its watches before it dies: a
// message executed late, on any task, never touches a destroyed notifier or a forgotten handler.
#include "nuxo/VFileSystemNotifier.h"

#include <algorithm>
#include <shared_mutex>

#include "nuxo/VFolder.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/XMacFileSystemNotification.h"

namespace nuxo {

namespace {

std::shared_mutex& LifeLock() {
    static std::shared_mutex sLock;
    return sLock;
}

}  // namespace

// ---- VChangeData

VFileSystemNotifier::VChangeData::VChangeData(const VFilePath& inFolder, uint32_t inMask, IEventHandler* inHandler,
                                              VTask* inTask, XMacFileSystemNotification* inPlatform)
    : fFolderPath(inFolder), fMask(inMask), fHandler(inHandler), fTask(inTask), fPlatform(inPlatform) {
    if (fTask != nullptr)
        fTask->Retain();
}

VFileSystemNotifier::VChangeData::~VChangeData() {
    if (fTask != nullptr)
        fTask->Release();
}

// ---- VChangeMessage

VFileSystemNotifier::VChangeMessage::VChangeMessage(VFileSystemNotifier* inNotifier, VChangeData* inWatch)
    : fNotifier(inNotifier), fWatch(inWatch) {
    fWatch->Retain();
}

VFileSystemNotifier::VChangeMessage::~VChangeMessage() { fWatch->Release(); }

void VFileSystemNotifier::VChangeMessage::DoExecute() {
    std::shared_lock<std::shared_mutex> life(LifeLock());
    if (fWatch->IsActive())
        fNotifier->EventSignaledCallback(fWatch);
}

// ---- VFileSystemNotifier

VFileSystemNotifier::VFileSystemNotifier() : fPlatform(new XMacFileSystemNotification(this)) {}

VFileSystemNotifier::~VFileSystemNotifier() {
    std::vector<VChangeData*> watches;
    {
        std::unique_lock<std::shared_mutex> life(LifeLock());
        StLocker lock(&fLock);
        watches.swap(fWatches);
        for (VChangeData* watch : watches) {
            watch->fActive.store(false);
            watch->fHandler = nullptr;
        }
    }
    for (size_t i = watches.size(); i-- > 0;) {
        fPlatform->StopWatchingForChanges(watches[i], i == 0);
        watches[i]->Release();
    }
    // Joins the thread, which may still be recording into the watches released above.
    delete fPlatform;
}

VError VFileSystemNotifier::StartWatchingForChanges(const VFolder& inFolder, uint32_t inMask, IEventHandler* inHandler,
                                                    int32_t inLatencyMs) {
    StLocker lock(&fLock);
    // Paths name the same folder only when their texts are equal: names differing in case or
    // accents are different folders here.
    const VString& path = inFolder.GetPathRef().GetPath();
    for (VChangeData* watch : fWatches) {
        if (watch->fHandler == inHandler && watch->fFolderPath.GetPath().EqualToStringRaw(path))
            return VE_FS_NOTIFICATION_ALREADY_WATCHED;
    }
    return fPlatform->StartWatchingForChanges(inFolder, inMask, inHandler, inLatencyMs);
}

VError VFileSystemNotifier::StopWatchingForChanges(const VFolder& inFolder, IEventHandler* inHandler) {
    VChangeData* found = nullptr;
    bool last = false;
    {
        StLocker lock(&fLock);
        const VString& path = inFolder.GetPathRef().GetPath();
        auto it = std::find_if(fWatches.begin(), fWatches.end(), [&](VChangeData* watch) {
            return watch->fHandler == inHandler && watch->fFolderPath.GetPath().EqualToStringRaw(path);
        });
        if (it == fWatches.end())
            return VE_FS_NOTIFICATION_NOT_WATCHED;
        found = *it;
        fWatches.erase(it);
        last = fWatches.empty();
        found->fActive.store(false);
        found->fHandler = nullptr;
        found->fChanges.clear();
    }
    VError result = fPlatform->StopWatchingForChanges(found, last);
    found->Release();
    return result;
}

void VFileSystemNotifier::PushChangeData(VChangeData* inWatch) {
    StLocker lock(&fLock);
    inWatch->Retain();
    fWatches.push_back(inWatch);
}

void VFileSystemNotifier::AddChange(VChangeData* inWatch, const VFilePath& inPath, uint32_t inKind) {
    StLocker lock(&fLock);
    if (inWatch->IsActive())
        inWatch->fChanges.push_back(VChange{inPath, inKind});
}

void VFileSystemNotifier::SignalChange(VChangeData* inWatch) {
    VTask* task = inWatch->GetTask();
    if (task == nullptr)
        return;
    auto* message = new VChangeMessage(this, inWatch);
    message->PostTo(task);
    message->Release();
}

void VFileSystemNotifier::EventSignaledCallback(VChangeData* inWatch) {
    StLocker lock(&fLock);
    std::vector<VChange> changes;
    changes.swap(inWatch->fChanges);
    std::vector<VFilePath> run;
    uint32_t kind = 0;
    // The handler is read again before each call: it may stop its own watch while it runs.
    auto flush = [&]() {
        if (!run.empty() && inWatch->fHandler != nullptr)
            inWatch->fHandler->HandleFileSystemChanges(run, kind);
        run.clear();
    };
    for (VChange& change : changes) {
        if (change.fKind != kind) {
            flush();
            kind = change.fKind;
        } else if (!run.empty() && run.back().GetPath().EqualToStringRaw(change.fPath.GetPath())) {
            continue;
        }
        run.push_back(std::move(change.fPath));
    }
    flush();
}

}  // namespace nuxo
