// What a process knows of one table: its current selection, current position and current record,
// the user set of its list forms and the criteria of its last sort. The engine-contexts layer
// implements the selection and record operations; the user set and the sort lines are kept here.
#pragma once

#include <cstdint>
#include <vector>

#include "VSortLines.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"

class CDBZqSelection;
class CDBZqSet;
class VDBBaseContext;
class VDBLanguageContext;
class VDBZqTableProxy;
class VUserSet;
struct FieldAndSourceArray;
template <int N>
struct champvar_template;
using champvar = champvar_template<256>;
namespace nuxo {
class VStream;
}

// The current record of a table context as the language reads and writes it.
class VDBRecord : public nuxo::VObject {
public:
    // Reads a field into outValue (the caller owns it); 0, or an error code (-3: memory).
    virtual int32_t GetFieldValue(int16_t inField, bool inOption, champvar* outValue) = 0;
    // Writes a field (options as the data sources'); 0, or an error code.
    virtual int32_t SetFieldValue(int16_t inField, const champvar& inValue, uint32_t inOptions) = 0;
};

class VDBTableContext : public nuxo::VObject {
public:
    VDBTableContext(VDBBaseContext* inOwner, VDBZqTableProxy* inTable);
    ~VDBTableContext() override;
    VDBTableContext(const VDBTableContext&) = delete;
    VDBTableContext& operator=(const VDBTableContext&) = delete;

    VDBBaseContext* GetBaseContext() const { return fOwner; }
    VDBZqTableProxy* GetTable() const { return fTable; }
    // The table's number (a sub-table's master's).
    int16_t GetTableNo() const;

    // The records highlighted in the table's list forms, made on first demand (never for a
    // sub-table); no reference added.
    VUserSet* GetUserSet(bool inCreate);
    // The criteria of the table's last sort.
    VSortLines& GetSortLines() { return fSortLines; }

    // ---- the current selection (no reference handed out; null when none)
    virtual CDBZqSelection* GetDBZqSelection() const = 0;
    // Installs it (a reference of its own); null leaves the table without selection.
    virtual void SetDBZqSelection(CDBZqSelection* inSelection) = 0;
    // Reads a selection the server sent and installs it; 0, or an error code.
    virtual int32_t SetDBZqSelectionFromStream(nuxo::VStream& ioStream, bool inGoTo, int32_t inPosition) = 0;
    // With false the table has no current position afterwards.
    virtual void UnloadCurrentRecord(bool inKeepPosition) = 0;
    // The first record of the selection, or no record when it is empty.
    virtual void FirstRecord(int32_t inOptions) = 0;
    // Loads the record at the 0-based position; outside the selection (other than -1) nothing.
    virtual void GotoSelectedRecord(int32_t inPosition, int32_t inOptions) = 0;
    // The 0-based current position, -1 when none.
    virtual int32_t GetCurrentSelectedRecordNumber() const = 0;
    // The record number at the 0-based position, -1 when none.
    virtual int32_t GetRecordNumber(int32_t inPosition) const = 0;
    // The loaded record's number; -1 when none (-3: a new record not saved yet).
    virtual int32_t GetCurrentLoadedRecordNumber() const = 0;
    // The current record (loaded on demand), or null.
    virtual VDBRecord* GetCurrentRecord() = 0;

    // ---- transfers between arrays and the selection
    // Writes the arrays into the selected records (an empty selection is made when there is none);
    // the records the engine found locked go to the process set "LockedSet" (PublishLockedSet).
    virtual bool ArraysToSelection(VDBLanguageContext* inContext, std::vector<FieldAndSourceArray>& ioList,
                                   bool inCreate, bool inDeleteRest) = 0;
    // Fills the arrays from the 0-based positions first to last (-1: the end); true on success.
    virtual bool SelectionToArrays(std::vector<FieldAndSourceArray>& ioList, int32_t inFirst, int32_t inLast) = 0;

    // The records an operation could not lock become the process set "LockedSet" (an empty set
    // when none).
    void PublishLockedSet(VDBLanguageContext* inContext, CDBZqSet* inLocked);

private:
    VDBBaseContext* fOwner;   // not retained: it owns this context
    VDBZqTableProxy* fTable;  // not owned
    nuxo::VRefPtr<VUserSet> fUserSet;
    VSortLines fSortLines;
};
