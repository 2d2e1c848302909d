// Named semaphores of one database tree: a process sets a semaphore by name and holds it until it
// clears it or closes; another process that sets the same name fails at once or waits up to a
// time-out. The list maps names to the semaphore objects that record their holders; it is locked
// only for its map, never while a process waits or a semaphore is signalled. Names are ordered
// by a collator fixed when the list is made (diacritics count), so the order never changes.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "nuxo/VSyncObject.h"

namespace nuxo {
class VCollator;
class VSemaphore;
}  // namespace nuxo

class VDBLanguageContext;

class VZqSemaphoreList : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // Orders names with the collator (the current task's when made), diacritics counting.
    VZqSemaphoreList();
    ~VZqSemaphoreList() override;
    VZqSemaphoreList(const VZqSemaphoreList&) = delete;
    VZqSemaphoreList& operator=(const VZqSemaphoreList&) = delete;

    // Whether the owner holds the name afterwards: its holder sets it again, anybody else fails.
    bool SetSemaphore(const nuxo::VString& inName, int32_t inOwner);
    // The same, waiting up to the time-out (milliseconds) for the holder to let go.
    bool SetSemaphoreWithTimeout(const nuxo::VString& inName, int32_t inOwner, int32_t inTimeoutMs);
    // Whether the holder cleared it (waiters wake); false when not set or held by another.
    bool ClearSemaphore(const nuxo::VString& inName, int32_t inOwner);
    // Whether the name is set; its holder, or 0.
    bool GetSemaphoreOwner(const nuxo::VString& inName, int32_t* outOwner);
    // Releases every semaphore of the owner and wakes their waiters.
    void AbortSemaphoresByOwner(int32_t inOwner);
    // Appends the set names in the list's order.
    void GetSemaphoreNames(std::vector<nuxo::VString>& outNames);
    // Counts additions, clears and releases by owner.
    uint32_t GetStamp();

    struct VStringLess_strict {
        nuxo::VCollator* fCollator;
        bool operator()(const nuxo::VString& inFirst, const nuxo::VString& inSecond) const;
    };

private:
    nuxo::VSemaphore* _AllocateNewSemaphore(int32_t inOwner);
    // Under the lock: sets the name for the owner; else, with outHeld, the holder's semaphore
    // retained for a wait.
    bool _Set(const nuxo::VString& inName, int32_t inOwner, nuxo::VSemaphore** outHeld);

    nuxo::VCollator* fCollator;  // retained
    std::map<nuxo::VString, nuxo::VSemaphore*, VStringLess_strict> fMap;  // retained
    nuxo::VSemaphore* fSpare = nullptr;  // retained
    nuxo::VCriticalSection fLock;
    uint32_t fStamp = 0;
};

// The application database's link to its server, as far as the language uses it: requests with
// a payload and a reply, in the connection's byte order.
class IZqServerLink {
public:
    virtual ~IZqServerLink() = default;
    // False when the request could not be answered.
    virtual bool SendRequest(uint16_t inCode, const std::vector<uint8_t>& inPayload, std::vector<uint8_t>& outReply) = 0;
    // Whether numbers go in the other byte order.
    virtual bool NeedsSwap() const { return false; }
};
// The link of a database opened from a server (null: none).
void SetApplicationServerLink(IZqServerLink* inLink);
IZqServerLink* GetApplicationServerLink();

// The language's entries: a name beginning with "$" is local to this program and loses its "$";
// any other name is global, held on the server when the database is opened from one, else in the
// same list (so "$x" and "x" are one semaphore locally). False without a list.
bool sema_SetSemaphore(VDBLanguageContext* inContext, const nuxo::VString& inName, int32_t inOwner);
bool sema_SetSemaphoreWithTimeout(VDBLanguageContext* inContext, const nuxo::VString& inName, int32_t inOwner,
                                  int32_t inTimeoutMs);
bool sema_ClearSemaphore(VDBLanguageContext* inContext, const nuxo::VString& inName, int32_t inOwner);
// On a client the owner is the server's answer negated (processes of the server are negative).
bool sema_GetSemaphoreOwner(VDBLanguageContext* inContext, const nuxo::VString& inName, int32_t* outOwner);
// 1 for a local name (given without its "$"), 2 for a global one (given unchanged).
int32_t sema_GetRangeFromDecoratedName(const nuxo::VString& inName, nuxo::VString* outName);
