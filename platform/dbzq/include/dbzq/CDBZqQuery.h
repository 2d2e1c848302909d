// Queries, their options and results, and sorting criteria.
//
// A query is a row of criteria joined by conjunctions and grouped by parentheses, read from left
// to right (no conjunction binds tighter than another). A conjunction before the first criterion
// of a group joins it to an empty operand: "or" and "and" then leave the criterion alone, "except"
// takes it from all records. A query without criteria finds every record.
#pragma once

#include <cstdint>

#include "dbzq/DBZqTypes.h"
#include "nuxo/IRefCountable.h"

class CDBZqQuery : public nuxo::IRefCountable {
public:
    virtual CDBZqTable* GetTable() const = 0;
    // The field against a value (copied). With inDiacritical texts compare with case and
    // accents. 1001 for a field of another table or an unknown code.
    virtual nuxo::VError AddCriterion(CDBZqField* inField, int32_t inCode, const nuxo::VValueSingle& inValue,
                                      bool inDiacritical = false) = 0;
    // An attribute of an object field, the path's elements separated by dots.
    virtual nuxo::VError AddAttributeCriterion(CDBZqField* inField, const nuxo::VString& inPath, int32_t inCode,
                                               const nuxo::VValueSingle& inValue, bool inDiacritical = false) = 0;
    // The field against any value of the array (retained): code 13 or 14.
    virtual nuxo::VError AddArrayCriterion(CDBZqField* inField, int32_t inCode, DBZqArrayOfValues* inValues,
                                           bool inDiacritical = false) = 0;
    // Records for which the expression (retained) answers true. A joined table other than 0 or
    // the query's own needs relations, which are not available yet (1290).
    virtual nuxo::VError AddExpression(DBZqLanguageExpression* inExpression, int32_t inJoinedTable = 0) = 0;
    // A field of this table against a field of another: not available yet (1290).
    virtual nuxo::VError AddJoin(CDBZqField* inField, int32_t inCode, CDBZqField* inOtherField,
                                 bool inDiacritical = false) = 0;
    virtual nuxo::VError OpenParenthesis() = 0;
    virtual nuxo::VError CloseParenthesis() = 0;
    virtual nuxo::VError AddConjunction(int32_t inConjunction) = 0;
    virtual bool IsEmpty() const = 0;
};

// How a query runs and what it hands back. New options: no filter, no limit, lock mode 0,
// read-only, result kind 1.
class CDBZqQueryOptions : public nuxo::IRefCountable {
public:
    // Only records of this selection (retained) are considered; null for the whole table.
    virtual void SetFilter(CDBZqSelection* inSelection) = 0;
    virtual CDBZqSelection* GetFilter() const = 0;
    // At most this many records, the lowest ids; 0 for no limit.
    virtual void SetLimit(int32_t inLimit) = 0;
    virtual int32_t GetLimit() const = 0;
    // 3: the found records are locked for the context until the result's selection is released
    // or, inside a transaction, until it ends; records another context holds stay found and go
    // into the result's locked set. 0: nothing is locked.
    virtual void SetLockMode(int32_t inMode) = 0;
    virtual int32_t GetLockMode() const = 0;
    virtual void SetReadWrite(bool inReadWrite) = 0;
    virtual bool GetReadWrite() const = 0;
    // Reports the records found locked by another context in the locked set, also without
    // locking.
    virtual void SetLockFoundFlag(bool inOn) = 0;
    virtual bool GetLockFoundFlag() const = 0;
    virtual void SetResultKind(int32_t inKind) = 0;
    virtual int32_t GetResultKind() const = 0;
    // Kept for the caller; no effect on the engine.
    virtual void SetCurrentSelectionFlag(bool inOn) = 0;
    virtual bool GetCurrentSelectionFlag() const = 0;
};

// What a query found: a selection (ids ascending) and a set, as the result kind asked, the
// count, the records found locked elsewhere, and a first record when one was given.
class CDBZqQueryResult : public nuxo::IRefCountable {
public:
    // Borrowed; null when the result kind has none.
    virtual CDBZqSelection* GetSelection() const = 0;
    virtual CDBZqSet* GetSet() const = 0;
    virtual CDBZqSet* GetLockedSet() const = 0;
    virtual CDBZqRecord* GetFirstRecord() const = 0;
    virtual int32_t GetCount() const = 0;
};

// Sort keys, the first deciding first.
class CDBZqSortingCriteria : public nuxo::IRefCountable {
public:
    virtual nuxo::VError AddField(CDBZqField* inField, bool inAscending, const nuxo::VString* inPath = nullptr) = 0;
    // The expression's value for each record (retained; its Execute is called).
    virtual nuxo::VError AddExpression(DBZqLanguageExpression* inExpression, bool inAscending) = 0;
    virtual int32_t GetCount() const = 0;
    virtual bool HasExpression() const = 0;
};
