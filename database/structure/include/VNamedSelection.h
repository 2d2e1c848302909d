// Named selections: an ordered selection of records of one table, with the position that was
// current, kept under a name for one process or for all the processes of a database. A copied
// named selection can be used again and again; a moved (cut) one is handed back by its first use,
// which removes it. Every named selection and every list has its own recursive lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "VNamedSet.h"

class CDBZqBaseContext;
class CDBZqSelection;
class VDBBaseContext;
class VDBLanguageContext;
class VDBLanguageRoot;
class VDBZqTableProxy;

// Language error codes of the named-selection operations.
constexpr int16_t kNamedSelectionNotDeleted = -9946;
constexpr int16_t kNamedSelectionNotFound = -9977;

class VNamedSelection : public nuxo::VObject, public nuxo::IRefCountable {
public:
    static std::atomic<uint32_t> sSequence;

    // Takes a reference to the selection.
    VNamedSelection(int16_t inTable, const nuxo::VString& inName, CDBZqSelection* inSelection, int32_t inPosition,
                    bool inMoved);
    ~VNamedSelection() override;
    VNamedSelection(const VNamedSelection&) = delete;
    VNamedSelection& operator=(const VNamedSelection&) = delete;

    // Null when the selection is null.
    static VNamedSelection* Create(int16_t inTable, const nuxo::VString& inName, CDBZqSelection* inSelection,
                                   int32_t inPosition, bool inMoved);

    VDBZqTableProxy* GetTable() const { return fTable; }
    const nuxo::VString& GetName() const { return fName; }
    int32_t GetPosition() const { return fPosition; }
    bool IsMoved() const { return fMoved; }
    uint32_t GetStamp() const { return fStamp; }
    void SetStamp(uint32_t inStamp) { fStamp = inStamp; }
    nuxo::VCriticalSection* GetLock() const { return &fLock; }
    // The selection, no reference added: hold the lock while using it.
    CDBZqSelection* GetDBZqSelection() const { return fSelection.Get(); }

    int32_t Count() const;
    // The record at the 0-based position, -1 when there is none.
    int32_t GetRecordNumber(int32_t inPosition, VDBBaseContext* inContext) const;
    // Hands the selection (and its reference) over, keeping a new empty one; null, and nothing
    // changed, when no new selection can be made.
    CDBZqSelection* ForgetDBZqSelection();
    // The record numbers, at most inCount of them, in order.
    void FillArray(VDBBaseContext* inContext, int32_t* outRecords, int32_t inCount) const;

private:
    VDBZqTableProxy* fTable;  // not owned
    nuxo::VString fName;
    nuxo::VRefPtr<CDBZqSelection> fSelection;
    int32_t fPosition;
    uint32_t fStamp;
    bool fMoved;
    mutable nuxo::VCriticalSection fLock;
};

class VNamedSelectionList : public nuxo::VObject, public nuxo::IRefCountable {
public:
    VNamedSelectionList() = default;
    ~VNamedSelectionList() override;
    VNamedSelectionList(const VNamedSelectionList&) = delete;
    VNamedSelectionList& operator=(const VNamedSelectionList&) = delete;

    // A reference for the caller, or null.
    VNamedSelection* GetNamedSelection(const nuxo::VString& inName);
    // Stores it under its own name, replacing the named selection of that name.
    void SetNamedSelection(VNamedSelection* inSelection);
    // True when one was removed.
    bool DeleteNamedSelection(const nuxo::VString& inName, bool inFlag = false);
    // Appends the names, in the list's order.
    void GetNames(std::vector<nuxo::VString>& ioNames);
    uint32_t GetChangeStamp();

private:
    std::map<nuxo::VString, nuxo::VRefPtr<VNamedSelection>, VNameOrder> fSelections;
    uint32_t fChangeStamp = 0;
    nuxo::VCriticalSection fLock;
};

// The process's list and the database's interprocess list, made on first demand with inCreate.
VNamedSelectionList* GetNamedSelectionList(VDBLanguageContext* inContext, bool inCreate);
VNamedSelectionList* GetNamedSelectionList(VDBLanguageRoot* inRoot, bool inCreate);

// The scopes of set names, except that "UserSet" means nothing here.
ENamedSetRange sel_GetRangeFromDecoratedName(VDBLanguageContext* inContext, const nuxo::VString& inName,
                                             nuxo::VString* outPlainName = nullptr);
// Scope 3 always gives "$" and the plain name.
void sel_GetDecoratedName(int32_t inScope, const nuxo::VString& inPlainName, nuxo::VString& outName);
// The named selection (a reference for the caller), or null; one kept on the server arrives as a
// private copy stored nowhere.
VNamedSelection* sel_GetNamedSelection(VDBLanguageContext* inContext, const nuxo::VString& inName);
// Deletes it: 0, or -9946 when there is none.
int16_t sel_supselect(VDBLanguageContext* inContext, const nuxo::VString& inName);
// Stores a copy of the table's current selection.
int16_t sel_creselect(VDBLanguageContext* inContext, const nuxo::VString& inName, int16_t inTable);
// Stores the given selection itself (shared, not copied).
int16_t sel_creselect(VDBLanguageContext* inContext, const nuxo::VString& inName, int16_t inTable,
                      CDBZqSelection* inSelection, int32_t inPosition, bool inMoved);
// Cuts the table's current selection out into a named selection: the table has no selection
// afterwards, also when the cut fails.
int16_t sel_moveselect(VDBLanguageContext* inContext, const nuxo::VString& inName, int16_t inTable);
// The named selection becomes its table's current selection (a moved one is removed); with inGoTo
// the table goes to the stored position (or the first record). -9977 when there is none.
int16_t sel_useselect(VDBLanguageContext* inContext, const nuxo::VString& inName, bool inGoTo);
