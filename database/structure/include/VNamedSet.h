// Named sets: a set of records of one table kept under a name, for one process or for all the
// processes of a database. The content is an engine set; the named set adds its table, its name,
// the record that was current when it was made (with that record's position in the selection it
// came from), a lock once it is shared, and a modification stamp that observers compare.
//
// Lists keep named sets by name (names compared by the base library's language-aware comparison,
// diacritics not significant). A process's list has no lock; the interprocess list of a database
// and every set stored in it have their own recursive lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "nuxo/VSyncObject.h"

class CDBZqBaseContext;
class CDBZqSelection;
class CDBZqSet;
class VDBBaseContext;
class VDBLanguageContext;
class VDBLanguageRoot;
namespace nuxo {
class VStream;
}

// Where a named set lives: the process's list (on the server for a client's plain names), the
// database's interprocess list, or the client's own process list.
enum ENamedSetRange : int32_t { kNamedSetProcess = 1, kNamedSetInterprocess = 2, kNamedSetClient = 3 };

// Names compared as the language compares them, diacritics not significant.
struct VNameOrder {
    bool operator()(const nuxo::VString& a, const nuxo::VString& b) const {
        return a.CompareToString(b, false) == nuxo::CR_SMALLER;
    }
};

class VNamedSet : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // Set creations so far: a new set's stamp is this count shifted left by 16 bits.
    static std::atomic<uint32_t> sSequence;

    // A named set over the engine set (retained; the caller keeps its own reference).
    VNamedSet(int16_t inTable, const nuxo::VString& inName, CDBZqSet* inSet, int32_t inCurrentRecord,
              int32_t inPositionHint);
    ~VNamedSet() override;
    VNamedSet(const VNamedSet&) = delete;
    VNamedSet& operator=(const VNamedSet&) = delete;

    // An empty set of the table; null when the engine gives no set.
    static VNamedSet* Create(int16_t inTable, const nuxo::VString& inName);
    // Same table, current record and hint, a clone of the content, no lock, a fresh stamp; null
    // when the engine gives no clone.
    VNamedSet* Clone(const nuxo::VString& inName);

    int16_t GetTableNo() const { return fTable; }
    const nuxo::VString& GetName() const { return fName; }
    int32_t GetCurrentRecord() const { return fCurrentRecord; }
    int32_t GetPositionHint() const { return fPositionHint; }
    void SetCurrentRecord(int32_t inRecord) { fCurrentRecord = inRecord; }
    uint32_t GetStamp() const { return fStamp; }
    // A set received from the server takes the server's stamp.
    void SetStamp(uint32_t inStamp) { fStamp = inStamp; }
    // The set's lock (null unless it was stored in a shared list).
    nuxo::VCriticalSection* GetLock() const { return fLock.get(); }
    // Called by a shared list when it stores the set: the set keeps the lock for life.
    void MakeLock();
    // The engine set, no reference added (valid while the set is locked and unchanged).
    CDBZqSet* GetDBZqSet() const { return fSet.Get(); }

    int32_t Count() const;
    bool IsSelected(int32_t inRecord) const;
    void Set(int32_t inRecord);
    void Unset(int32_t inRecord);
    void UnsetAll();
    // The next member from that record number on (0: the first), -1 when none.
    int32_t Next(int32_t inRecord) const;
    // Starts the set again empty (or, when no new set can be made, clears every bit).
    void DeAllocate();
    // Hands the engine set (and its reference) over, keeping a new empty one; null, and nothing
    // changed, when no new set can be made.
    CDBZqSet* ForgetDBZqSet();

    // The records as a new engine selection; with outPosition, the position of the set's current
    // record in it (see the algorithm in the source).
    CDBZqSelection* CreateSelection(CDBZqBaseContext* inContext, int32_t* outPosition = nullptr);
    // The content becomes the records of the table's current selection in the process.
    void SetAllFromCurrentSelection(VDBBaseContext* inContext);
    // The table's current selection becomes the set's records (the current record does not move).
    void CopyToCurrentSelection(VDBBaseContext* inContext);
    // Adds the records at the 0-based positions first to last of the table's current selection,
    // or of the given selection.
    void SetRange(VDBBaseContext* inContext, int32_t inFirst, int32_t inLast);
    void SetRange(VDBBaseContext* inContext, CDBZqSelection* inSelection, int32_t inFirst, int32_t inLast);

    // Combinations in place: this AND other, this OR other, this AND NOT other, this OR that
    // engine set, other AND NOT this. No operand: VE_INVALID_PARAMETER and nothing changed.
    nuxo::VError And(VNamedSet* inOther);
    nuxo::VError Or(VNamedSet* inOther);
    nuxo::VError Minus(VNamedSet* inOther);
    nuxo::VError Or(CDBZqSet* inOther);
    nuxo::VError InvertedMinus(VNamedSet* inOther);

    // Stores a copy of this set under the decorated name (a language error code).
    int16_t CopyToNamedSet(VDBLanguageContext* inContext, const nuxo::VString& inName);
    // The content becomes a copy of the other's; false when there is none or the copy fails.
    bool CopyFromNamedSet(VNamedSet* inOther);
    nuxo::VError WriteToStream(nuxo::VStream& ioStream);
    // The record numbers, at most inCount of them, in ascending order.
    void FillArrayOfLongs(int32_t* outRecords, int32_t inCount);
    // Bit i of byte i / 8 (least significant first) for record i, for the first inBitCount records.
    void FillArrayOfBits(uint8_t* outBits, int32_t inBitCount);

private:
    enum class ECombine { kAnd, kOr, kMinus };
    nuxo::VError _Combine(ECombine inOperation, VNamedSet* inOther);
    CDBZqSet* _NewEmptySet() const;
    void _Touch() { ++fStamp; }

    int16_t fTable;
    nuxo::VString fName;
    nuxo::VRefPtr<CDBZqSet> fSet;
    int32_t fCurrentRecord;
    int32_t fPositionHint;
    std::unique_ptr<nuxo::VCriticalSection> fLock;
    uint32_t fStamp;

    friend class StNamedSetsLocker;
};

// The records highlighted in a table's list forms: a table context's own set, named "UserSet".
class VUserSet : public VNamedSet {
public:
    static const nuxo::VString Name;

    // Null when the engine gives no set.
    static VUserSet* Create(int16_t inTable);
    bool IsUserSet() const { return fUserSet; }

private:
    VUserSet(int16_t inTable, CDBZqSet* inSet);
    bool fUserSet = true;
};

// Holds the locks of one or two sets for a combination: two different sets lock in a fixed
// order (by address) so that two tasks combining the same sets in opposite orders never wait on
// each other; a set combined with itself takes its lock once.
class StNamedSetsLocker {
public:
    StNamedSetsLocker(const VNamedSet* inFirst, const VNamedSet* inSecond = nullptr);
    ~StNamedSetsLocker();
    StNamedSetsLocker(const StNamedSetsLocker&) = delete;
    StNamedSetsLocker& operator=(const StNamedSetsLocker&) = delete;

private:
    nuxo::VCriticalSection* fLocks[2] = {};
};

class VNamedSetList : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // A shared list has its own lock, and gives one to every set it stores.
    explicit VNamedSetList(bool inShared);
    ~VNamedSetList() override;
    VNamedSetList(const VNamedSetList&) = delete;
    VNamedSetList& operator=(const VNamedSetList&) = delete;

    bool IsShared() const { return fLock != nullptr; }
    // The set of that name with a reference for the caller, or null.
    VNamedSet* GetNamedSet(const nuxo::VString& inName);
    // Stores the set under its own name, replacing (and releasing) any set of that name.
    void SetNamedSet(VNamedSet* inSet);
    // True when a set of that name was removed; the change stamp moves in every case.
    bool DeleteNamedSet(const nuxo::VString& inName);
    // A client remembers which table a set kept on the server was last seen with (0: none).
    int16_t GetServerSetTableNo(const nuxo::VString& inName);
    void SetServerSetTableNo(const nuxo::VString& inName, int16_t inTable);
    // Replaces the vector's content with the names, in the list's order.
    void GetNames(std::vector<nuxo::VString>& outNames);
    uint32_t GetChangeStamp();

private:
    std::map<nuxo::VString, nuxo::VRefPtr<VNamedSet>, VNameOrder> fSets;
    std::map<nuxo::VString, int16_t, VNameOrder> fServerSetTables;
    uint32_t fChangeStamp = 0;
    std::unique_ptr<nuxo::VCriticalSection> fLock;
};

// The process's list (kept by its owner language context) and the database's interprocess list
// (kept by the owner language root), made on first demand when inCreate is true; no reference
// added.
VNamedSetList* GetNamedSetList(VDBLanguageContext* inContext, bool inCreate);
VNamedSetList* GetNamedSetList(VDBLanguageRoot* inRoot, bool inCreate);
