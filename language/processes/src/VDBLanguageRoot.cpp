// The language root of a database: context creation, the registry of contexts by ID and the
// database-wide language settings kept on the top owner.
#include "VDBLanguageRoot.h"

#include "LanguageDatabase.h"
#include "VZqSemaphoreList.h"
#include "VDBLanguageContext.h"
#include "nuxo/VCollator.h"
#include "nuxo/VIntlMgr.h"

std::atomic<uint32_t> VDBLanguageRoot::sRootCounter{0};
std::atomic<uint32_t> VDBLanguageRoot::sContextCounter{0};

VDBLanguageRoot::VDBLanguageRoot(ILanguageDatabase* database, VDBLanguageRoot* parent, bool unicode)
    : fDatabase(database), fParent(parent), fRootID(sRootCounter.fetch_add(1) + 1), fUnicode(unicode) {
    if (parent != nullptr) fAssertEnabled = parent->GetParentOwner()->fAssertEnabled;
}

VDBLanguageRoot::~VDBLanguageRoot() {
    if (fSemaphores != nullptr)
        fSemaphores->Release();
    for (auto& list : fDatabaseLists)
        if (nuxo::IRefCountable* held = list.exchange(nullptr)) held->Release();
}

bool VDBLanguageRoot::IsHostDatabaseRemote() const { return fDatabase != nullptr && fDatabase->IsHostDatabaseRemote(); }

nuxo::IRefCountable* VDBLanguageRoot::GetDatabaseList(EDatabaseListSlot slot) {
    return GetParentOwner()->fDatabaseLists[slot].load(std::memory_order_acquire);
}

nuxo::IRefCountable* VDBLanguageRoot::PublishDatabaseList(EDatabaseListSlot slot, nuxo::IRefCountable* list) {
    nuxo::IRefCountable* expected = nullptr;
    std::atomic<nuxo::IRefCountable*>& held = GetParentOwner()->fDatabaseLists[slot];
    if (held.compare_exchange_strong(expected, list, std::memory_order_acq_rel)) return list;
    if (list != nullptr) list->Release();
    return expected;
}

VDBLanguageRoot* VDBLanguageRoot::GetParentOwner() {
    VDBLanguageRoot* root = fOwner != nullptr ? fOwner : this;
    root = root->fParent != nullptr ? root->fParent : root;
    return root->fOwner != nullptr ? root->fOwner : root;
}

namespace {

// Collations that order letters apart which the language's names treat as one.
bool NeedsUSCollation(nuxo::DialectCode dialect) {
    return dialect == 1029 || dialect == 1055 || dialect == 1061 || dialect == 1063;
}

}  // namespace

VDBLanguageContext* VDBLanguageRoot::CreateContext(VDBLanguageContext* parent, nuxo::VIntlMgr* manager) {
    VDBLanguageContext* context = DoCreateContext(parent, nullptr);
    if (context == nullptr) return nullptr;
    VDBLanguageContext* top = context->GetParentOwner();
    if (parent == nullptr && manager != nullptr) {
        nuxo::VIntlMgr* clone = manager->Clone();
        top->SetIntlMgr(clone);
        if (clone != nullptr && clone->GetCollator() != nullptr) {
            if (NeedsUSCollation(clone->GetCollator()->GetDialectCode())) {
                nuxo::VCollator* us = nuxo::VCollator_system::Create(1033);
                top->SetCollator(us);
                if (us != nullptr) us->Release();
            } else {
                top->SetCollator(clone->GetCollator());
            }
        }
        if (clone != nullptr) clone->Release();
    }
    if (top->GetIntlMgr() == nullptr || top->GetCollator() == nullptr) {
        context->Release();
        return nullptr;
    }
    context->InitSystemVariables();
    return context;
}

void VDBLanguageRoot::RegisterLanguageContext(VDBLanguageContext* context, uint32_t* outID) {
    VDBLanguageRoot* top = GetParentOwner();
    std::lock_guard<std::recursive_mutex> lock(top->fLock);
    uint32_t id;
    // A counter that went round must not hand out an ID still in use.
    do {
        id = (sContextCounter.fetch_add(1) + 1) * 1024 + fRootID % 1024;
    } while (id < 1024 || top->fContextsByID.count(id) != 0);
    top->fContextsByID[id] = context;
    top->fContextsByRoot[fRootID].push_back(context);
    *outID = id;
}

void VDBLanguageRoot::UnregisterLanguageContext(VDBLanguageContext* context) {
    VDBLanguageRoot* top = GetParentOwner();
    std::lock_guard<std::recursive_mutex> lock(top->fLock);
    top->fContextsByID.erase(context->GetContextID());
    auto found = top->fContextsByRoot.find(fRootID);
    if (found == top->fContextsByRoot.end()) return;
    auto& contexts = found->second;
    for (auto it = contexts.begin(); it != contexts.end(); ++it) {
        if (*it == context) {
            contexts.erase(it);
            break;
        }
    }
    if (contexts.empty()) top->fContextsByRoot.erase(found);
}

VDBLanguageContext* VDBLanguageRoot::GetLanguageContextByID(const VDBLanguageContext* asking, uint32_t id,
                                                            bool byRoot) {
    VDBLanguageRoot* top = GetParentOwner();
    std::lock_guard<std::recursive_mutex> lock(top->fLock);
    if (!byRoot) {
        auto found = top->fContextsByID.find(id);
        if (found == top->fContextsByID.end()) return nullptr;
        VDBLanguageContext* context = found->second;
        if (!asking->IsPreemptive()) return context->IsPreemptive() ? nullptr : context;
        return context->GetParentOwner() == asking->GetParentOwner() ? context : nullptr;
    }
    if (asking->IsPreemptive()) return nullptr;
    // The root is the one that registered the context of that ID when it still exists; else the
    // newest root whose ID has those low bits.
    uint32_t rootID = 0;
    if (auto found = top->fContextsByID.find(id); found != top->fContextsByID.end())
        rootID = found->second->GetRoot()->GetRootID();
    else
        for (const auto& entry : top->fContextsByRoot)
            if (entry.first % 1024 == id % 1024) rootID = entry.first;
    auto contexts = top->fContextsByRoot.find(rootID);
    if (contexts == top->fContextsByRoot.end()) return nullptr;
    for (VDBLanguageContext* context : contexts->second)
        if (!context->IsPreemptive()) return context;
    return nullptr;
}

void VDBLanguageRoot::SetAboutCallback(const nuxo::VString& name) { GetParentOwner()->fAboutMethod = name; }

void VDBLanguageRoot::GetAboutCallback(nuxo::VString& outName) { outName = GetParentOwner()->fAboutMethod; }

void VDBLanguageRoot::SetNextRestartUserParam(const nuxo::VString& text) {
    VDBLanguageRoot* top = GetParentOwner();
    std::lock_guard<std::recursive_mutex> lock(top->fLock);
    top->fNextRestartUserParam = text;
}

nuxo::VString VDBLanguageRoot::GetNextRestartUserParam() {
    VDBLanguageRoot* top = GetParentOwner();
    std::lock_guard<std::recursive_mutex> lock(top->fLock);
    return top->fNextRestartUserParam;
}

void VDBLanguageRoot::SetAssertEnabledAllContexts(bool enabled) {
    VDBLanguageRoot* top = GetParentOwner();
    std::lock_guard<std::recursive_mutex> lock(top->fLock);
    top->fAssertEnabled = enabled;
}

void VDBLanguageRoot::_CreateSemaphoreList() {
    if (fSemaphores == nullptr)
        fSemaphores = new VZqSemaphoreList;
}

VZqSemaphoreList* VDBLanguageRoot::GetSemaphoreList() {
    for (VDBLanguageRoot* root = this; root != nullptr; root = root->fOwner)
        if (root->fSemaphores != nullptr)
            return root->fSemaphores;
    return nullptr;
}
