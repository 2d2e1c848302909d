// The storage backend behind the engine: files, table definitions, rows by id, counters, meta
// entries and atomic change sets. The engine's objects talk only to this interface, so a backend
// other than SQLite can take its place without changing them; nothing of the backend (handles,
// codes, SQL) appears here. A store is used under its base's lock only, one call at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbzq/DBZqTypes.h"
#include "nuxo/VString.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValue.h"

namespace nuxo {
class VCollator;
}

// One row: the values of a table's fields by field number - 1 (a shorter row has nulls at the end).
struct DBZqRow {
    std::vector<std::unique_ptr<nuxo::VValueSingle>> fValues;
};
using DBZqRowRef = std::shared_ptr<const DBZqRow>;

struct DBZqFieldDesc {
    nuxo::VUUID fUUID;
    EDBZqFieldType fType = DBZQ_LONG;
    bool fUnique = false;
    bool fDeleted = false;
};

// A table as the store knows it: its UUID and its fields by number - 1.
struct DBZqTableDesc {
    nuxo::VUUID fUUID;
    std::vector<DBZqFieldDesc> fFields;
};

struct DBZqIndexDesc {
    nuxo::VUUID fUUID;
    std::vector<int32_t> fFields;  // field numbers
    bool fUnique = false;
};

using DBZqValues = std::vector<std::unique_ptr<nuxo::VValueSingle>>;

struct DBZqChange {
    const DBZqTableDesc* fTable = nullptr;
    DBZqRecordID fID = 0;
    DBZqRowRef fRow;  // null: the row is deleted, unless fBorrowed is given
    // Values written without a copy, owned by the caller for the time of the Apply.
    const DBZqValues* fBorrowed = nullptr;
    const DBZqValues* Values() const { return fBorrowed != nullptr ? fBorrowed : (fRow ? &fRow->fValues : nullptr); }
};

struct DBZqCounters {
    const DBZqTableDesc* fTable = nullptr;
    int64_t fNextID = 0;
    int64_t fNextSequence = 0;
};

// A condition on the rows of one table, as the engine hands it to the store to be answered in one
// go. Comparisons follow the engine's rules (DBZqMatch.h): texts by the base's collator, reals
// within kDBZqRealEpsilon, a null only matching codes 14 and 23.
struct DBZqCondition {
    enum EKind : int32_t { kAll, kAnd, kOr, kExcept, kCompare, kInList };
    EKind fKind = kAll;
    int32_t fField = 0;  // field number
    int32_t fCode = 0;
    nuxo::VString fPath;  // an attribute path of an object field ("a.b"), empty for the field itself
    bool fDiacritical = false;
    // kCompare: one value, of the field's kind (of any kind for a path); kInList: the list (codes
    // 13 and 14 only). Borrowed from the caller for the time of the call.
    std::vector<const nuxo::VValueSingle*> fValues;
    std::unique_ptr<DBZqCondition> fLeft, fRight;
};

// Applied all or nothing.
struct DBZqChangeSet {
    std::vector<DBZqChange> fRows;
    std::vector<DBZqCounters> fCounters;
    bool IsEmpty() const { return fRows.empty() && fCounters.empty(); }
};

class IDBZqStore {
public:
    enum EFileKind : int32_t { kStructureFile = 1, kDataFile = 2 };

    virtual ~IDBZqStore() = default;

    virtual bool IsReadOnly() const = 0;
    virtual EFileKind GetKind() const = 0;
    virtual int32_t GetFormatVersion() const = 0;

    // Named entries of the file (UUIDs, the collator signature, bag streams).
    virtual nuxo::VError ReadMeta(const char* inKey, std::vector<uint8_t>& outBytes, bool& outFound) = 0;
    virtual nuxo::VError WriteMeta(const char* inKey, const void* inBytes, size_t inSize) = 0;

    // Creates the table and its missing columns (a deleted field's column stays).
    virtual nuxo::VError SyncTable(const DBZqTableDesc& inTable) = 0;
    virtual nuxo::VError SyncIndex(const DBZqTableDesc& inTable, const DBZqIndexDesc& inIndex) = 0;
    virtual nuxo::VError DropIndex(const DBZqIndexDesc& inIndex) = 0;
    virtual nuxo::VError ReadCounters(const DBZqTableDesc& inTable, int64_t& outNextID, int64_t& outNextSequence) = 0;

    virtual nuxo::VError ReadRow(const DBZqTableDesc& inTable, DBZqRecordID inID, DBZqRow& outRow, bool& outFound) = 0;
    virtual nuxo::VError RowExists(const DBZqTableDesc& inTable, DBZqRecordID inID, bool& outFound) = 0;
    virtual nuxo::VError CountRows(const DBZqTableDesc& inTable, int64_t& outCount) = 0;
    // Up to inLimit ids above inAfter, ascending.
    virtual nuxo::VError ListIDs(const DBZqTableDesc& inTable, DBZqRecordID inAfter, int32_t inLimit,
                                 std::vector<DBZqRecordID>& outIDs) = 0;
    // Ids whose fields equal the values by the base's collation (texts) or exactly, ascending, at
    // most inLimit; with inPrefix the last value is a beginning of the field's text.
    virtual nuxo::VError FindEqual(const DBZqTableDesc& inTable, const std::vector<int32_t>& inFields,
                                   const std::vector<const nuxo::VValueSingle*>& inValues, bool inPrefix,
                                   int32_t inLimit, std::vector<DBZqRecordID>& outIDs) = 0;
    // Whether SelectIDs answers the condition itself; otherwise the engine decides row by row.
    virtual bool CanSelect(const DBZqTableDesc& inTable, const DBZqCondition& inCondition) const = 0;
    // The committed ids that meet the condition, ascending.
    virtual nuxo::VError SelectIDs(const DBZqTableDesc& inTable, const DBZqCondition& inCondition,
                                   std::vector<DBZqRecordID>& outIDs) = 0;
    // Committed ids ordered by the field (nulls first ascending, ids ascending among equals), at
    // most inLimit (0: all).
    virtual nuxo::VError SelectOrdered(const DBZqTableDesc& inTable, int32_t inField, bool inAscending,
                                       int32_t inLimit, std::vector<DBZqRecordID>& outIDs) = 0;
    // The committed rows of the ids (ascending) that exist, in order; with inFields only those
    // fields are read (the others are null).
    virtual nuxo::VError ReadRows(const DBZqTableDesc& inTable, const std::vector<DBZqRecordID>& inIDs,
                                  const std::vector<int32_t>* inFields,
                                  std::vector<std::pair<DBZqRecordID, DBZqRowRef>>& outRows) = 0;
    // A duplicate given to a unique column or index answers 1115 and changes nothing.
    virtual nuxo::VError Apply(const DBZqChangeSet& inChanges) = 0;

    // Makes what was committed durable (full: waits for every reader).
    virtual nuxo::VError Checkpoint(bool inFull) = 0;
    virtual void ReleaseMemory() = 0;
    virtual void SetCacheSize(int64_t inBytes) = 0;
    virtual void SetCheckpointThreshold(int64_t inBytes) = 0;
    virtual nuxo::VError CheckIntegrity(nuxo::VString& outReport) = 0;
    virtual void Close() = 0;
};

struct DBZqStoreOpenOptions {
    bool fCreate = false;
    bool fReadOnly = false;
    IDBZqStore::EFileKind fKind = IDBZqStore::kDataFile;  // the kind a new file gets
    const nuxo::VCollator* fCollator = nullptr;            // not owned; outlives the store
};

// Opens or creates a store file (a POSIX path). Pushes and answers 1011, 1014, 1024 or 1173.
std::unique_ptr<IDBZqStore> OpenDBZqStore(const std::string& inPath, const DBZqStoreOpenOptions& inOptions,
                                          nuxo::VError& outError);
// Reads meta entries of a file through a private read-only connection, without its lock.
nuxo::VError PeekDBZqStore(const std::string& inPath, IDBZqStore::EFileKind& outKind, int32_t& outFormat,
                           std::vector<std::pair<std::string, std::vector<uint8_t>>>& outMeta);

// The name the store gives a table or column: a letter and the UUID's 32 digits.
std::string DBZqStoreName(char inPrefix, const nuxo::VUUID& inUUID);
