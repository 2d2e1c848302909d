// One engine database: its structure (tables, fields, indexes, extra properties and stamps) and,
// once a data file is open, its records. A structure file holds its own structure and the engine's
// table "Resources"; a project base keeps its structure in memory.
#pragma once

#include <vector>

#include "dbzq/DBZqTypes.h"
#include "nuxo/IRefCountable.h"

class CDBZqBase : public nuxo::IRefCountable {
public:
    // Flushes and closes the files; the object stays valid for its holders but answers nothing.
    virtual void Close() = 0;
    // Flushes the data to the files; with wait, until it is durable. The origin is for the log.
    virtual nuxo::VError Flush(bool inWait, int32_t inOrigin) = 0;
    // Gives back the memory the base's caches hold; nothing when it keeps none.
    virtual void EmptyCache() {}
    virtual bool IsReadOnly() const = 0;
    virtual bool IsRemote() const = 0;

    virtual void GetUUID(nuxo::VUUID& outUUID) const = 0;
    virtual void GetName(nuxo::VString& outName) const = 0;
    virtual nuxo::VIntlMgr* GetIntlMgr() const = 0;
    // A base registered under a name beside this one (retained), or null.
    virtual CDBZqBase* RetainRelatedBase(const nuxo::VString& inName) const = 0;
    virtual void SetRelatedBase(const nuxo::VString& inName, CDBZqBase* inBase) = 0;
    // The base itself for a structure file, null for a project.
    virtual CDBZqBase* RetainStructureBase() = 0;

    // ---- extra properties (the caller releases the bag; null when there are none)
    virtual nuxo::VValueBag* RetainExtraProperties(nuxo::VError* outError = nullptr) const = 0;
    virtual nuxo::VError SetExtraProperties(const nuxo::VValueBag* inBag) = 0;
    virtual nuxo::VValueBag* RetainDataFileExtraProperties(nuxo::VError* outError = nullptr) const = 0;
    virtual nuxo::VError SetDataFileExtraProperties(const nuxo::VValueBag* inBag) = 0;

    // ---- structure
    // The highest table number; RetainTable answers null for a deleted one (numbers never shift).
    virtual int32_t GetTableCount() const = 0;
    virtual CDBZqTable* RetainTable(int32_t inNumber) const = 0;
    // By name ignoring case; the engine's "Resources" of a structure file is found only this way.
    virtual CDBZqTable* RetainTableByName(const nuxo::VString& inName) const = 0;
    virtual CDBZqTable* RetainTableByUUID(const nuxo::VUUID& inUUID) const = 0;
    // Changes exactly when tables, fields, indexes or their extra properties change.
    virtual int32_t GetStructureStamp() const = 0;
    // One stamp per table number (index number - 1), 0 for a deleted table.
    virtual void GetTableStamps(std::vector<int32_t>& outStamps) const = 0;
    // Builds tables, fields and indexes from a definition bag; a bad element is skipped with 1030
    // (then the answer) and the rest is built.
    virtual nuxo::VError CreateElementsFromBag(const nuxo::VValueBag& inDefinition, const nuxo::VFile* inSource) = 0;
    // The structure as a definition bag (root "base").
    virtual nuxo::VValueBag* RetainStructureBag() const = 0;
    virtual nuxo::VError DeleteTable(int32_t inNumber, CDBZqBaseContext* inContext) = 0;

    // ---- data file
    // Creates the data file of this structure (flags 2); a journal is not available yet (1290).
    virtual nuxo::VError CreateDataFile(const nuxo::VFile& inFile, uint32_t inFlags, const nuxo::VFile* inJournal) = 0;
    // Opens a data file: 1146 when it belongs to another structure or is of a newer format not
    // allowed, 1173 when it cannot be used.
    virtual nuxo::VError OpenDataFile(const nuxo::VFile& inFile, uint32_t inFlags,
                                      EDBZqFileAccess inAccess = DBZQ_ACCESS_READ_WRITE) = 0;
    virtual bool HasDataFile() const = 0;
    virtual void GetDataUUID(nuxo::VUUID& outUUID) const = 0;
    virtual nuxo::VError OpenJournal(const nuxo::VFile& inJournal) = 0;

    // ---- collections
    virtual CDBZqQueryOptions* NewQueryOptions() = 0;
    // A result made by the caller from its parts (each retained, each may be null).
    virtual CDBZqQueryResult* NewQueryResult(CDBZqSelection* inSelection, CDBZqSet* inSet, CDBZqSet* inLocked,
                                             CDBZqRecord* inFirst) = 0;
    // Read back what CDBZqSet::WriteToStream and CDBZqSelection::WriteToStream wrote, for the
    // table: null and 1001 for malformed bytes, 1109 for an id the table never gave out.
    virtual CDBZqSet* ReadSetFromStream(nuxo::VStream& ioStream, CDBZqTable* inTable, CDBZqBaseContext* inContext,
                                        nuxo::VError* outError = nullptr) = 0;
    virtual CDBZqSelection* ReadSelectionFromStream(nuxo::VStream& ioStream, CDBZqTable* inTable,
                                                    CDBZqBaseContext* inContext, nuxo::VError* outError = nullptr) = 0;

    // ---- misc
    virtual void SetTimeAsMillisecondsInJSON(bool inValue) = 0;
    virtual bool GetTimeAsMillisecondsInJSON() const = 0;
    // Methods published over REST changed: nothing to do yet.
    virtual void NotifyRESTMethodsChanged() = 0;

    // ---- the language's classes of the database
    // Holds the store (retained; null lets it go).
    virtual void SetClassStore(nuxo::VJSONClassStore* inStore) = 0;
    // Retained, or null.
    virtual nuxo::VJSONClassStore* RetainClassStore() const = 0;
    // The class files changed; with inChanged classes were added or removed, and the classes
    // stamp moves on so that what was derived from the classes is made again.
    virtual void NotifyClassesUpdated(bool inChanged) = 0;
    virtual int32_t GetClassesStamp() const = 0;
};
