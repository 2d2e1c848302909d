// The language state of one open database, shared by all its processes: it makes the language
// context of each process and keeps the registry of every context by ID. Roots form small trees
// (a mixed-mode root owns its interpreted and compiled roots, a component's root names the host's
// as parent); the database-wide state lives on the top owner (GetParentOwner), so a host, its
// components and the sub-roots share one registry and one lock.
//
// A context ID is ((n + 1) * 1024) + (root ID mod 1024), n being the program-wide context counter
// before its increment: its low 10 bits name the root that registered it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

class ILanguageDatabase;
class VDBLanguageContext;
class VZqSemaphoreList;
namespace nuxo {
class VIntlMgr;
}

// The lists of the database layer that a root or a process keeps for it (their classes live above
// the language): named sets and named selections.
enum EDatabaseListSlot : uint8_t { kNamedSetListSlot = 0, kNamedSelectionListSlot = 1, kDatabaseListSlots = 2 };

class VDBLanguageRoot : public nuxo::VObject, public nuxo::IRefCountable {
public:
    ~VDBLanguageRoot() override;
    VDBLanguageRoot(const VDBLanguageRoot&) = delete;
    VDBLanguageRoot& operator=(const VDBLanguageRoot&) = delete;

    virtual VDBLanguageRoot* GetRoot_interpreted() { return nullptr; }
    virtual VDBLanguageRoot* GetRoot_compiled() { return nullptr; }
    virtual void SetEpsilon(double epsilon) = 0;
    virtual double GetEpsilon() const = 0;
    virtual bool LinkComponents(ILanguageDatabase*) { return true; }

    // A new context for a process (reference count 1), or null. A host context (no parent) gets a
    // clone of the manager, and its collator: US English for the databases whose collation treats
    // letters apart that names must keep together (Czech, Turkish, Estonian, Lithuanian); a
    // component context shares its host's.
    VDBLanguageContext* CreateContext(VDBLanguageContext* parent, nuxo::VIntlMgr* manager);

    // Called by the contexts' constructor and destructor only.
    void RegisterLanguageContext(VDBLanguageContext* context, uint32_t* outID);
    void UnregisterLanguageContext(VDBLanguageContext* context);
    // The registered context (no reference added), within the rules: a cooperative asker reaches
    // cooperative contexts only, a preemptive asker only contexts of its own top owner; by root
    // (cooperative askers only), the first cooperative context of the root the ID names.
    VDBLanguageContext* GetLanguageContextByID(const VDBLanguageContext* asking, uint32_t id, bool byRoot);

    VDBLanguageRoot* GetParentOwner();
    VDBLanguageRoot* GetOwner() const { return fOwner; }
    void SetOwner(VDBLanguageRoot* owner) { fOwner = owner; }
    VDBLanguageRoot* GetParent() const { return fParent; }
    ILanguageDatabase* GetDatabase() const { return fDatabase; }
    uint32_t GetRootID() const { return fRootID; }
    bool WithUnicodeLanguage() const { return fUnicode; }

    void SetAboutCallback(const nuxo::VString& name);
    void GetAboutCallback(nuxo::VString& outName);
    void SetNextRestartUserParam(const nuxo::VString& text);
    nuxo::VString GetNextRestartUserParam();
    void SetFormulaCacheSize(int32_t size) { GetParentOwner()->fFormulaCacheSize = size; }
    int32_t GetFormulaCacheSize() { return GetParentOwner()->fFormulaCacheSize; }
    void SetAssertEnabledAllContexts(bool enabled);
    // The named semaphores: the first list from this root up through the roots that own it.
    VZqSemaphoreList* GetSemaphoreList();

    // Whether the host database is opened on a server (this program is its client).
    bool IsHostDatabaseRemote() const;

    // The interprocess list of the slot, kept by the top owner (no reference added); null until
    // published.
    nuxo::IRefCountable* GetDatabaseList(EDatabaseListSlot slot);
    // Publishes the list (the root takes the caller's reference) unless one is already there; the
    // list that stays. A list that loses the race is released here.
    nuxo::IRefCountable* PublishDatabaseList(EDatabaseListSlot slot, nuxo::IRefCountable* list);
    bool IsAssertEnabled() { return GetParentOwner()->fAssertEnabled; }

protected:
    VDBLanguageRoot(ILanguageDatabase* database, VDBLanguageRoot* parent, bool unicode);
    virtual VDBLanguageContext* DoCreateContext(VDBLanguageContext* parent, VDBLanguageContext* owner) = 0;
    // Called by the root that stands for a whole database (a component's too).
    void _CreateSemaphoreList();

private:
    ILanguageDatabase* fDatabase;  // not retained
    VZqSemaphoreList* fSemaphores = nullptr;  // retained
    VDBLanguageRoot* fParent;      // not retained
    VDBLanguageRoot* fOwner = nullptr;
    std::map<uint32_t, VDBLanguageContext*> fContextsByID;
    // By the registering root's full ID, so that roots whose IDs differ by a multiple of 1024 stay
    // apart; IDs only carry the low 10 bits, so a lookup by root goes through a registered context.
    std::map<uint32_t, std::vector<VDBLanguageContext*>> fContextsByRoot;
    nuxo::VString fAboutMethod;
    nuxo::VString fNextRestartUserParam;
    int32_t fFormulaCacheSize = 0;
    uint32_t fRootID;
    bool fUnicode;
    bool fAssertEnabled = true;
    std::recursive_mutex fLock;
    std::atomic<nuxo::IRefCountable*> fDatabaseLists[kDatabaseListSlots] = {};  // retained

    static std::atomic<uint32_t> sRootCounter;
    static std::atomic<uint32_t> sContextCounter;
};
