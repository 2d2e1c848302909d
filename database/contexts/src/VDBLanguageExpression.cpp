#include "VDBLanguageExpression.h"

#include <set>

#include "CTokens2Text.h"
#include "CVConversions.h"
#include "LanguageErrors.h"
#include "FormulaStreams.h"
#include "TableHelpers.h"
#include "VDBBaseContext.h"
#include "VDBLanguageContext.h"
#include "VDBRecord.h"
#include "VDBTableContext_dbzq.h"
#include "VDBZqTableProxy.h"
#include "VZqDatabase.h"
#include "VZqFormulaCache.h"
#include "VZqWorker.h"
#include "ValuesJSON.h"
#include "ZqNeighbourServices.h"
#include "calcblock.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VStream.h"
#include "nuxo/VTask.h"
#include "vzqtokens.h"

using namespace nuxo;

namespace {

// Commands whose code cannot be analysed: they may reach any table.
constexpr int16_t kCommandExecute = 63;
constexpr int16_t kCommandExecuteMethod = 1007;

champvar Undefined() {
    champvar value;
    value.kind = typkind_undefined;
    value.flags = 0;
    return value;
}

}  // namespace

VDBLanguageExpression::VDBLanguageExpression(VJSONObject* inObject, bool inCallWithRecord)
    : fCallObjectWithRecord(inCallWithRecord), fObject(inObject) {
    if (fObject != nullptr) fObject->Retain();
}

VDBLanguageExpression::VDBLanguageExpression(calcrec** inFormula, int32_t inCount, champvar** inParams,
                                             const VString& inDatabaseID)
    : fFormula(inFormula), fDatabaseID(inDatabaseID) {
    if (inParams != nullptr && inCount >= 0) {
        // Shallow copies: the values stay the caller's.
        for (int32_t i = 0; i <= inCount; ++i)
            fParams.push_back(inParams[i] != nullptr ? *inParams[i] : Undefined());
    }
}

VDBLanguageExpression::VDBLanguageExpression(calcrec** inFormula, VLanguageParameterList& ioParams,
                                             const VString& inDatabaseID)
    : fFormula(inFormula), fDatabaseID(inDatabaseID), fOwnsParams(true) {
    for (size_t i = 0; i < ioParams.GetCount(); ++i) {
        fParams.push_back(*ioParams.GetValue(i));
        *ioParams.GetValue(i) = Undefined();
    }
}

VDBLanguageExpression::~VDBLanguageExpression() {
    DisposeFormula(fFormula);
    if (fOwnsParams)
        for (champvar& value : fParams) effcv(&value);
    fParams.clear();
    if (fObject != nullptr) fObject->Release();
}

bool VDBLanguageExpression::IsCompiledFormula(calcrec** inFormula) {
    return inFormula != nullptr && *inFormula != nullptr && (*inFormula)->length == -1;
}

// ---- the process

VDBLanguageContext* VDBLanguageExpression::_FindProcess(CDBZqBaseContext* inContext) {
    if (inContext == nullptr) return nullptr;
    auto* language = static_cast<VDBLanguageContext*>(inContext->GetLanguageContext());
    if (language == nullptr) {
        // No language context attached to the engine's: the process running the query.
        calcblock* block = calcblock::GetCurrent();
        language = block != nullptr ? block->context : nullptr;
    }
    VDBBaseContext* base = language != nullptr ? language->GetBaseContext() : nullptr;
    auto* engineOwner = dynamic_cast<VDBBaseContext_dbzq*>(base);
    return engineOwner != nullptr && engineOwner->GetDBZqBaseContext() == inContext ? language : nullptr;
}

// ---- evaluation

void VDBLanguageExpression::_AnalyseRelations(VDBLanguageContext* inContext, VDBTableContext* inTable) {
    fAnalysed = true;
    calcrec** formula = fFormula;
    calcrec** tokenised = nullptr;
    VZqDatabase* database = VZqDatabase::GetDatabaseFromID(fDatabaseID);
    if (formula == nullptr && fObject != nullptr) {
        VJSONValue source = fObject->GetProperty(VString("source"));
        VString text;
        if (source.IsString() && source.GetString(text) == VE_OK) {
            tokenised = wTokenize(nullptr, text, database != nullptr ? database : inContext->GetDatabase(), false, false);
            formula = tokenised;
        }
    }
    if (formula == nullptr) return;
    std::set<VDBTableContext*> manyToOne;
    std::set<VDBTableContext*> oneToMany;
    inTable->GetAutomaticManyToOneContexts(manyToOne);
    inTable->GetAutomaticOneToManyContexts(oneToMany);
    VDBBaseContext* base = inContext->GetBaseContext();
    bool usesManyToOne = false;
    bool usesOneToMany = false;
    int16_t position = 0;
    champoper token;
    const int16_t end = (*formula)->length;
    while (position < end) {
        const int16_t before = position;
        getchamp(formula, &token, &position);
        if (token.type == plusrien || position <= before) break;
        if (token.type == xcritere) {
            int16_t table = ReadTokenInt16(token.payload + 2);
            if (table == 0) table = inTable->GetTableNo();
            VDBTableContext* context = base != nullptr ? base->GetTableContext(table, false) : nullptr;
            if (context != nullptr && manyToOne.count(context) != 0) usesManyToOne = true;
            if (context != nullptr && oneToMany.count(context) != 0) usesOneToMany = true;
        } else if ((token.type == fonction &&
                    (ReadTokenInt16(token.payload) == kCommandExecute ||
                     ReadTokenInt16(token.payload) == kCommandExecuteMethod)) ||
                   token.type == 11 || token.type == 22 || token.type == 28) {
            usesManyToOne = true;
            usesOneToMany = true;
        }
    }
    fNeedsManyToOne = usesManyToOne && !manyToOne.empty();
    fNeedsOneToMany = usesOneToMany && !oneToMany.empty();
    DisposeFormula(tokenised);
}

VError VDBLanguageExpression::_Execute(CDBZqBaseContext* inContext, champvar* ioValue, CDBZqRecord* inRecord) {
    VDBLanguageContext* language = _FindProcess(inContext);
    if (language == nullptr) {
        _ThrowError(VE_DBZQ_NOT_THIS_PROCESS);
        return VE_DBZQ_NOT_THIS_PROCESS;
    }
    auto* base = static_cast<VDBBaseContext_dbzq*>(language->GetBaseContext());
    CDBZqTable* engineTable = inRecord != nullptr ? inRecord->GetTable() : nullptr;
    const int16_t tableNo = engineTable != nullptr ? int16_t(engineTable->GetNumber()) : 0;
    VDBZqTableProxy* proxy = tableNo > 0 ? GetCritHandle(tableNo) : nullptr;
    VDBTableContext* table = proxy != nullptr ? base->GetTableContext(proxy, true) : nullptr;
    auto* engineContext = dynamic_cast<VDBTableContext_dbzq*>(table);
    if (table != nullptr) {
        table->PushCurrentRecordInternally();
        if (engineContext != nullptr) {
            engineContext->_SetCurrentRecord(0, inRecord);
        } else if (inRecord != nullptr) {
            auto* wrapper = new VDBRecord_dbzq(table, inRecord);
            table->SetCurrentRecord(wrapper);
            wrapper->Release();
        }
        if (!fAnalysed) _AnalyseRelations(language, table);
        if (fNeedsManyToOne)
            table->ActivateAutomaticLinks(fNeedsManyToOne, fNeedsOneToMany, true);
        else if (fNeedsOneToMany)
            table->ActivateAutomaticLinks(false, true, true);
    }
    base->EnterEngineExpression();

    int32_t code = 0;
    bool objectFailed = false;
    if (fObject == nullptr) {
        std::vector<champvar*> params;
        for (champvar& value : fParams) params.push_back(&value);
        code = language->ExecuteFormula(fFormula, tableNo, nullptr, 0, ioValue,
                                        params.empty() ? 0 : int32_t(params.size()) - 1,
                                        params.empty() ? nullptr : params.data());
    } else {
        std::vector<VJSONValue> arguments;
        const uint32_t options = language->DefaultCVToJSONOptions();
        for (size_t i = 1; i < fParams.size(); ++i) {
            VJSONValue json;
            CVToVJSONValue(&fParams[i], json, options);
            arguments.push_back(json);
        }
        VJSONValue result;
        const EJSONStatus status =
            fObject->CallAsFunction(nullptr, nullptr, &arguments, result, inContext, language);
        code = language->GetError();
        if (status != kJSONDone && code == 0) {
            code = -1;
            objectFailed = true;
        }
        if (code == 0) VJSONValueToCV_uninitialized(result, ioValue, options);
    }

    base->LeaveEngineExpression();
    VError err = VE_OK;
    if (code != 0 || objectFailed) {
        err = MakeLanguageError(int16_t(code));
        _ThrowError(err);
    }
    if (table != nullptr) table->PullCurrentRecordInternally();
    HideDebugWindow(language, true);
    return err;
}

bool VDBLanguageExpression::ExecuteForQuery(CDBZqBaseContext* inContext, CDBZqRecord* inRecord, VError& outError) {
    outError = VE_OK;
    if (fObject != nullptr) return false;
    champvar value = Undefined();
    value.kind = typkind_undefined;
    outError = _Execute(inContext, &value, inRecord);
    const bool match = outError == VE_OK && value.kind == typkind_bool && value.u.boolean != 0;
    effcv(&value);
    return match;
}

void VDBLanguageExpression::Execute(CDBZqBaseContext* inContext, VValueSingle** outResult, CDBZqRecord* inRecord,
                                    VError& outError) {
    outError = VE_OK;
    if (outResult != nullptr) *outResult = nullptr;
    VValueSingle* result = nullptr;
    if (fObject == nullptr || !fCallObjectWithRecord) {
        champvar value = Undefined();
        outError = _Execute(inContext, &value, inRecord);
        if (outError == VE_OK) CVToVValue(&value, &result);
        effcv(&value);
    } else {
        calcblock* block = calcblock::GetCurrent();
        VDBLanguageContext* language = block != nullptr ? block->context : nullptr;
        if (language == nullptr) language = static_cast<VDBLanguageContext*>(inContext->GetLanguageContext());
        if (language == nullptr) return;
        // Records have no object form in the engine yet: the object is called without receiver.
        VJSONValue json;
        const std::vector<VJSONValue> arguments;
        if (fObject->CallAsFunction(nullptr, nullptr, &arguments, json, inContext, language) == kJSONDone) {
            champvar value = Undefined();
            VJSONValueToCV_uninitialized(json, &value, language->DefaultCVToJSONOptions());
            CVToVValue(&value, &result);
            effcv(&value);
        }
    }
    if (result == nullptr && outError == VE_OK) outError = VE_MEMORY_FULL;
    if (outResult != nullptr)
        *outResult = result;
    else
        delete result;
}

void VDBLanguageExpression::ResetSelectionsAndRecords(CDBZqBaseContext* inContext, int32_t inTableNumber,
                                                      VError& outError) {
    outError = VE_OK;
    VDBLanguageContext* language = _FindProcess(inContext);
    VDBBaseContext* base = language != nullptr ? language->GetBaseContext() : nullptr;
    VDBTableContext* table = base != nullptr ? base->GetTableContext(int16_t(inTableNumber), true) : nullptr;
    if (table == nullptr) return;
    VDBRecord* empty = table->RetainDefaultNullRecord();
    table->SetCurrentRecord(empty);
    if (empty != nullptr) empty->Release();
}

// ---- description and stream form

VError VDBLanguageExpression::GetDescription(VString& outText) const {
    outText.Clear();
    if (fFormula != nullptr && !IsCompiledFormula(fFormula)) CTokens2Text(fFormula, nullptr, false, false).GetText(outText);
    return VE_OK;
}

VError VDBLanguageExpression::PutInto(VStream& ioStream) const {
    if (IsCompiledFormula(fFormula)) return VE_DBZQ_CANNOT_STREAM;
    ioStream.PutValue(fDatabaseID, false);
    wWriteCalcToStream(ioStream, fFormula);
    WriteParameterValuesToStream(ioStream, fParams.data(), fParams.size(), nullptr);
    return ioStream.GetLastError();
}

DBZqLanguageExpression* VDBLanguageExpression::Creator(VStream* inStream, VError* outError) {
    if (outError != nullptr) *outError = VE_OK;
    if (inStream == nullptr) return nullptr;
    VString id;
    VError err = id.ReadFromStream(inStream);
    calcrec** formula = nullptr;
    if (err == VE_OK) err = wReadCalcFromStream(*inStream, &formula);
    VLanguageParameterList params;
    if (err == VE_OK) err = params.ReadFromStream(*inStream);
    if (err != VE_OK || formula == nullptr) {
        DisposeFormula(formula);
        if (outError != nullptr) *outError = err != VE_OK ? err : VE_MEMORY_FULL;
        return nullptr;
    }
    return new VDBLanguageExpression(formula, params, id);
}
