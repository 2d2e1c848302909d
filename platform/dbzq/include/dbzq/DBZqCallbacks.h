// The objects the program hands to the engine and the engine calls back: language expressions
// evaluated per record, arrays of values searched by queries, and collections of columns that
// selections are copied into or read from. The engine calls them in the caller's thread, with
// the caller's base context, holding no engine lock: they may call the engine again.
#pragma once

#include <cstdint>

#include "dbzq/DBZqTypes.h"
#include "nuxo/IRefCountable.h"

// How an array compares its values with a value searched for.
struct DBZqCompareOptions {
    nuxo::VIntlMgr* fIntlMgr = nullptr;
    bool fLike = true;  // the collator's wildcard stands for any run of characters
    bool fDiacritical = false;
    bool fBeginsWith = false;
    double fEpsilon = kDBZqRealEpsilon;
};

class DBZqLanguageExpression : public nuxo::IRefCountable {
public:
    // The expression's value for the record: a new value handed to the engine in *outResult.
    virtual void Execute(CDBZqBaseContext* inContext, nuxo::VValueSingle** outResult, CDBZqRecord* inRecord,
                         nuxo::VError& outError) = 0;
    // Whether the record matches.
    virtual bool ExecuteForQuery(CDBZqBaseContext* inContext, CDBZqRecord* inRecord, nuxo::VError& outError) = 0;
    // After a run over a table: the process's view of that table is reset.
    virtual void ResetSelectionsAndRecords(CDBZqBaseContext* inContext, int32_t inTableNumber,
                                           nuxo::VError& outError) = 0;
    virtual nuxo::VError PutInto(nuxo::VStream& ioStream) const = 0;
    virtual nuxo::VError GetDescription(nuxo::VString& outText) const = 0;
};

// A sorted set of values. The values of a 'dscv' array can also be read in raw form from
// GetFirstPtr, by the queried field's type: booleans as two bytes (contains true, contains
// false), 16-bit words, 32-bit longs, 64-bit long8s, doubles, 64-bit stamps for dates and
// milliseconds for times, and texts as the records of DBZqRawStrings.h.
class DBZqArrayOfValues : public nuxo::IRefCountable {
public:
    static constexpr nuxo::OsType kRawSignature = nuxo::MakeOsType("dscv");
    static constexpr nuxo::OsType kValueSignature = nuxo::MakeOsType("dsvv");

    virtual bool Find(const nuxo::VValueSingle& inValue, const DBZqCompareOptions& inOptions) const = 0;
    virtual bool FindWithDataPtr(const void* inData, const DBZqCompareOptions& inOptions) const = 0;
    // The first value in raw form, or null when the array has no raw view.
    virtual const void* GetFirstPtr() const = 0;
    virtual int32_t Count() const = 0;
    virtual nuxo::VError PutInto(nuxo::VStream& ioStream) const = 0;
    virtual nuxo::OsType GetSignature() const = 0;
    virtual bool IsAllNull() const = 0;
    virtual bool AtLeastOneNull() const = 0;
    // Whether every text pattern can be served by an index range under the manager's collator.
    virtual bool CanBeUsedWithIndex(nuxo::VIntlMgr* inIntlMgr) const = 0;
};

// Columns x rows of values, rows and columns counted from 1. Each column stands for a field of
// the table (GetColumnRef), or for the record ids when it has none.
class DBZqCollectionManager : public nuxo::IRefCountable {
public:
    virtual nuxo::VError SetCollectionSize(int32_t inSize, bool inClear = true) = 0;
    virtual int32_t GetCollectionSize() const = 0;
    virtual int32_t GetNumberOfColumns() const = 0;
    virtual bool AcceptRawData() const = 0;
    // Borrowed; null for a column without a field.
    virtual CDBZqField* GetColumnRef(int32_t inColumn) const = 0;
    virtual void GetColumnAttributeRef(int32_t inColumn, nuxo::VString& outPath) const = 0;
    virtual nuxo::VError SetNthElement(int32_t inRow, int32_t inColumn, const nuxo::VValueSingle& inValue) = 0;
    // *outValue is new when outDisposeIt is set (the engine deletes it), else borrowed.
    virtual nuxo::VError GetNthElement(int32_t inRow, int32_t inColumn, const nuxo::VValueSingle*& outValue,
                                       bool& outDisposeIt) = 0;
    virtual nuxo::VError AddOneElement(int32_t inColumn, const nuxo::VValueSingle& inValue) = 0;
    virtual nuxo::OsType GetSignature() const = 0;
    virtual nuxo::VError PutInto(nuxo::VStream& ioStream) const = 0;
};
