// A selection: an ordered list of record ids of one table. It is stable: a record deleted later
// keeps its place (and loads as missing); it never follows the table like a cursor. Its stamp
// rises by 1 on every change of content or order, and only then. Positions are 1-based, except
// the two operations named ...Pos0.
#pragma once

#include <cstdint>
#include <vector>

#include "dbzq/DBZqTypes.h"
#include "nuxo/IRefCountable.h"

class CDBZqSelection : public nuxo::IRefCountable {
public:
    virtual CDBZqTable* GetTable() const = 0;
    virtual int32_t GetCount() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual int32_t GetStamp() const = 0;
    // -1 out of range.
    virtual DBZqRecordID GetRecordID(int32_t inPosition) const = 0;
    // The 0-based position of the first occurrence of the id, -1 when absent.
    virtual int32_t FindRecordPos0(DBZqRecordID inID) const = 0;
    virtual void GetRecordIDs(std::vector<DBZqRecordID>& outIDs) const = 0;

    virtual CDBZqSet* NewSet() const = 0;
    virtual CDBZqSelection* Clone() const = 0;
    // The records between two positions, both included, as a set.
    virtual CDBZqSet* NewSetBetween(int32_t inFirst, int32_t inLast) const = 0;

    // Replaces the content. An id the table never gave out gives 1109 and changes nothing.
    virtual nuxo::VError FillWithIDs(const std::vector<DBZqRecordID>& inIDs) = 0;
    // Appends the id inCount times (1109 for an id never given out).
    virtual nuxo::VError AddRecord(DBZqRecordID inID, int32_t inCount = 1) = 0;
    // The selection becomes that one record; the object stays.
    virtual nuxo::VError BecomeSingle(DBZqRecordID inID) = 0;
    // Keeps the first inCount records.
    virtual nuxo::VError Reduce(int32_t inCount) = 0;
    virtual nuxo::VError RemoveAtPos0(int32_t inPosition) = 0;
    // Removes every record that is in the set.
    virtual nuxo::VError RemoveSet(const CDBZqSet& inSet) = 0;

    // Deletes the selected records. Records locked by another context stay, and go into
    // ioLocked when given; the selection itself does not change. 1093 when the progress
    // indicator stops it.
    virtual nuxo::VError DeleteRecords(CDBZqBaseContext* inContext, CDBZqSet* ioLocked,
                                       nuxo::VProgressIndicator* inProgress) = 0;
    // Sorts in place, stable, nulls first when ascending. The plain sort refuses expression keys
    // (1001); the general sort evaluates them through their callbacks.
    virtual nuxo::VError Sort(const CDBZqSortingCriteria& inCriteria, CDBZqBaseContext* inContext,
                              nuxo::VProgressIndicator* inProgress, bool inGeneral) = 0;

    // The distinct values of the field of the collection's column 1, ascending by the base's
    // collator, written into column 1; with inCounts, how often each occurs into its column 1.
    virtual nuxo::VError GetDistinctValues(DBZqCollectionManager& ioValues, CDBZqBaseContext* inContext,
                                           nuxo::VProgressIndicator* inProgress, DBZqCollectionManager* ioCounts) = 0;
    // Rows for the positions inFirst..inLast (clipped to the selection), one column per field of
    // the collection; a column without a field receives the record ids.
    virtual nuxo::VError ToArrays(DBZqCollectionManager& ioColumns, CDBZqBaseContext* inContext, int32_t inFirst,
                                  int32_t inLast, nuxo::VProgressIndicator* inProgress) = 0;
    // Writes row i of the collection into the i-th selected record. With inCreate, rows beyond
    // the selection make new records appended to it; with inDeleteRest, selected records beyond
    // the rows are deleted. Records locked elsewhere are left as they are and listed in a new set
    // handed to *outLocked (when given).
    virtual nuxo::VError FromArrays(DBZqCollectionManager& inColumns, CDBZqBaseContext* inContext, bool inCreate,
                                    bool inDeleteRest, CDBZqSet** outLocked, nuxo::VProgressIndicator* inProgress) = 0;

    // The stream form the engine reads back with CDBZqBase::ReadSelectionFromStream.
    virtual nuxo::VError WriteToStream(nuxo::VStream& ioStream) const = 0;
};
