// A piece of the language the engine evaluates per record during a query or a sort, where it
// cannot compare field values itself: a tokenised formula with its parameters, or a formula object.
// The engine calls it back with the process's engine base context; the record under test is made
// the current record of its table for the time of the evaluation, and the process's own current
// record comes back afterwards. An expression over a formula travels with its query in its stream
// form and is rebuilt by Creator.
#pragma once

#include <cstdint>
#include <vector>

#include "calculs.h"
#include "dbzq/DBZqCallbacks.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

class VDBLanguageContext;
class VLanguageParameterList;
struct calcrec;
namespace nuxo {
class VJSONObject;
}

class VDBLanguageExpression : public nuxo::VObject, public DBZqLanguageExpression {
public:
    // Over a formula object; with inCallWithRecord Execute calls it with the record as receiver.
    VDBLanguageExpression(nuxo::VJSONObject* inObject, bool inCallWithRecord);
    // Over a formula (owned from now on). With inParams, the count + 1 values (element 0 the
    // result slot) are borrowed: the caller keeps them alive and disposes them.
    VDBLanguageExpression(calcrec** inFormula, int32_t inCount, champvar** inParams, const nuxo::VString& inDatabaseID);
    // Over a formula (owned) and parameter values the expression owns (taken over).
    VDBLanguageExpression(calcrec** inFormula, VLanguageParameterList& ioParams, const nuxo::VString& inDatabaseID);
    ~VDBLanguageExpression() override;
    VDBLanguageExpression(const VDBLanguageExpression&) = delete;
    VDBLanguageExpression& operator=(const VDBLanguageExpression&) = delete;

    void Execute(CDBZqBaseContext* inContext, nuxo::VValueSingle** outResult, CDBZqRecord* inRecord,
                 nuxo::VError& outError) override;
    bool ExecuteForQuery(CDBZqBaseContext* inContext, CDBZqRecord* inRecord, nuxo::VError& outError) override;
    void ResetSelectionsAndRecords(CDBZqBaseContext* inContext, int32_t inTableNumber, nuxo::VError& outError) override;
    // The database identifier, the formula and the parameters; a compiled formula cannot travel
    // ('dbmg' 1091, nothing written).
    nuxo::VError PutInto(nuxo::VStream& ioStream) const override;
    nuxo::VError GetDescription(nuxo::VString& outText) const override;

    // Rebuilds what PutInto wrote; null when the stream does not hold it.
    static DBZqLanguageExpression* Creator(nuxo::VStream* inStream, nuxo::VError* outError);

    calcrec** GetFormula() const { return fFormula; }
    nuxo::VJSONObject* GetFormulaObject() const { return fObject; }
    const nuxo::VString& GetDatabaseID() const { return fDatabaseID; }
    int32_t CountParameters() const { return fParams.empty() ? 0 : int32_t(fParams.size()) - 1; }
    const champvar* GetParameter(int32_t inIndex) const { return &fParams[size_t(inIndex)]; }

    // Whether a formula holds compiled code rather than tokens.
    static bool IsCompiledFormula(calcrec** inFormula);

private:
    // The language context of the process the engine context belongs to, or null.
    static VDBLanguageContext* _FindProcess(CDBZqBaseContext* inContext);
    // Evaluates for the record into ioValue; the error code (0 when none).
    nuxo::VError _Execute(CDBZqBaseContext* inContext, champvar* ioValue, CDBZqRecord* inRecord);
    void _AnalyseRelations(VDBLanguageContext* inContext, class VDBTableContext* inTable);

    calcrec** fFormula = nullptr;  // owned
    std::vector<champvar> fParams;
    nuxo::VString fDatabaseID;
    bool fOwnsParams = false;
    bool fCallObjectWithRecord = false;
    bool fAnalysed = false;
    bool fNeedsManyToOne = false;
    bool fNeedsOneToMany = false;
    nuxo::VJSONObject* fObject = nullptr;  // retained
};
