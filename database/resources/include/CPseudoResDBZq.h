// The structure database store: pseudo-resources kept as records of the engine's table
// "Resources" (fields: 1 type, 2 number, 3 data blob or null, 4 little-endian flag, 5 stamp,
// 6 options, 7 name, 8 attributes, 9 modification time) of a structure file, of its customised
// twin, or of a client's local cache of a server's structure.
//
// Bookkeeping kept in the same table: the deletions record (type 0, number 0: 12-byte entries
// type, number, stamp; field 5 the stamp from which the list is complete) and the markers record
// (type 1, number 1: the 64-bit times of the last 20 writable openings). The database stamp is
// saved in the base's extra properties ("resman_stamp") only at a clean close and removed at a
// writable open, so a store that was not closed cleanly is seen at the next open.
//
// Every operation holds the store's (re-entrant) lock for its whole work, engine calls included:
// the store's lock comes before the engine's. Change notices are posted after it is released.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "CPseudoResContainer.h"
#include "CResEntry.h"
#include "dbzq/DBZqTypes.h"
#include "nuxo/VSyncObject.h"

class CDBZqContext;
class VZqServerUser;

// One deletion: the resource (type, number), or with type 0 every resource of the type held in
// the number, and the stamp the deletion took.
struct DeleteResourceSpec {
    uint32_t fType;
    int32_t fNumber;
    uint32_t fStamp;
    bool operator==(const DeleteResourceSpec&) const = default;
};

constexpr size_t kMaxResourceDeletions = 2000;
constexpr size_t kMaxResourceMarkers = 20;

// Reads a deletions blob: 12-byte entries, each value swapped when the blob is not little endian.
// False (and nothing read) when the size is no multiple of 12. Only the newest entries that fit
// are kept; outDroppedStamp receives the stamp of the newest entry dropped, or 0.
bool ReadResourceDeletions(const void* data, size_t size, bool littleEndian, std::deque<DeleteResourceSpec>& outEntries,
                           uint32_t& outDroppedStamp);
// Reads a markers blob of 8-byte values (the newest kMaxResourceMarkers kept). False when the
// size is no multiple of 8.
bool ReadResourceMarkers(const void* data, size_t size, bool littleEndian, std::vector<uint64_t>& outMarkers);

// A client-cache save failed: the runtime error dialog, plugged in by the application. False ends
// the program (status 1, an ERROR line); without a dialog the failure is answered (-1).
using ResSaveErrorDialogProc = bool (*)(nuxo::VError error);
void SetResSaveErrorDialog(ResSaveErrorDialogProc proc);

class CPseudoResDBZq : public CPseudoResContainer {
public:
    // How _AddResource treats field 3.
    enum WriteDataMode : int32_t { kWriteData = 0, kWriteNullData = 1, kKeepData = 2 };

    // The base may be null: the store then opens or creates its own on the file.
    CPseudoResDBZq(nuxo::VFile* file, bool readOnly, CPseudoResManager* manager, CDBZqBase* base, bool clientCache);
    ~CPseudoResDBZq() override;

    // Creates the base file (the creator and kind codes are not used here). True when the table
    // and the context exist.
    bool Create(uint32_t creator, uint32_t kind, bool makeIndexes, bool option);
    // Opens: 0, or -1 without base, table or context.
    virtual int16_t Init(bool link, bool makeIndexes, bool option);
    // Saving: the stamp (and, unless a client cache, the deletions) are written before closing.
    void Close(bool save) override;

    bool IsClientCache() const { return fClientCache; }
    CDBZqBase* GetBase() const { return fBase; }
    CDBZqTable* GetTable() const { return fTable; }
    CDBZqBaseContext* GetBaseContext() const { return fContext; }

    // The record number of (type, number), or -1.
    DBZqRecordID _GetRecordID(uint32_t type, int32_t number) const;
    uint32_t GetDatabaseStamp() const override;
    void UpdateCacheStamp(uint32_t stamp);
    uint64_t ReadCacheFileMarker();
    void WriteCacheFileMarker(uint64_t marker);
    // The customised twin, once companion stores exist; null for now.
    CPseudoResContainer* OpenCustFile(uint32_t kind, uint32_t creator);
    // Lists the (type, number) pairs held by more than one record; on a writable store the
    // record with the highest stamp keeps its number, and the others are renumbered (types in
    // the set) or deleted.
    void CheckDuplicateResources(const std::set<uint32_t>& renumberTypes,
                                 std::vector<std::pair<uint32_t, int32_t>>& outDuplicates);
    // Converts big-endian data in place; 0 when nothing was done.
    int16_t SwapToNative(uint32_t type, void* data, uint32_t size, bool littleEndian);

    // What the bookkeeping holds, for the maintenance tools and the client cache exchange.
    std::deque<DeleteResourceSpec> GetDeletions() const;
    uint32_t GetDeletionBaseStamp() const;
    std::vector<uint64_t> GetMarkers() const;

    // ---- reading
    Handle GetRes(uint32_t type, int32_t number, int16_t* outResult) override;
    int16_t GetResBlob(uint32_t type, int32_t number, bool flag, nuxo::VBlob& outBlob, bool* outNeedsSwap) override;
    int16_t ApplyToRes(uint32_t type, int32_t number, IPseudoResFunctor& functor) override;
    int32_t GetResSize(uint32_t type, int32_t number) override;
    int16_t GetResName(uint32_t type, int32_t number, nuxo::VString& outName) override;
    int32_t GetResID(uint32_t type, const nuxo::VString& name) override;
    int16_t GetResStamp(uint32_t type, int32_t number, uint32_t& outStamp) override;
    bool GetResModificationTime(uint32_t type, int32_t number, nuxo::VTime& outTime) override;
    bool FindID(uint32_t type, int32_t number) const override;
    Handle GetResConnect(uint32_t type, int32_t number) override;
    bool FindRes(Handle data) const override;
    bool GetResInfo(Handle data, int32_t* outNumber, uint32_t* outType) override;
    bool IsCrypted(Handle data) override;
    bool WasPurgeable(Handle data) override;
    int16_t GetIndResAttributes(uint32_t type, int32_t index, int32_t* outAttributes) override;

    // ---- lists
    std::vector<uint32_t>* GetTypeList() override;
    int32_t CompteTypes() const override;
    uint32_t GetIndTyp(int16_t index) const override;
    int32_t CountRes() override;
    int32_t CountRes(uint32_t type) override;
    std::vector<int32_t>* GetResIDList(uint32_t type) override;
    int16_t GetResIDList(uint32_t type, std::vector<int32_t>& ioNumbers) override;
    int16_t GetResIDListGreaterStamp(uint32_t type, uint32_t stamp, std::vector<int32_t>& ioNumbers) override;
    Handle GetIndRes(uint32_t type, int32_t index) override;
    int16_t GetIndResID(uint32_t type, int32_t index, int32_t* outNumber);
    Handle GetResNameList(uint32_t type) override;
    Handle GetResList() override;

    // ---- adding, rewriting, renaming, removing
    int16_t _AddResource(uint32_t type, int32_t number, WriteDataMode mode, const void* data, int32_t size,
                         const VResourceInfo& info, uint32_t stamp);
    virtual int16_t AddResDataNoNotify(VZqServerUser* client, const void* data, int32_t size, Handle handle,
                                       uint32_t type, int32_t number, const VResourceInfo& info, uint32_t* outStamp,
                                       bool swappable);
    int16_t AddResData(const void* data, int32_t size, uint32_t type, int32_t number, const VResourceInfo* info,
                       uint32_t* outStamp, bool swappable) override;
    int16_t AddResHandle(Handle data, uint32_t type, int32_t number, const VResourceInfo* info,
                         bool swappable) override;
    int16_t WriteResourceDataAndGetInfoNoNotify(VZqServerUser* client, uint32_t type, int32_t number,
                                                const void* data, uint32_t size, uint32_t* outOldStamp,
                                                uint32_t* outNewStamp, nuxo::VTime* outTime, nuxo::VString* outName);
    int16_t WriteResourceDataAndGetInfo(uint32_t type, int32_t number, const void* data, uint32_t size,
                                        uint32_t* outOldStamp, uint32_t* outNewStamp, VResourceInfo* outInfo);
    int16_t WriteResourceData(uint32_t type, int32_t number, const void* data, uint32_t size,
                              uint32_t* outStamp) override;
    int16_t WriteResource(Handle data) override;
    int16_t SetResNameAndGetStampNoNotify(VZqServerUser* client, uint32_t type, int32_t number,
                                          const nuxo::VString& name, uint32_t* outStamp);
    int16_t SetResName(uint32_t type, int32_t number, const nuxo::VString& name) override;
    int16_t RemoveResourceAndGetStampNoNotify(VZqServerUser* client, uint32_t type, int32_t number,
                                              uint32_t* outStamp);
    int16_t RemoveResource(uint32_t type, int32_t number) override;
    int16_t RemoveResourcesAndGetStampNoNotify(VZqServerUser* client, uint32_t type, uint32_t* outStamp);
    int16_t RemoveResources(uint32_t type) override;
    bool RemoveAll() override;

    // ---- memory and handles
    bool ActionRes(Handle data, int16_t action) override;
    int16_t SetPurgeable(uint32_t type, int32_t number, bool purgeable) override;
    int32_t LibereRes(int32_t bytes, int32_t other) override;
    bool ReloadRes(Handle data) override;

    // ---- free numbers
    int32_t UniqueID(uint32_t type, int16_t* outError) const override;
    int32_t UniqueID32(uint32_t type, int16_t* outError) const override;
    virtual int32_t UniqueID32_TwoTypes(uint32_t type, uint32_t otherType, int16_t* outError) const;

    // ---- a client's cache: the server decides stamps, names and times
    int16_t AddCachedResourceHandle(Handle data, uint32_t type, int32_t number, const VResourceInfo& info,
                                    uint32_t stamp);
    int16_t AddCachedResourceData(const void* data, uint32_t size, uint32_t type, int32_t number,
                                  const VResourceInfo& info, uint32_t stamp);
    int16_t AddCachedResourceNoData(uint32_t type, int32_t number, const VResourceInfo& info, uint32_t stamp);
    int16_t NullifyCachedResourceData(uint32_t type, int32_t number, const nuxo::VTime& time, uint32_t stamp);
    int16_t WriteCachedResource(const void* data, uint32_t size, uint32_t type, int32_t number, uint32_t stamp,
                                const nuxo::VTime& time, const nuxo::VString& name);
    int16_t SetCachedResourceName(uint32_t type, int32_t number, const nuxo::VString& name, uint32_t stamp);
    int16_t RemoveCachedResource(uint32_t type, int32_t number, bool dispose);
    int16_t RemoveCachedResources(uint32_t type, bool dispose);

protected:
    using Key = std::pair<uint32_t, int32_t>;

    // Record access, under the lock.
    CDBZqRecord* _LoadRecord(uint32_t type, int32_t number, bool forWriting) const;
    CDBZqSelection* _SelectType(uint32_t type) const;
    CDBZqQueryResult* _Query(uint32_t type, const nuxo::VValueSingle* name, uint32_t greaterStamp) const;
    int16_t _SaveRecord(CDBZqRecord* record);
    uint32_t _NewStamp() { return ++fDatabaseStamp; }
    void _DropCaches(uint32_t type);
    // The numbers of the type, sorted ascending, read one by one (for the free number rules).
    std::vector<std::pair<int32_t, bool>> _SortedNumbers(const std::vector<uint32_t>& types) const;

    // Memory map.
    CResEntry* _FindEntry(Handle data) const;
    int16_t _CreateEntry(uint32_t type, int32_t number, Handle data);
    int16_t _LoadResInMap(CDBZqRecord* record, Handle* outData);
    void _SetHandleInMap(Handle data, uint32_t type, int32_t number);
    void _SetDataInMap(const void* data, uint32_t size, uint32_t type, int32_t number);
    void _RemoveEntry(uint32_t type, int32_t number, bool dispose);

    // Opening and closing.
    void _CreateIndexes();
    bool _MakeContext();
    void _ReadDatabaseStamp(bool remove);
    uint32_t _GetMaxResourceStamp() const;
    void _ReadAndRemoveDeletionsResource();
    void _WriteDatabaseStamp();
    void _WriteDeletionsResource();
    void _ReadMarkersResource();
    void _ReadAndUpdateMarkersResource();
    void _RegisterDeletion(uint32_t type, int32_t number, uint32_t stamp);
    int16_t _WriteCached(uint32_t type, int32_t number, WriteDataMode mode, const void* data, uint32_t size,
                         const VResourceInfo& info, uint32_t stamp);

    CDBZqBase* fBase = nullptr;         // retained
    CDBZqBase* fOwnBase = nullptr;      // the base this store opened or created, closed at the end
    CDBZqTable* fTable = nullptr;       // retained
    CDBZqIndex* fIndex = nullptr;       // "TYPE and ID", retained, or null
    const bool fClientCache;
    CDBZqContext* fEngineContext = nullptr;
    CDBZqBaseContext* fContext = nullptr;
    mutable nuxo::VCriticalSection fLock;
    std::map<Key, CResEntry> fMap;
    uint32_t fDatabaseStamp = 0;
    bool fDeletionsLost = false;
    mutable std::vector<uint32_t>* fTypeList = nullptr;
    std::vector<int32_t>* fNumberList = nullptr;
    uint32_t fNumberListType = 0;
    std::deque<DeleteResourceSpec> fDeletions;
    uint32_t fDeletionBaseStamp = 0;
    std::vector<uint64_t> fMarkers;
    mutable std::map<uint32_t, std::set<int32_t>> fReserved;
};
