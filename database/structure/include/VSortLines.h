// The criteria of one sort, in order (the first line is the primary key): each line sorts by a
// field (optionally by an attribute path inside an object field) or by a formula, kept as a
// formula object or, for formulas whose length word is -1, as tokens; ascending or descending.
// Positions are counted from 1. The applied flag tells that a selection was sorted with the lines;
// every change of the lines clears it.
#pragma once

#include <cstdint>
#include <vector>

#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"

struct calcrec;
class VDBZqTableProxy;
class VZqDatabase;
namespace nuxo {
class VJSONObject;
}

// Makes the formula objects of sort lines. The language's formula objects install their maker;
// until then a formula object is a plain object holding the formula's text under "source".
class IFormulaObjectMaker {
public:
    virtual ~IFormulaObjectMaker() = default;
    // A new object (the caller's reference; the tokens stay the caller's), or null.
    virtual nuxo::VJSONObject* CreateFromInterpretedFormula(VZqDatabase* inDatabase, calcrec** inTokens) = 0;
};
void SetFormulaObjectMaker(IFormulaObjectMaker* inMaker);
nuxo::VJSONObject* CreateFormulaObject(VZqDatabase* inDatabase, calcrec** inTokens);

class VSortLines : public nuxo::VObject {
public:
    class VSortItem {
    public:
        VSortItem() = default;
        VSortItem(const VSortItem& inOther);
        VSortItem& operator=(const VSortItem& inOther);
        ~VSortItem();

        nuxo::VRefPtr<nuxo::VJSONObject> fFormulaObject;
        calcrec** fTokens = nullptr;  // owned
        nuxo::VString fDatabaseID;
        VDBZqTableProxy* fTable = nullptr;  // not owned
        nuxo::VString fAttributePath;
        int16_t fField = 0;
        bool fAscending = true;
    };

    VSortLines() = default;
    VSortLines(const VSortLines& inOther);
    VSortLines& operator=(const VSortLines& inOther);
    ~VSortLines() override = default;

    int32_t GetCount() const { return int32_t(fLines.size()); }
    bool IsApplied() const { return fApplied; }
    void SetApplied(bool inApplied) { fApplied = inApplied; }

    void Kill();
    // Out of 1..count nothing is removed (the applied flag is cleared all the same).
    void DeleteNth(int32_t inPosition);
    void SetLastOrder(bool inAscending);
    // A position of 0 or less, or past the count, appends; position n inserts before line n.
    bool AddField(VDBZqTableProxy* inTable, int16_t inField, bool inAscending, int32_t inPosition);
    bool AddField(VDBZqTableProxy* inTable, int16_t inField, bool inAscending, const nuxo::VString& inAttributePath,
                  int32_t inPosition);
    // Takes the tokens on success (and when the formula is one field); a formula whose length
    // word is 0 is refused and stays the caller's.
    bool AddFormula(VZqDatabase* inDatabase, calcrec** inTokens, bool inAscending, int32_t inPosition);
    bool AddFormula(VZqDatabase* inDatabase, nuxo::VJSONObject* inFormula, bool inAscending, int32_t inPosition);
    bool HasFormula() const;
    // The line's formula as new tokens for the caller, with its database; false (both null) when
    // none can be given.
    bool GetNthFormula(int32_t inPosition, VZqDatabase** outDatabase, calcrec*** outTokens) const;
    // Replaces a line's formula; always consumes the tokens.
    bool SetNthFormula(int32_t inPosition, VZqDatabase* inDatabase, calcrec** inTokens);
    bool GetNthAscending(int32_t inPosition, bool* outAscending) const;
    bool SetNthAscending(int32_t inPosition, bool inAscending);
    // Always true; out of range every out is emptied. Token lines hand out their own tokens.
    bool GetNth(int32_t inPosition, VDBZqTableProxy** outTable, int16_t* outField, calcrec*** outTokens,
                nuxo::VRefPtr<nuxo::VJSONObject>* outFormula, bool* outAscending, nuxo::VString* outDatabaseID,
                nuxo::VString* outAttributePath = nullptr) const;
    bool AllFromSameTable(const VDBZqTableProxy* inTable) const;
    // The 1-based position of the first field line of that table and field, -1 when none.
    int32_t FindField(const VDBZqTableProxy* inTable, int16_t inField) const;

private:
    bool _Insert(VSortItem&& inItem, int32_t inPosition);
    bool _InRange(int32_t inPosition) const { return inPosition >= 1 && inPosition <= GetCount(); }

    std::vector<VSortItem> fLines;
    bool fApplied = false;
};
