// A table: its definition (name, number, UUID, fields, indexes, extra properties, stamps), its
// counters, and the record operations. Data operations take the caller's base context.
#pragma once

#include <vector>

#include "dbzq/DBZqTypes.h"
#include "nuxo/IRefCountable.h"

class CDBZqTable : public nuxo::IRefCountable {
public:
    virtual CDBZqBase* GetOwner() const = 0;
    virtual int32_t GetNumber() const = 0;
    virtual void GetUUID(nuxo::VUUID& outUUID) const = 0;
    virtual void GetName(nuxo::VString& outName) const = 0;
    virtual nuxo::VError Rename(const nuxo::VString& inName) = 0;
    // The highest field number; RetainField answers null for a deleted one.
    virtual int32_t GetFieldCount() const = 0;
    virtual CDBZqField* RetainField(int32_t inNumber) const = 0;
    virtual CDBZqField* RetainFieldByName(const nuxo::VString& inName) const = 0;
    virtual nuxo::VValueBag* RetainExtraProperties() const = 0;
    virtual nuxo::VError SetExtraProperties(const nuxo::VValueBag* inBag) = 0;
    virtual int32_t GetDefinitionStamp() const = 0;
    // One stamp per field number (index number - 1), 0 for a deleted field.
    virtual void GetFieldStamps(std::vector<int32_t>& outStamps) const = 0;
    virtual bool IsHiddenInREST() const = 0;

    // The automatic sequence counter: the number the next new record receives.
    virtual int64_t GetSequenceNumber() const = 0;
    virtual void SetSequenceNumber(int64_t inNext) = 0;
    // Two integer options and one boolean option of the table, stored and answered.
    virtual int32_t GetIntOption(int32_t inWhich) const = 0;
    virtual void SetIntOption(int32_t inWhich, int32_t inValue) = 0;
    virtual bool GetBoolOption() const = 0;
    virtual void SetBoolOption(bool inValue) = 0;
    virtual void SetCacheWeight(int32_t inWeight) = 0;
    virtual int32_t GetCacheWeight() const = 0;

    // ---- records
    // Committed records plus the context's own uncommitted changes.
    virtual int32_t CountRecords(CDBZqBaseContext* inContext) = 0;
    // A new record (id -3 until saved); null without a data file (1180).
    virtual CDBZqRecord* NewRecord(CDBZqBaseContext* inContext) = 0;
    // Null and 1109 for a missing, deleted or rolled-back id. Modes 1 and 3 lock; a record locked
    // by another context loads read-only, without error.
    virtual CDBZqRecord* LoadRecord(DBZqRecordID inID, EDBZqLockMode inMode, CDBZqBaseContext* inContext,
                                    nuxo::VError* outError = nullptr) = 0;
    virtual nuxo::VError DeleteRecord(DBZqRecordID inID, CDBZqBaseContext* inContext) = 0;
    // Refused inside a transaction (1006); records locked by other contexts stay. The progress
    // indicator is called without any engine lock held; stopping it gives 1093.
    virtual nuxo::VError DeleteAllRecords(CDBZqBaseContext* inContext, nuxo::VProgressIndicator* inProgress) = 0;
    // 0 when the record is free or locked by the context itself; 1 when another context holds it,
    // with that context's extra data copied into outHolder when given.
    virtual int32_t WhoLocked(DBZqRecordID inID, CDBZqBaseContext* inContext, nuxo::VValueBag* outHolder) = 0;

    // ---- indexes
    // Builds the index before answering and then signals the event (may be null). Unique indexes
    // refuse existing duplicates (1115).
    virtual CDBZqIndex* CreateIndex(const std::vector<int32_t>& inFields, int32_t inKind, bool inUnique,
                                    const nuxo::VString& inName, CDBZqBaseContext* inContext,
                                    nuxo::VSyncEvent* inDone, nuxo::VError* outError = nullptr) = 0;
    virtual CDBZqIndex* RetainIndexByName(const nuxo::VString& inName) const = 0;
    virtual int32_t GetIndexCount() const = 0;
    virtual CDBZqIndex* RetainIndex(int32_t inPosition) const = 0;

    // ---- collections
    virtual CDBZqSet* NewSet() = 0;
    // An empty selection. Kinds 3 and 4 (explicit id lists) are all there is; the kind is kept.
    virtual CDBZqSelection* NewSelection(int32_t inKind = 4) = 0;
    // Every record the context sees, ids ascending; with outFirst, the first record loaded (for
    // writing unless inReadOnly) or null when there is none.
    virtual CDBZqSelection* SelectAllRecords(CDBZqBaseContext* inContext, bool inReadOnly, CDBZqRecord** outFirst,
                                             nuxo::VError* outError = nullptr) = 0;
    virtual CDBZqQuery* NewQuery() = 0;
    // Runs the query for the context: it sees the context's own uncommitted changes. Null with
    // the error (1093 when the progress indicator stops it, a callback's error as it came).
    virtual CDBZqQueryResult* Query(CDBZqQuery* inQuery, CDBZqBaseContext* inContext, CDBZqQueryOptions* inOptions,
                                    nuxo::VProgressIndicator* inProgress, nuxo::VError* outError = nullptr) = 0;
    virtual CDBZqSortingCriteria* NewSortingCriteria() = 0;
    // A statistic (EDBZqStatistic) of the field over the selection: a new value, or null when it
    // has none (the minimum or maximum of no value) or on error.
    virtual nuxo::VValueSingle* ComputeStatistic(CDBZqSelection* inSelection, CDBZqField* inField, int32_t inStatistic,
                                                 CDBZqBaseContext* inContext, nuxo::VProgressIndicator* inProgress,
                                                 nuxo::VError* outError = nullptr) = 0;
};
