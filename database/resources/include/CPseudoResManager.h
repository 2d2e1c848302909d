// The pseudo-resource manager of the program: it chains the containers an open database reads
// its structure objects from and answers the operations by type and number, and by data handle,
// searching the containers in a fixed order. The chain is last-in first-out: each AddResFile
// puts a container in front and makes it current; a search visits the current container and
// then the ones added before it. Creating and listing use the current container alone.
//
// Also the program-wide table of containers by file number (index + 1; freed slots are reused
// first), with its own lock.
//
// Locks: the manager's lock is taken before a container's (and so before the engine's); the
// searches by type and number call the containers under it, the operations by handle and the
// removals find the container under it and call it after releasing it.
#pragma once

#include <cstdint>
#include <vector>

#include "CPseudoResContainer.h"
#include "nuxo/VObject.h"
#include "nuxo/VSyncObject.h"

class CDBZqBase;
class CPseudoResDBZq;

class CPseudoResManager : public nuxo::VObject {
public:
    CPseudoResManager() = default;
    // Containers still alive forget this manager.
    ~CPseudoResManager() override;
    CPseudoResManager(const CPseudoResManager&) = delete;
    CPseudoResManager& operator=(const CPseudoResManager&) = delete;

    // Makes the program's manager (once) and answers it.
    static CPseudoResManager* InitManager();
    // The program's manager, or null before InitManager.
    static CPseudoResManager* GetManager();

    // ---- the table of containers
    static int16_t RegisterResContainer(CPseudoResContainer* container);
    // Null when the number is not in 1..size or its slot is free.
    static CPseudoResContainer* FindFileByID(int16_t number);

    // ---- the chain
    void AddResFile(CPseudoResContainer* container);
    // Only a container of the chain becomes current.
    void SetCurFile(CPseudoResContainer* container);
    CPseudoResContainer* GetCurFile() const;
    // Records the structure database's container and marks it "BAS5".
    void SetDBResFalse(CPseudoResContainer* container);
    CPseudoResContainer* GetDBResFile() const;
    void ResFileCreated(CPseudoResContainer* container);

    // ---- by type and number, from the current container on
    // -4 without current container.
    int16_t AddRes(Handle data, uint32_t type, int32_t number, bool swappable);
    // A new vector owned by the caller, or null without current container.
    std::vector<int32_t>* GetResIDList(uint32_t type);
    int32_t CountRes(uint32_t type);
    Handle GetRes(uint32_t type, int32_t number, int16_t* outResult);
    int32_t GetResSize(uint32_t type, int32_t number);
    int32_t GetResID(uint32_t type, const nuxo::VString& name);
    int16_t GetResName(uint32_t type, int32_t number, nuxo::VString& outName);
    int16_t SetResName(uint32_t type, int32_t number, const nuxo::VString& name);
    CPseudoResContainer* FindID(uint32_t type, int32_t number) const;
    Handle GetResConnect(uint32_t type, int32_t number);
    int16_t RemoveResource(uint32_t type, int32_t number);
    int16_t GetResStamp(uint32_t type, int32_t number, uint32_t& outStamp);
    bool GetResModificationTime(uint32_t type, int32_t number, nuxo::VTime& outTime);

    // ---- by handle: the holder is the first container, in creation order, that holds it
    CPseudoResContainer* FindRes(Handle data) const;
    CPseudoResContainer* HomeRes(Handle data) const { return FindRes(data); }
    int16_t WriteResource(Handle data);
    // Without holder: type "!!!!", number -10000, false.
    bool GetResInfo(Handle data, int32_t* outNumber, uint32_t* outType);
    bool ReloadRes(Handle data);
    void ActionRes(Handle data, int16_t action);
    void HLockRes(Handle data) { ActionRes(data, kResActionLock); }
    void HUnlockRes(Handle data) { ActionRes(data, kResActionUnlock); }
    void HPurgeRes(Handle data) { ActionRes(data, kResActionPurgeable); }
    void HUnpurgeRes(Handle data) { ActionRes(data, kResActionNotPurgeable); }
    void DetachRes(Handle data) { ActionRes(data, kResActionDetach); }

    // ---- opening: the structure database's store on the file (and on the base, when given),
    // linked into the chain, with its indexes; null when it cannot be opened.
    CPseudoResDBZq* OpenDBZq(nuxo::VFile* file, CDBZqBase* base, bool readOnly);

private:
    friend class CPseudoResContainer;
    friend class CPseudoResDBZq;
    static void _UnregisterResContainer(CPseudoResContainer* container);
    // Unlinks a container that is being destroyed from the chain and the lists.
    void _ResFileDestroyed(CPseudoResContainer* container);
    bool _InChain(const CPseudoResContainer* container) const;

    mutable nuxo::VCriticalSection fLock;
    CPseudoResContainer* fCurrent = nullptr;
    CPseudoResContainer* fFirst = nullptr;
    CPseudoResContainer* fStructure = nullptr;
    std::vector<CPseudoResContainer*> fAll;  // creation order
};
