// A store of pseudo-resources: structure objects kept as bytes under a four-character type and a
// signed 32-bit number, with a name, a stamp and a modification time. The kinds of store (the
// structure database, its customised twin, a legacy flat file, a client's cache of a server's
// structure) derive from this class and keep the default answers where they have nothing better;
// every default fails softly, without raising an error.
//
// A container registers itself in the table of containers when made and leaves it, and its
// manager's chain, when destroyed. The base class takes no lock: each store guards itself.
#pragma once

#include <cstdint>
#include <vector>

#include "ResourceHandles.h"
#include "nuxo/VBlob.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"

namespace nuxo {
class VFile;
}

class CPseudoResManager;
class VResourceInfo;

// Result codes of the container operations, shared with the manager.
constexpr int16_t kResOK = 0;
constexpr int16_t kResFailed = -1;
constexpr int16_t kResNoHolder = -3;     // no container holds the handle or has the resource
constexpr int16_t kResNoCurrent = -4;    // the manager has no current container
constexpr int16_t kResNotFound = -5;
constexpr int16_t kResNullData = -6;     // the resource exists but its data is null
constexpr int16_t kResReadOnly = -8;
constexpr int16_t kResNoFreeNumber = -9;
constexpr int16_t kResMemFull = -108;

// Actions of ActionRes.
enum EResAction : int16_t {
    kResActionLock = 1,
    kResActionUnlock = 2,
    kResActionPurgeable = 3,
    kResActionNotPurgeable = 4,
    kResActionDetach = 5,  // the caller now owns the handle
    kResActionWrite = 6
};

// Sizes of the entries of GetResList and GetResNameList.
constexpr int32_t kResListEntrySize = 20;
constexpr int32_t kResNameListEntrySize = 32;

class CPseudoResContainer;

// Decides, for Clone, whether and how each resource is copied.
class IResourceFilter {
public:
    virtual ~IResourceFilter() = default;
    // May replace the data handle (Clone frees the replacement after use), change the type the
    // copy is stored under, or clear ioGoOn to stop the whole copy; false skips the resource.
    virtual bool Filter(uint32_t type, int32_t number, bool crypted, Handle& ioData, uint32_t* ioNewType,
                        bool& ioGoOn) = 0;
};

// Called by ApplyToRes with a read-only view of a resource's data.
class IPseudoResFunctor {
public:
    virtual ~IPseudoResFunctor() = default;
    virtual void Apply(CPseudoResContainer* container, uint32_t type, int32_t number, const nuxo::VBlob& data) = 0;
};

using ResSwapProc = bool (*)(bool toNative, uint32_t type, int32_t size, void* data);

class CPseudoResContainer : public nuxo::VObject {
public:
    // Retains the file (may be null); takes a file number and, with a manager, announces itself.
    CPseudoResContainer(nuxo::VFile* file, bool readOnly, CPseudoResManager* manager);
    ~CPseudoResContainer() override;
    CPseudoResContainer(const CPseudoResContainer&) = delete;
    CPseudoResContainer& operator=(const CPseudoResContainer&) = delete;

    // ---- what every store shares
    nuxo::VFile* GetFile() const { return fFile; }
    CPseudoResManager* GetManager() const { return fManager; }
    uint32_t GetFileKind() const { return fFileKind; }
    void SetFileKind(uint32_t kind) { fFileKind = kind; }
    // The customised twin (owned), or null.
    CPseudoResContainer* GetCustFile() const { return fCustFile; }
    CPseudoResContainer* GetNext() const { return fNext; }
    void SetNext(CPseudoResContainer* next) { fNext = next; }
    bool IsReadOnly() const { return fReadOnly; }
    int16_t GetFileNumber() const { return fFileNumber; }
    void SetSwapProc(ResSwapProc proc) { fSwapProc = proc; }

    // When swap is wanted, converts stored or received data to native order (the swap
    // procedure's answer); else true.
    bool _SwapResource(bool swap, uint32_t type, int32_t size, void* data);
    // The same from native order to the stored or sent one.
    bool _SwapResourceEnvoi(bool swap, uint32_t type, int32_t size, void* data);

    // Copies every resource of the source into this container, which is emptied first.
    bool Clone(CPseudoResContainer* source, IResourceFilter* filter);

    // ---- the operations, with the answers of a store that has nothing better
    virtual int16_t AddResData(const void* data, int32_t size, uint32_t type, int32_t number,
                               const VResourceInfo* info, uint32_t* outStamp, bool swappable);
    virtual int16_t AddResHandle(Handle data, uint32_t type, int32_t number, const VResourceInfo* info,
                                 bool swappable);
    virtual int32_t GetResID(uint32_t type, const nuxo::VString& name);
    virtual int16_t GetResName(uint32_t type, int32_t number, nuxo::VString& outName);
    virtual int16_t SetResName(uint32_t type, int32_t number, const nuxo::VString& name);
    virtual Handle GetResNameList(uint32_t type);
    // A new vector owned by the caller.
    virtual std::vector<int32_t>* GetResIDList(uint32_t type);
    virtual int16_t GetResIDList(uint32_t type, std::vector<int32_t>& ioNumbers);
    virtual int16_t GetResIDListGreaterStamp(uint32_t type, uint32_t stamp, std::vector<int32_t>& ioNumbers);
    virtual std::vector<uint32_t>* GetTypeList();
    virtual int32_t GetResSize(uint32_t type, int32_t number);
    // From 1.
    virtual uint32_t GetIndTyp(int16_t index) const;
    // The handle stays the container's.
    virtual Handle GetRes(uint32_t type, int32_t number, int16_t* outResult);
    virtual int16_t GetResBlob(uint32_t type, int32_t number, bool flag, nuxo::VBlob& outBlob, bool* outNeedsSwap);
    virtual Handle GetIndRes(uint32_t type, int32_t index);
    virtual int16_t ApplyToRes(uint32_t type, int32_t number, IPseudoResFunctor& functor);
    virtual int16_t RemoveResource(uint32_t type, int32_t number);
    virtual int16_t RemoveResources(uint32_t type);
    virtual bool WasPurgeable(Handle data);
    virtual int32_t CompteTypes() const;
    virtual Handle GetResConnect(uint32_t type, int32_t number);
    virtual bool GetResInfo(Handle data, int32_t* outNumber, uint32_t* outType);
    virtual bool ReloadRes(Handle data);
    virtual Handle GetResList();
    virtual int16_t WriteResource(Handle data);
    virtual int16_t WriteResourceData(uint32_t type, int32_t number, const void* data, uint32_t size,
                                      uint32_t* outStamp);
    virtual bool FindID(uint32_t type, int32_t number) const;
    virtual int32_t LibereRes(int32_t bytes, int32_t other);
    // Closes the customised file, then destroys this container: Close ends its life.
    virtual void Close(bool save);
    virtual bool FindRes(Handle data) const;
    virtual bool IsCrypted(Handle data);
    virtual bool HLockRes(Handle data);
    virtual bool HUnlockRes(Handle data);
    virtual bool HPurgeRes(Handle data);
    virtual bool HUnpurgeRes(Handle data);
    virtual int16_t SetPurgeable(uint32_t type, int32_t number, bool purgeable);
    virtual bool DetachRes(Handle data);
    virtual int16_t GetIndResAttributes(uint32_t type, int32_t index, int32_t* outAttributes);
    virtual int16_t GetResStamp(uint32_t type, int32_t number, uint32_t& outStamp);
    virtual bool GetResModificationTime(uint32_t type, int32_t number, nuxo::VTime& outTime);
    virtual int32_t CountRes(uint32_t type);
    virtual int32_t CountRes();
    virtual int32_t UniqueID(uint32_t type, int16_t* outError) const;
    virtual int32_t UniqueID32(uint32_t type, int16_t* outError) const;
    virtual bool RemoveAll();
    virtual uint32_t GetDatabaseStamp() const;
    virtual uint32_t CacheFileKind();
    virtual bool ActionRes(Handle data, int16_t action);

protected:
    friend class CPseudoResManager;

    // Forgets the customised file without closing it (its owner closed it).
    void _ForgetCustFile() { fCustFile = nullptr; }
    void _SetCustFile(CPseudoResContainer* file) { fCustFile = file; }

    nuxo::VFile* fFile;             // retained, may be null
    CPseudoResManager* fManager;    // may be null: a store used alone
    uint32_t fFileKind = 0;
    CPseudoResContainer* fCustFile = nullptr;  // owned
    CPseudoResContainer* fNext = nullptr;
    const bool fReadOnly;
    uint8_t fClientFlags[3] = {0, 0, 0};
    int16_t fFileNumber = 0;
    ResSwapProc fSwapProc;
};

// The program's byte-order conversion of resources, installed by the layer that knows every
// legacy type. Containers made before keep the procedure they were made with; without one, a
// conversion fails (answers false) and leaves the data as it is.
void SetResourceSwapProc(ResSwapProc proc);
ResSwapProc GetResourceSwapProc();
