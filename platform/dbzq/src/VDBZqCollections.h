// Sets, selections, queries, their options and results, and sorting criteria over the engine's
// objects (VDBZqObjects.h). Records are read through the calling context's view: committed rows
// with its own uncommitted changes over them. The program's callbacks (expressions, arrays,
// collections, progress indicators) are always called with no engine lock held.
#pragma once

#include <memory>
#include <vector>

#include "VDBZqObjects.h"
#include "dbzq/CDBZqQuery.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqSet.h"
#include "dbzq/DBZqCallbacks.h"

class VDBZqSet : public CDBZqSet {
public:
    explicit VDBZqSet(VDBZqTable* inTable) : fTable(inTable) {}

    CDBZqTable* GetTable() const override;
    int32_t CountRecords() const override;
    bool IsOn(DBZqRecordID inID) const override;
    DBZqRecordID FindNextRecord(DBZqRecordID inFrom) const override;
    nuxo::VError SetRecord(DBZqRecordID inID, bool inOn) override;
    void SetAll(bool inOn) override;
    nuxo::VError And(const CDBZqSet& inOther) override;
    nuxo::VError Or(const CDBZqSet& inOther) override;
    nuxo::VError Minus(const CDBZqSet& inOther) override;
    int32_t GetSize() const override { return fSize; }
    nuxo::VError Resize(int32_t inSize) override;
    void Invert() override;
    void TidyUp() override;
    nuxo::VError CopyFrom(const CDBZqSet& inOther) override;
    CDBZqSet* Clone() const override;
    CDBZqSelection* NewSelection() const override;
    nuxo::VError FillWithIDs(const std::vector<DBZqRecordID>& inIDs) override;
    nuxo::VError FillWithBits(const uint8_t* inBits, int32_t inSize) override;
    nuxo::VError WriteToStream(nuxo::VStream& ioStream) const override;
    void PrepareAsLockedSet() override {}

    // The members, ascending.
    void _IDs(std::vector<DBZqRecordID>& outIDs) const;
    const VDBZqSet* _Same(const CDBZqSet& inOther) const;
    void _ClearBeyondSize();

    static constexpr nuxo::OsType kStreamTag = nuxo::MakeOsType("ZqSt");

    nuxo::VRefPtr<VDBZqTable> fTable;
    std::vector<uint64_t> fWords;
    int32_t fSize = 0;
};

// Record locks taken by a query and lock, given back when the last selection or result holding
// them goes.
struct DBZqHeldLocks {
    ~DBZqHeldLocks();
    nuxo::VRefPtr<VDBZqTable> fTable;
    std::vector<DBZqRecordID> fIDs;
};

class VDBZqSelection : public CDBZqSelection {
public:
    VDBZqSelection(VDBZqTable* inTable, int32_t inKind) : fTable(inTable), fKind(inKind) {}

    CDBZqTable* GetTable() const override;
    int32_t GetCount() const override { return int32_t(fIDs.size()); }
    bool IsEmpty() const override { return fIDs.empty(); }
    int32_t GetStamp() const override { return fStamp; }
    DBZqRecordID GetRecordID(int32_t inPosition) const override;
    int32_t FindRecordPos0(DBZqRecordID inID) const override;
    void GetRecordIDs(std::vector<DBZqRecordID>& outIDs) const override { outIDs = fIDs; }
    CDBZqSet* NewSet() const override;
    CDBZqSelection* Clone() const override;
    CDBZqSet* NewSetBetween(int32_t inFirst, int32_t inLast) const override;
    nuxo::VError FillWithIDs(const std::vector<DBZqRecordID>& inIDs) override;
    nuxo::VError AddRecord(DBZqRecordID inID, int32_t inCount) override;
    nuxo::VError BecomeSingle(DBZqRecordID inID) override;
    nuxo::VError Reduce(int32_t inCount) override;
    nuxo::VError RemoveAtPos0(int32_t inPosition) override;
    nuxo::VError RemoveSet(const CDBZqSet& inSet) override;
    nuxo::VError DeleteRecords(CDBZqBaseContext* inContext, CDBZqSet* ioLocked,
                               nuxo::VProgressIndicator* inProgress) override;
    nuxo::VError Sort(const CDBZqSortingCriteria& inCriteria, CDBZqBaseContext* inContext,
                      nuxo::VProgressIndicator* inProgress, bool inGeneral) override;
    nuxo::VError GetDistinctValues(DBZqCollectionManager& ioValues, CDBZqBaseContext* inContext,
                                   nuxo::VProgressIndicator* inProgress, DBZqCollectionManager* ioCounts) override;
    nuxo::VError ToArrays(DBZqCollectionManager& ioColumns, CDBZqBaseContext* inContext, int32_t inFirst,
                          int32_t inLast, nuxo::VProgressIndicator* inProgress) override;
    nuxo::VError FromArrays(DBZqCollectionManager& inColumns, CDBZqBaseContext* inContext, bool inCreate,
                            bool inDeleteRest, CDBZqSet** outLocked, nuxo::VProgressIndicator* inProgress) override;
    nuxo::VError WriteToStream(nuxo::VStream& ioStream) const override;

    void _Changed() { ++fStamp; }

    static constexpr nuxo::OsType kStreamTag = nuxo::MakeOsType("ZqSl");

    nuxo::VRefPtr<VDBZqTable> fTable;
    int32_t fKind;
    std::vector<DBZqRecordID> fIDs;
    int32_t fStamp = 1;
    std::shared_ptr<DBZqHeldLocks> fHeldLocks;
};

class VDBZqQueryOptions : public CDBZqQueryOptions {
public:
    void SetFilter(CDBZqSelection* inSelection) override { fFilter.Set(inSelection); }
    CDBZqSelection* GetFilter() const override { return fFilter.Get(); }
    void SetLimit(int32_t inLimit) override { fLimit = inLimit; }
    int32_t GetLimit() const override { return fLimit; }
    void SetLockMode(int32_t inMode) override { fLockMode = inMode; }
    int32_t GetLockMode() const override { return fLockMode; }
    void SetReadWrite(bool inReadWrite) override { fReadWrite = inReadWrite; }
    bool GetReadWrite() const override { return fReadWrite; }
    void SetLockFoundFlag(bool inOn) override { fLockFound = inOn; }
    bool GetLockFoundFlag() const override { return fLockFound; }
    void SetResultKind(int32_t inKind) override { fResultKind = inKind; }
    int32_t GetResultKind() const override { return fResultKind; }
    void SetCurrentSelectionFlag(bool inOn) override { fCurrentSelection = inOn; }
    bool GetCurrentSelectionFlag() const override { return fCurrentSelection; }

    nuxo::VRefPtr<CDBZqSelection> fFilter;
    int32_t fLimit = 0;
    int32_t fLockMode = 0;
    bool fReadWrite = false;
    bool fLockFound = false;
    int32_t fResultKind = DBZQ_RESULT_SELECTION;
    bool fCurrentSelection = false;
};

class VDBZqQueryResult : public CDBZqQueryResult {
public:
    CDBZqSelection* GetSelection() const override { return fSelection.Get(); }
    CDBZqSet* GetSet() const override { return fSet.Get(); }
    CDBZqSet* GetLockedSet() const override { return fLocked.Get(); }
    CDBZqRecord* GetFirstRecord() const override { return fFirst.Get(); }
    int32_t GetCount() const override { return fCount; }

    nuxo::VRefPtr<CDBZqSelection> fSelection;
    nuxo::VRefPtr<CDBZqSet> fSet;
    nuxo::VRefPtr<CDBZqSet> fLocked;
    nuxo::VRefPtr<CDBZqRecord> fFirst;
    int32_t fCount = 0;
    std::shared_ptr<DBZqHeldLocks> fHeldLocks;
};

// One criterion, group or conjunction of a query as it was built.
struct DBZqQueryNode {
    enum EKind { kAll, kAnd, kOr, kExcept, kCompare, kInList, kArray, kExpression };
    EKind fKind = kAll;
    int32_t fField = 0;
    EDBZqFieldType fType = DBZQ_LONG;
    int32_t fCode = 0;
    nuxo::VString fPath;
    bool fDiacritical = false;
    std::vector<std::unique_ptr<nuxo::VValueSingle>> fValues;
    nuxo::VRefPtr<DBZqArrayOfValues> fArray;
    nuxo::VRefPtr<DBZqLanguageExpression> fExpression;
    std::unique_ptr<DBZqQueryNode> fLeft, fRight;
};

class VDBZqQuery : public CDBZqQuery {
public:
    explicit VDBZqQuery(VDBZqTable* inTable) : fTable(inTable) {}

    CDBZqTable* GetTable() const override;
    nuxo::VError AddCriterion(CDBZqField* inField, int32_t inCode, const nuxo::VValueSingle& inValue,
                              bool inDiacritical) override;
    nuxo::VError AddAttributeCriterion(CDBZqField* inField, const nuxo::VString& inPath, int32_t inCode,
                                       const nuxo::VValueSingle& inValue, bool inDiacritical) override;
    nuxo::VError AddArrayCriterion(CDBZqField* inField, int32_t inCode, DBZqArrayOfValues* inValues,
                                   bool inDiacritical) override;
    nuxo::VError AddExpression(DBZqLanguageExpression* inExpression, int32_t inJoinedTable) override;
    nuxo::VError AddJoin(CDBZqField* inField, int32_t inCode, CDBZqField* inOtherField, bool inDiacritical) override;
    nuxo::VError OpenParenthesis() override;
    nuxo::VError CloseParenthesis() override;
    nuxo::VError AddConjunction(int32_t inConjunction) override;
    bool IsEmpty() const override { return fTokens.empty(); }

    struct Token {
        enum EKind { kCriterion, kOpen, kClose, kConjunction } fKind;
        int32_t fConjunction = 0;
        std::shared_ptr<DBZqQueryNode> fNode;
    };

    // The field's number and type, or 1001 for a field not of this table.
    nuxo::VError _CheckField(CDBZqField* inField, int32_t& outNumber, EDBZqFieldType& outType) const;
    // The tree the tokens make, read left to right; 1001 for unbalanced parentheses.
    nuxo::VError _BuildTree(std::unique_ptr<DBZqQueryNode>& outTree) const;

    nuxo::VRefPtr<VDBZqTable> fTable;
    std::vector<Token> fTokens;
    int32_t fDepth = 0;
    // Every criterion decided by the engine itself, none by the store: both must agree.
    bool fForceInMemory = false;
};

class VDBZqSortingCriteria : public CDBZqSortingCriteria {
public:
    explicit VDBZqSortingCriteria(VDBZqTable* inTable) : fTable(inTable) {}
    nuxo::VError AddField(CDBZqField* inField, bool inAscending, const nuxo::VString* inPath) override;
    nuxo::VError AddExpression(DBZqLanguageExpression* inExpression, bool inAscending) override;
    int32_t GetCount() const override { return int32_t(fKeys.size()); }
    bool HasExpression() const override;

    struct Key {
        int32_t fField = 0;
        EDBZqFieldType fType = DBZQ_LONG;
        nuxo::VString fPath;
        nuxo::VRefPtr<DBZqLanguageExpression> fExpression;
        bool fAscending = true;
    };

    nuxo::VRefPtr<VDBZqTable> fTable;
    std::vector<Key> fKeys;
};

// ---- shared steps

// 1109 when an id is negative or was never given out by the table.
nuxo::VError DBZqCheckIDsGiven(VDBZqTable* inTable, const std::vector<DBZqRecordID>& inIDs);
// The rows of the ids (any order, repeats allowed) as the context sees them, aligned with the
// ids, null for a missing record; with inFields only those fields. Takes the base lock.
nuxo::VError DBZqReadView(VDBZqTable* inTable, VDBZqBaseContext* inContext, const std::vector<DBZqRecordID>& inIDs,
                          const std::vector<int32_t>* inFields, std::vector<DBZqRowRef>& outRows);
// Sorts ids (stable) by the criteria; expressions only when allowed (else 1001).
nuxo::VError DBZqSortIDs(VDBZqTable* inTable, VDBZqBaseContext* inContext, std::vector<DBZqRecordID>& ioIDs,
                         const VDBZqSortingCriteria& inCriteria, nuxo::VProgressIndicator* inProgress,
                         bool inAllowExpressions);
// The ids the query (null: every record) finds for the context, ascending, within the filter
// (null: the whole table), at most inLimit (0: all).
nuxo::VError DBZqRunQuery(VDBZqTable* inTable, const VDBZqQuery* inQuery, VDBZqBaseContext* inContext,
                          CDBZqSelection* inFilter, int32_t inLimit, nuxo::VProgressIndicator* inProgress,
                          std::vector<DBZqRecordID>& outIDs);
// The result of found ids (in their order): locks as the options ask, then the parts the result
// kind asks for.
CDBZqQueryResult* DBZqMakeResult(VDBZqTable* inTable, VDBZqBaseContext* inContext, std::vector<DBZqRecordID> inIDs,
                                 VDBZqQueryOptions* inOptions);
// Whether the progress indicator (may be null) lets the work go on; 1093 pushed when it stops.
bool DBZqProgress(nuxo::VProgressIndicator* inProgress, int64_t inValue);
