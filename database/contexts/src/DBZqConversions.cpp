#include "DBZqConversions.h"

#include <memory>
#include <vector>

#include "DBZqQueryFormula.h"
#include "vzqtokens.h"
#include "VDBLanguageContext.h"
#include "VDBZqTableProxy.h"
#include "VQuerySettings.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqField.h"
#include "dbzq/CDBZqQuery.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VCollator.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VProgressIndicator.h"
#include "nuxo/VScalars.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"

using namespace nuxo;

DBZq_Rel_AutoLoadState ConvertAutoLoadState(ELinkAutoLoadState inState) {
    switch (inState) {
        case eLinkAutoLoadAutomatic: return DBZq_Rel_Auto;
        case eLinkAutoLoadManual: return DBZq_Rel_NotAuto;
        default: return DBZq_Rel_AsStructure;
    }
}

ELinkAutoLoadState ConvertAutoLoadState(DBZq_Rel_AutoLoadState inState) {
    switch (inState) {
        case DBZq_Rel_Auto: return eLinkAutoLoadAutomatic;
        case DBZq_Rel_NotAuto: return eLinkAutoLoadManual;
        default: return eLinkAutoLoadAsStructure;
    }
}

VProgressIndicator* CreateProgressIndicator(int32_t inAction, bool) {
    auto* indicator = new VProgressIndicator;
    // The standard indicators take their titles from the shell's action list; the plain one
    // names the actions these contexts start.
    if (inAction == kProgressActionDeleteRecords) indicator->SetTitle(VString("Deleting records"));
    if (inAction == kProgressActionQuery) indicator->SetTitle(VString("Query"));
    return indicator;
}

// ---------------------------------------------------------------------------------------------
// Query lines

namespace {

// The line's operator as an engine comparison code, 0 when it is not one a query line takes.
int32_t LineComparison(uint8_t inOperator) {
    switch (inOperator) {
        case 1: return DBZQ_EQUAL;
        case 2: return DBZQ_NOT_EQUAL;
        case 3: return DBZQ_GREATER;
        case 4: return DBZQ_GREATER_OR_EQUAL;
        case 5: return DBZQ_LOWER;
        case 6: return DBZQ_LOWER_OR_EQUAL;
        case 7: return DBZQ_EQUAL;
        case 8: return DBZQ_NOT_EQUAL;
        case 10: return DBZQ_KEYWORD;
        default: return 0;
    }
}

UniChar WildCharOf(CDBZqTable* inTable) {
    CDBZqBase* base = inTable != nullptr ? inTable->GetOwner() : nullptr;
    VIntlMgr* intl = base != nullptr ? base->GetIntlMgr() : nullptr;
    VCollator* collator = intl != nullptr ? intl->GetCollator() : nullptr;
    return collator != nullptr ? collator->GetWildChar() : VCollator::sDefaultWildChar;
}

bool PathHasBracket(const std::vector<VString>& inPath) {
    for (const VString& element : inPath)
        for (VIndex i = 1; i < element.GetLength(); ++i)
            if (element.GetUniChar(i + 1) == u'[') return true;
    return false;
}

// An attribute criterion on a date: dates inside objects are JSON texts, so a date-only value
// becomes a range of that day's texts.
VError AddAttributeDateCriterion(CDBZqQuery* inQuery, CDBZqField* inField, const VString& inPath,
                                 const std::vector<VString>& inElements, int32_t inCode, const VTime& inValue,
                                 int32_t inDateMode) {
    int16_t year, month, day, hour, minute, second, millisecond;
    inValue.GetUTCTime(year, month, day, hour, minute, second, millisecond);
    const bool bracket = PathHasBracket(inElements);
    VTime date;
    if (inDateMode == 1 && !bracket)
        date.FromLocalTime(year, month, day, hour, minute, second, millisecond);
    else
        date.FromUTCTime(year, month, day, hour, minute, second, millisecond);
    VString text;
    date.GetJSONString(text);
    const bool timeOfDay = hour != 0 || minute != 0 || second != 0 || millisecond != 0;
    if (timeOfDay || bracket || (year == 0 && month == 0 && day == 0))
        return inQuery->AddAttributeCriterion(inField, inPath, inCode, VString(text));
    VTime next(date);
    next.AddDays(1);
    VString nextText;
    next.GetJSONString(nextText);
    const VString dayText(text);
    const VString nextDayText(nextText);
    VError err = VE_OK;
    auto step = [&](auto&& inAction) {
        if (err == VE_OK) err = inAction();
    };
    switch (inCode) {
        case DBZQ_EQUAL:
            step([&] { return inQuery->OpenParenthesis(); });
            step([&] { return inQuery->AddAttributeCriterion(inField, inPath, DBZQ_GREATER_OR_EQUAL, dayText); });
            step([&] { return inQuery->AddConjunction(DBZQ_AND); });
            step([&] { return inQuery->AddAttributeCriterion(inField, inPath, DBZQ_LOWER, nextDayText); });
            step([&] { return inQuery->CloseParenthesis(); });
            return err;
        case DBZQ_NOT_EQUAL:
            step([&] { return inQuery->OpenParenthesis(); });
            step([&] { return inQuery->AddAttributeCriterion(inField, inPath, DBZQ_LOWER, dayText); });
            step([&] { return inQuery->AddConjunction(DBZQ_OR); });
            step([&] { return inQuery->AddAttributeCriterion(inField, inPath, DBZQ_GREATER_OR_EQUAL, nextDayText); });
            step([&] { return inQuery->AddConjunction(DBZQ_OR); });
            step([&] { return inQuery->AddAttributeCriterion(inField, inPath, DBZQ_IS_NULL, VLong()); });
            step([&] { return inQuery->CloseParenthesis(); });
            return err;
        case DBZQ_GREATER:
            return inQuery->AddAttributeCriterion(inField, inPath, DBZQ_GREATER_OR_EQUAL, nextDayText);
        case DBZQ_LOWER_OR_EQUAL:
            return inQuery->AddAttributeCriterion(inField, inPath, DBZQ_LOWER, nextDayText);
        default:
            return inQuery->AddAttributeCriterion(inField, inPath, inCode, dayText);
    }
}

// Adds one line's conjunction and criterion; false when the line cannot be part of a query.
bool AddQueryLine(CDBZqQuery* inQuery, VDBLanguageContext* inContext, const VQueryLines& inLines, int32_t inLine,
                  CDBZqTable* inTable) {
    VDBZqTableProxy* table = nullptr;
    int16_t field = 0;
    uint8_t comparison = 0;
    uint8_t conjunction = 0;
    std::vector<VString> path;
    VValueSingle* rawValue = nullptr;
    if (!inLines.GetNth(inLine, &table, &field, &comparison, &conjunction, &path, &rawValue)) {
        delete rawValue;
        return false;
    }
    std::unique_ptr<VValueSingle> value(rawValue);

    VError err = VE_OK;
    switch (conjunction) {
        case 0: break;
        case 1:
            if (inLine > 1) err = inQuery->AddConjunction(DBZQ_AND);
            break;
        case 2: err = inQuery->AddConjunction(DBZQ_OR); break;
        case 3: err = inQuery->AddConjunction(DBZQ_EXCEPT); break;
        default: return false;
    }
    if (err != VE_OK) return false;

    int32_t code = LineComparison(comparison);
    if (code == 0) return false;
    if ((comparison == 1 || comparison == 2) && value->IsNull()) {
        value = std::make_unique<VLong>();
        code = comparison == 1 ? DBZQ_IS_NULL : DBZQ_IS_NOT_NULL;
    } else if ((comparison == 7 || comparison == 8) && value->GetValueInfo()->GetKind() == VK_STRING) {
        const UniChar wild = WildCharOf(inTable);
        VString framed;
        framed.AppendUniChar(wild);
        framed.AppendString(*static_cast<const VString*>(value.get()));
        framed.AppendUniChar(wild);
        value = std::make_unique<VString>(framed);
    }
    if (table == nullptr) return false;

    VRefPtr<CDBZqField> engineField = VRefPtr<CDBZqField>::Adopt(table->RetainDBZqField(field));
    if (!engineField) return true;  // a field the engine does not give adds nothing
    if (path.empty()) return inQuery->AddCriterion(engineField.Get(), code, *value) == VE_OK;

    VString joined;
    for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0) joined.AppendUniChar(u'.');
        joined.AppendString(path[i]);
    }
    if (value->GetValueInfo()->GetKind() == VK_TIME && value->IsNull() == false) {
        const int32_t dateMode = inContext != nullptr ? inContext->GetDateMode() : 1;
        if (dateMode != 2)
            return AddAttributeDateCriterion(inQuery, engineField.Get(), joined, path, code,
                                             *static_cast<const VTime*>(value.get()), dateMode) == VE_OK;
    }
    return inQuery->AddAttributeCriterion(engineField.Get(), joined, code, *value) == VE_OK;
}

}  // namespace

CDBZqQuery* ConvertQueryLinesToDBZqQuery(VDBLanguageContext* inContext, const VQueryLines& inLines,
                                         CDBZqTable* inTable) {
    if (inTable == nullptr) return nullptr;
    CDBZqQuery* query = inTable->NewQuery();
    if (query == nullptr) return nullptr;
    bool ok = true;
    if (inLines.GetFormula() != nullptr) {
        ok = ParseQueryFormula(query, inContext, inLines.GetFormula(), 0, nullptr, 0,
                               (*inLines.GetFormula())->length, inTable);
    } else {
        for (int32_t line = 1; ok && line <= inLines.GetCount(); ++line)
            ok = AddQueryLine(query, inContext, inLines, line, inTable);
    }
    if (!ok) {
        query->Release();
        return nullptr;
    }
    return query;
}

// ---------------------------------------------------------------------------------------------
// Query options

CDBZqQueryOptions* ConvertQuerySettingsToQueryOptions(const VQuerySettings& inSettings, CDBZqTable* inTable,
                                                      CDBZqSelection* inSelection, bool inReadOnly) {
    CDBZqBase* base = inTable != nullptr ? inTable->GetOwner() : nullptr;
    CDBZqQueryOptions* options = base != nullptr ? base->NewQueryOptions() : nullptr;
    if (options == nullptr) return nullptr;
    const uint8_t mode = inSettings.GetMode();
    options->SetFilter(mode == 1 || mode == 2 ? inSelection : nullptr);
    options->SetLimit(inSettings.GetLimit());
    options->SetLockMode(inSettings.GetLock() ? 3 : 0);
    options->SetReadWrite(!inReadOnly);
    options->SetLockFoundFlag(inSettings.GetLock());
    const bool combined = mode == 2 || mode == 3;
    switch (inSettings.GetDestination(nullptr, nullptr)) {
        case VQuerySettings::kCurrentSelection:
            options->SetResultKind(combined ? 3 : 1);
            options->SetCurrentSelectionFlag(true);
            break;
        case VQuerySettings::kNamedSet:
            options->SetResultKind(2);
            options->SetCurrentSelectionFlag(false);
            break;
        case VQuerySettings::kNamedSelection:
            options->SetResultKind(combined ? 3 : 1);
            options->SetCurrentSelectionFlag(false);
            break;
        case VQuerySettings::kVariable:
            options->SetResultKind(combined ? 6 : 4);
            options->SetCurrentSelectionFlag(false);
            break;
        default: break;
    }
    return options;
}

CDBZqQueryOptions* CreateStandardQueryOptions(CDBZqTable* inTable, bool inReadOnly) {
    CDBZqBase* base = inTable != nullptr ? inTable->GetOwner() : nullptr;
    CDBZqQueryOptions* options = base != nullptr ? base->NewQueryOptions() : nullptr;
    if (options == nullptr) return nullptr;
    options->SetFilter(nullptr);
    options->SetLockMode(0);
    options->SetLockFoundFlag(false);
    options->SetResultKind(1);
    options->SetCurrentSelectionFlag(true);
    options->SetReadWrite(!inReadOnly);
    return options;
}
