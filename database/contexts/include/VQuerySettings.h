// What a query looks for and where its result goes. VQuerySettings is the process's (its
// database context owns one): the destination (the current selection, a named set, a named
// selection or a variable), the limit of records kept, whether the records found are locked and
// whether the query runs within the current selection. VQueryLines is a table's (its context owns
// them): lines of a field, a comparison, a conjunction and a value, or one query formula.
#pragma once

#include <cstdint>
#include <vector>

#include "nuxo/VObject.h"
#include "nuxo/VString.h"

class CDBZqSelection;
class VDBZqTableProxy;
class VZqPointer;
struct calcrec;
template <int N>
struct champvar_template;
using champvar = champvar_template<256>;
namespace nuxo {
class VValueSingle;
}

class VQuerySettings : public nuxo::VObject {
public:
    enum EDestination : uint8_t {
        kCurrentSelection = 0,
        kNamedSet = 1,
        kNamedSelection = 2,
        kVariable = 3,
    };

    VQuerySettings() = default;
    // The copy's stamp starts at 0; the variable gets one more reference.
    VQuerySettings(const VQuerySettings& inOther);
    VQuerySettings& operator=(const VQuerySettings&) = delete;
    ~VQuerySettings() override;

    // Kind 0, no limit, no lock, mode 0, no variable; the name and the stamp stay.
    void RestoreDefaults();
    void SetContainerCurrentSelection();
    void SetContainerSet(const nuxo::VString& inName);
    void SetContainerSelection(const nuxo::VString& inName);
    void SetContainerVariable(VZqPointer* inVariable);
    // The kind; kinds 1 and 2 give their name, kind 3 its variable (no reference added).
    uint8_t GetDestination(VZqPointer** outVariable, nuxo::VString* outName) const;
    // A query within a selection that does not exist finds nothing.
    bool QueryProduceEmptySelection(const CDBZqSelection* inSelection) const {
        return inSelection == nullptr && (fMode == 1 || fMode == 2);
    }

    int32_t GetLimit() const { return fLimit; }
    void SetLimit(int32_t inLimit) {
        fLimit = inLimit;
        ++fStamp;
    }
    bool GetLock() const { return fLock; }
    void SetLock(bool inLock) {
        fLock = inLock;
        ++fStamp;
    }
    // 0 the whole table, 1 within the current selection; 2 and 3 are the query editor's.
    uint8_t GetMode() const { return fMode; }
    void SetMode(uint8_t inMode) {
        fMode = inMode;
        ++fStamp;
    }
    int32_t GetStamp() const { return fStamp; }

private:
    void _ReleaseVariable();

    uint8_t fKind = kCurrentSelection;
    nuxo::VString fName;
    VZqPointer* fVariable = nullptr;  // one reference
    int32_t fLimit = 0;
    int32_t fStamp = 0;
    bool fLock = false;
    uint8_t fMode = 0;
};

class VQueryLines : public nuxo::VObject {
public:
    struct LineDef {
        VDBZqTableProxy* fTable = nullptr;  // not owned
        int16_t fField = 0;
        uint8_t fComparison = 0;
        uint8_t fConjunction = 0;
        std::vector<nuxo::VString> fPath;
        champvar* fValue = nullptr;  // owned
    };

    VQueryLines() = default;
    VQueryLines(const VQueryLines&) = delete;
    VQueryLines& operator=(const VQueryLines&) = delete;
    ~VQueryLines() override;

    // Disposes the formula and every line.
    void Kill();
    // Owns the formula (the lines go); the formula already held changes nothing.
    void SetFormula(calcrec** inFormula);
    calcrec** GetFormula() const { return fFormula; }
    // Appends a line with a copy of the value (the formula goes); false when memory runs out.
    bool Add(VDBZqTableProxy* inTable, int16_t inField, uint8_t inComparison, uint8_t inConjunction,
             const champvar& inValue, const std::vector<nuxo::VString>* inPath);
    int32_t GetCount() const { return int32_t(fLines.size()); }
    // Line n (from 1), its value as a new base value the caller deletes: a null object is an empty
    // value; any other object, or a value that does not convert, gives false.
    bool GetNth(int32_t inLine, VDBZqTableProxy** outTable, int16_t* outField, uint8_t* outComparison,
                uint8_t* outConjunction, std::vector<nuxo::VString>* outPath, nuxo::VValueSingle** outValue) const;

private:
    void _KillLines();

    std::vector<LineDef> fLines;
    calcrec** fFormula = nullptr;  // owned
};
