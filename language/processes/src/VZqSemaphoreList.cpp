#include "VZqSemaphoreList.h"

#include <atomic>
#include <chrono>

#include "LanguageDatabase.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageRoot.h"
#include "corelay/VSemaphore.h"
#include "nuxo/VCollator.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VTask.h"

namespace {

using Locker = nuxo::StLocker<nuxo::VCriticalSection>;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<IZqServerLink*> sServerLink{nullptr};

}  // namespace

bool VZqSemaphoreList::VStringLess_strict::operator()(const nuxo::VString& inFirst,
                                                      const nuxo::VString& inSecond) const {
    if (fCollator != nullptr)
        return fCollator->CompareString(inFirst.GetCPointer(), inFirst.GetLength(), inSecond.GetCPointer(),
                                        inSecond.GetLength(), true) == nuxo::CR_SMALLER;
    return inFirst.CompareToString(inSecond, true) == nuxo::CR_SMALLER;
}

VZqSemaphoreList::VZqSemaphoreList() : fCollator(nullptr), fMap(VStringLess_strict{nullptr}) {
    if (nuxo::VIntlMgr* manager = nuxo::VTask::GetCurrentIntlManager())
        if (manager->GetCollator() != nullptr)
            fCollator = manager->GetCollator()->Clone();
    fMap = std::map<nuxo::VString, nuxo::VSemaphore*, VStringLess_strict>(VStringLess_strict{fCollator});
}

VZqSemaphoreList::~VZqSemaphoreList() {
    for (auto& entry : fMap)
        entry.second->Release();
    fMap.clear();
    if (fSpare != nullptr)
        fSpare->Release();
    if (fCollator != nullptr)
        fCollator->Release();
}

nuxo::VSemaphore* VZqSemaphoreList::_AllocateNewSemaphore(int32_t inOwner) {
    // The spare is reused only when no waiter still holds it.
    if (fSpare != nullptr && fSpare->GetRefCount() == 1) {
        nuxo::VSemaphore* semaphore = fSpare;
        fSpare = nullptr;
        semaphore->Recycle(inOwner);
        return semaphore;
    }
    return new nuxo::VSemaphore(inOwner);
}

bool VZqSemaphoreList::_Set(const nuxo::VString& inName, int32_t inOwner, nuxo::VSemaphore** outHeld) {
    Locker lock(fLock);
    auto found = fMap.find(inName);
    if (found != fMap.end()) {
        if (found->second->GetOwner() == inOwner)
            return true;
        if (outHeld != nullptr) {
            found->second->Retain();
            *outHeld = found->second;
        }
        return false;
    }
    fMap.emplace(inName, _AllocateNewSemaphore(inOwner));
    ++fStamp;
    return true;
}

bool VZqSemaphoreList::SetSemaphore(const nuxo::VString& inName, int32_t inOwner) {
    return _Set(inName, inOwner, nullptr);
}

bool VZqSemaphoreList::SetSemaphoreWithTimeout(const nuxo::VString& inName, int32_t inOwner, int32_t inTimeoutMs) {
    const int64_t start = NowMs();
    for (;;) {
        nuxo::VSemaphore* held = nullptr;
        if (_Set(inName, inOwner, &held))
            return true;
        const int64_t left = start + inTimeoutMs - NowMs();
        bool signaled = false;
        if (held != nullptr) {
            signaled = left >= 1 && held->WaitSignaled(int32_t(left));
            held->Release();
        }
        // Signalled: the holder let go; another waiter may have taken it first, so try again
        // with the time left.
        if (!signaled)
            return false;
    }
}

bool VZqSemaphoreList::ClearSemaphore(const nuxo::VString& inName, int32_t inOwner) {
    nuxo::VSemaphore* cleared = nullptr;
    {
        Locker lock(fLock);
        auto found = fMap.find(inName);
        if (found != fMap.end() && found->second->GetOwner() == inOwner) {
            cleared = found->second;
            fMap.erase(found);
            if (fSpare != nullptr)
                fSpare->Release();
            fSpare = cleared;
            cleared->Retain();  // signalled below, outside the lock
        }
        ++fStamp;
    }
    if (cleared == nullptr)
        return false;
    cleared->Signal();
    cleared->Release();
    return true;
}

bool VZqSemaphoreList::GetSemaphoreOwner(const nuxo::VString& inName, int32_t* outOwner) {
    Locker lock(fLock);
    auto found = fMap.find(inName);
    if (outOwner != nullptr)
        *outOwner = found != fMap.end() ? found->second->GetOwner() : 0;
    return found != fMap.end();
}

void VZqSemaphoreList::AbortSemaphoresByOwner(int32_t inOwner) {
    std::vector<nuxo::VSemaphore*> released;
    {
        Locker lock(fLock);
        for (auto entry = fMap.begin(); entry != fMap.end();) {
            if (entry->second->GetOwner() == inOwner) {
                released.push_back(entry->second);
                entry = fMap.erase(entry);
            } else {
                ++entry;
            }
        }
        ++fStamp;
    }
    for (nuxo::VSemaphore* semaphore : released) {
        semaphore->Signal();
        semaphore->Release();
    }
}

void VZqSemaphoreList::GetSemaphoreNames(std::vector<nuxo::VString>& outNames) {
    Locker lock(fLock);
    for (const auto& entry : fMap)
        outNames.push_back(entry.first);
}

uint32_t VZqSemaphoreList::GetStamp() {
    Locker lock(fLock);
    return fStamp;
}

// ---- the language's entries

void SetApplicationServerLink(IZqServerLink* inLink) { sServerLink.store(inLink); }

IZqServerLink* GetApplicationServerLink() { return sServerLink.load(); }

int32_t sema_GetRangeFromDecoratedName(const nuxo::VString& inName, nuxo::VString* outName) {
    const bool local = inName.GetLength() > 0 && inName.GetCPointer()[0] == u'$';
    if (outName != nullptr) {
        *outName = inName;
        if (local)
            outName->Remove(1, 1);
    }
    return local ? 1 : 2;
}

namespace {

enum : uint8_t { kOpSet = 0, kOpSetWithTimeout = 1, kOpGetOwner = 2, kOpClear = 3 };

// Where a name lives: the list of the context's root, or (a global name of a database opened from
// a server) the server. Null list and false remote: nowhere.
struct SemaphoreTarget {
    VZqSemaphoreList* fList = nullptr;
    bool fRemote = false;
    nuxo::VString fName;
};

SemaphoreTarget TargetOf(VDBLanguageContext* inContext, const nuxo::VString& inName) {
    SemaphoreTarget target;
    const bool local = sema_GetRangeFromDecoratedName(inName, &target.fName) == 1;
    VDBLanguageRoot* root = inContext != nullptr ? inContext->GetRoot() : nullptr;
    if (!local && root != nullptr && root->GetDatabase() != nullptr && root->GetDatabase()->IsHostDatabaseRemote()) {
        target.fRemote = true;
        target.fName = inName;
        return target;
    }
    target.fList = root != nullptr ? root->GetSemaphoreList() : nullptr;
    return target;
}

// The server's reply to request 88, or 0 when it could not be asked.
int32_t AskServer(const nuxo::VString& inName, uint8_t inOperation, int32_t inTimeoutMs) {
    IZqServerLink* link = GetApplicationServerLink();
    if (link == nullptr)
        return 0;
    nuxo::VPtrStream stream;
    stream.SetNeedSwap(link->NeedsSwap());
    if (stream.OpenWriting() != nuxo::VE_OK)
        return 0;
    stream.PutValue(inName, false);
    stream.Put(inOperation);
    if (inOperation == kOpSetWithTimeout)
        stream.PutLongs(&inTimeoutMs, 1);
    stream.CloseWriting();
    const auto* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
    std::vector<uint8_t> payload(bytes, bytes + stream.GetDataSize());
    std::vector<uint8_t> reply;
    if (!link->SendRequest(88, payload, reply) || reply.size() < 4)
        return 0;
    nuxo::VPtrStream answer;
    answer.SetNeedSwap(link->NeedsSwap());
    if (answer.OpenWriting() != nuxo::VE_OK)
        return 0;
    answer.PutData(reply.data(), 4);
    answer.CloseWriting();
    int32_t value = 0;
    int32_t count = 1;
    if (answer.OpenReading() != nuxo::VE_OK)
        return 0;
    answer.GetLongs(&value, &count);
    answer.CloseReading();
    return value;
}

}  // namespace

bool sema_SetSemaphore(VDBLanguageContext* inContext, const nuxo::VString& inName, int32_t inOwner) {
    SemaphoreTarget target = TargetOf(inContext, inName);
    if (target.fRemote)
        return AskServer(target.fName, kOpSet, 0) != 0;
    return target.fList != nullptr && target.fList->SetSemaphore(target.fName, inOwner);
}

bool sema_SetSemaphoreWithTimeout(VDBLanguageContext* inContext, const nuxo::VString& inName, int32_t inOwner,
                                  int32_t inTimeoutMs) {
    SemaphoreTarget target = TargetOf(inContext, inName);
    if (target.fRemote)
        return AskServer(target.fName, kOpSetWithTimeout, inTimeoutMs) != 0;
    return target.fList != nullptr && target.fList->SetSemaphoreWithTimeout(target.fName, inOwner, inTimeoutMs);
}

bool sema_ClearSemaphore(VDBLanguageContext* inContext, const nuxo::VString& inName, int32_t inOwner) {
    SemaphoreTarget target = TargetOf(inContext, inName);
    if (target.fRemote)
        return AskServer(target.fName, kOpClear, 0) != 0;
    return target.fList != nullptr && target.fList->ClearSemaphore(target.fName, inOwner);
}

bool sema_GetSemaphoreOwner(VDBLanguageContext* inContext, const nuxo::VString& inName, int32_t* outOwner) {
    if (outOwner != nullptr)
        *outOwner = 0;
    SemaphoreTarget target = TargetOf(inContext, inName);
    if (target.fRemote) {
        const int32_t reply = AskServer(target.fName, kOpGetOwner, 0);
        if (outOwner != nullptr)
            *outOwner = -reply;
        return reply != 0;
    }
    return target.fList != nullptr && target.fList->GetSemaphoreOwner(target.fName, outOwner);
}
