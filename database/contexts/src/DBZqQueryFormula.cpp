#include "DBZqQueryFormula.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "CVConversions.h"
#include "DBZqConversions.h"
#include "ExtendedReals.h"
#include "TableHelpers.h"
#include "TokenStrings.h"
#include "VDBBaseContext.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageExpression.h"
#include "VDBLanguageRoot.h"
#include "VDBZqTableProxy.h"
#include "VDataSource_variable.h"
#include "VZqDatabase.h"
#include "VZqFormulaBuilder.h"
#include "VZqPointer.h"
#include "dbzq/CDBZqField.h"
#include "dbzq/CDBZqQuery.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTime.h"
#include "opers.h"
#include "vzqtokens.h"

using namespace nuxo;

namespace {

// Commands whose value a query formula may compute once, before the query: conversions, texts,
// dates and times, and the search in an array.
constexpr int16_t kValueCommands[] = {8,  9,  10, 11, 12,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,
                                      23, 24, 25, 33, 34,  90,  91,  94,  95,  98,  99,  102, 114, 179, 180,
                                      182, 187, 188, 214, 215, 230};

// One token of a range, read in place.
struct Token {
    int16_t position;
    int16_t next;
    const champoper* token;
};

std::vector<Token> ReadTokens(calcrec** inFormula, int16_t inStart, int16_t inEnd) {
    std::vector<Token> tokens;
    int16_t position = inStart;
    while (position < inEnd) {
        const int16_t at = position;
        champoper* token = nullptr;
        get2champ(inFormula, &token, &position);
        if (token == nullptr || token->type == plusrien || position <= at) break;
        if (token->type == comment) continue;
        tokens.push_back({at, position, token});
    }
    return tokens;
}

bool IsOperator(const Token& inToken, uint8_t inOperator) {
    return inToken.token->type == operation && inToken.token->payload[0] == inOperator;
}

VDBZqTableProxy* ProxyOf(CDBZqTable* inTable) { return inTable != nullptr ? GetCritHandle(int16_t(inTable->GetNumber())) : nullptr; }

// The field of a field token (its table, or the query table for none), with its engine field.
bool FieldOfToken(const champoper* inToken, CDBZqTable* inQueryTable, VDBZqTableProxy** outTable, int16_t* outField,
                  VRefPtr<CDBZqField>& outEngineField) {
    if (inToken->type != xcritere) return false;
    const VFieldTokenReference reference{ReadTokenInt16(inToken->payload), ReadTokenInt16(inToken->payload + 2),
                                         ReadTokenInt16(inToken->payload + 4), ReadTokenInt16(inToken->payload + 6)};
    VDBZqTableProxy* table = nullptr;
    int16_t field = 0;
    if (!GetCritHandle(reference, ProxyOf(inQueryTable), &table, &field) || table == nullptr) return false;
    if (field < 1 || field > table->GetFieldCount() || !table->FieldExists(field)) return false;
    outEngineField = VRefPtr<CDBZqField>::Adopt(table->RetainDBZqField(field));
    if (!outEngineField) return false;
    *outTable = table;
    *outField = field;
    return true;
}

// The value of a single constant token (read in place).
VValueSingle* ConstantValue(const champoper* inToken) {
    const uint8_t* data = inToken->payload + 2;
    switch (inToken->payload[0]) {
        case typkind_alpha: {
            auto* text = new VString;
            TokenStringToVString(data, *text);
            return text;
        }
        case typkind_real: {
            double real = 0;
            Convert10To8(data, &real);
            auto* value = new VReal;
            value->FromReal(real);
            return value;
        }
        case typkind_date: {
            auto* time = new VTime;
            time->FromUTCTime(ReadTokenInt16(data + 4), ReadTokenInt16(data + 2), ReadTokenInt16(data), 0, 0, 0, 0);
            return time;
        }
        case typkind_longint: {
            auto* value = new VLong;
            value->FromLong(ReadTokenInt32(data));
            return value;
        }
        case typkind_hour: {
            auto* value = new VDuration;
            value->FromLong8(int64_t(ReadTokenInt32(data)) * 1000);
            return value;
        }
        case typkind_long8: {
            auto* value = new VLong8;
            value->FromLong8(ReadTokenInt64(data));
            return value;
        }
        default: return nullptr;
    }
}

VValueSingle* ValueOf(const champvar& inValue) {
    VValueSingle* value = nullptr;
    if (CVToVValue(&inValue, &value) != 0) {
        delete value;
        return nullptr;
    }
    return value;
}

// The value of a variable token, read once.
VValueSingle* VariableValue(VDBLanguageContext* inContext, const champoper* inToken) {
    const uint8_t scope = inToken->type == variab ? 1 : inToken->type == localvar ? 0 : 2;
    VRefPtr<VDataSource_variable> source = VRefPtr<VDataSource_variable>::Adopt(
        new VDataSource_variable(inContext, scope, inToken->payload, inContext->DefaultDataSourceOptions()));
    champvar value;
    value.kind = typkind_undefined;
    value.flags = 0;
    if (source->GetValue(&value) != 0) return nullptr;
    return ValueOf(value);
}

bool IsValueExpressionToken(const champoper* inToken) {
    switch (inToken->type) {
        case operation:
        case constante:
        case pareng:
        case parend:
        case virgule:
        case variab:
        case parametre:
        case leftbracket:
        case rightbracket:
        case localvar:
        case leftstring:
        case rightstring:
        case globglobvar:
        case xconstant: return true;
        case fonction: {
            const int16_t command = ReadTokenInt16(inToken->payload);
            return std::find(std::begin(kValueCommands), std::end(kValueCommands), command) != std::end(kValueCommands);
        }
        default: return false;
    }
}

// The tokens of the range as a new formula, or null.
calcrec** CopyTokens(const std::vector<Token>& inTokens, size_t inFirst, size_t inLast) {
    VZqFormulaBuilder builder;
    for (size_t i = inFirst; i < inLast; ++i) {
        // The builder takes tokens as the copying readers give them.
        champoper copy;
        int16_t position = inTokens[i].position;
        (void)position;
        std::memcpy(&copy, inTokens[i].token, size_t(GetTokenSize(inTokens[i].token)));
        if (copy.type == constante && copy.payload[0] == typkind_real) {
            double real = 0;
            Convert10To8(inTokens[i].token->payload + 2, &real);
            std::memcpy(copy.payload + 2, &real, sizeof real);
        }
        if (!builder.Put(&copy)) return nullptr;
    }
    return builder.Create();
}

// A value computed once from the tokens, or null.
VValueSingle* ExpressionValue(VDBLanguageContext* inContext, const std::vector<Token>& inTokens, size_t inFirst,
                              CDBZqTable* inTable, int32_t inCount, champvar** inParams) {
    for (size_t i = inFirst; i < inTokens.size(); ++i)
        if (!IsValueExpressionToken(inTokens[i].token)) return nullptr;
    calcrec** formula = CopyTokens(inTokens, inFirst, inTokens.size());
    if (formula == nullptr) return nullptr;
    champvar result;
    result.kind = typkind_undefined;
    result.flags = 0;
    const int16_t code = inContext->ExecuteFormula(formula, inTable != nullptr ? int16_t(inTable->GetNumber()) : 0,
                                                   nullptr, 0, &result, inCount, inParams);
    DisposeFormula(formula);
    VValueSingle* value = code == 0 ? ValueOf(result) : nullptr;
    effcv(&result);
    return value;
}

int16_t DatabaseTableOf(const VDBZqTableProxy* inProxy) { return GetMasterTable(inProxy); }

// The tokens as a language expression the engine calls back, joined to the first other table
// they name when joins apply.
bool AddLanguageExpression(CDBZqQuery* inQuery, VDBLanguageContext* inContext, const std::vector<Token>& inTokens,
                           size_t inFirst, size_t inLast, int32_t inCount, champvar** inParams, CDBZqTable* inTable) {
    calcrec** formula = CopyTokens(inTokens, inFirst, inLast);
    VDBBaseContext* base = inContext != nullptr ? inContext->GetBaseContext() : nullptr;
    if (formula == nullptr || base == nullptr) {
        DisposeFormula(formula);
        return false;
    }
    int32_t joined = 0;
    if (base->ShouldAutoJoinInQueryFormula()) {
        const int32_t own = inTable->GetNumber();
        std::vector<int32_t> others;
        for (size_t i = inFirst; i < inLast; ++i) {
            VDBZqTableProxy* table = nullptr;
            int16_t field = 0;
            VRefPtr<CDBZqField> engineField;
            if (FieldOfToken(inTokens[i].token, inTable, &table, &field, engineField)) {
                const int32_t number = DatabaseTableOf(table);
                if (number != own && std::find(others.begin(), others.end(), number) == others.end())
                    others.push_back(number);
            }
        }
        for (int32_t i = 1; i <= inCount && inParams != nullptr; ++i) {
            const champvar* value = inParams[i];
            int16_t table = 0;
            if (value != nullptr && value->kind == typkind_pointer && value->u.pointer != nullptr &&
                !value->u.pointer->IsVariable())
                table = value->u.pointer->GetTableNumber();
            if (table > 0 && table != own && std::find(others.begin(), others.end(), table) == others.end())
                others.push_back(table);
        }
        if (!others.empty()) joined = others.front();
    }
    VString id;
    VDBLanguageRoot* root = inContext->GetRoot();
    if (auto* database = dynamic_cast<VZqDatabase*>(root != nullptr ? root->GetDatabase() : nullptr))
        database->GetID(id);
    auto* expression = new VDBLanguageExpression(formula, inCount, inCount > 0 ? inParams : nullptr, id);
    const VError err = inQuery->AddExpression(expression, joined);
    expression->Release();
    return err == VE_OK;
}

// One simple part: a criterion, a join or a language expression.
bool AddQueryFormula(CDBZqQuery* inQuery, VDBLanguageContext* inContext, const std::vector<Token>& inTokens,
                     size_t inFirst, size_t inLast, int32_t inCount, champvar** inParams, CDBZqTable* inTable) {
    auto expression = [&] {
        return AddLanguageExpression(inQuery, inContext, inTokens, inFirst, inLast, inCount, inParams, inTable);
    };
    VDBZqTableProxy* leftTable = nullptr;
    int16_t leftField = 0;
    VRefPtr<CDBZqField> left;
    if (inFirst >= inLast || !FieldOfToken(inTokens[inFirst].token, inTable, &leftTable, &leftField, left) ||
        inFirst + 1 >= inLast)
        return expression();

    // The comparison.
    size_t at = inFirst + 1;
    const Token& op = inTokens[at];
    if (op.token->type != operation) return expression();
    int32_t code = 0;
    switch (op.token->payload[0]) {
        case kOperLess: code = DBZQ_LOWER; break;
        case kOperGreater: code = DBZQ_GREATER; break;
        case kOperLessOrEqual: code = DBZQ_LOWER_OR_EQUAL; break;
        case kOperGreaterOrEqual: code = DBZQ_GREATER_OR_EQUAL; break;
        case kOperEqual:
        case kOperNotEqual: {
            const bool equal = op.token->payload[0] == kOperEqual;
            code = equal ? DBZQ_EQUAL : DBZQ_NOT_EQUAL;
            if (at + 1 < inLast && IsOperator(inTokens[at + 1], op.token->payload[0])) {
                code = equal ? DBZQ_EQUAL_LITERAL : DBZQ_NOT_EQUAL_LITERAL;
                ++at;
            }
            break;
        }
        case kOperRemainder: {
            const EDBZqFieldType type = left->GetType();
            if (type != DBZQ_TEXT && type != DBZQ_STRING && type != DBZQ_PICTURE) return expression();
            code = DBZQ_KEYWORD;
            break;
        }
        default: return expression();
    }
    ++at;
    if (at >= inLast) return expression();

    // The right side: a field, a constant, a variable or parameter, or a value computed once.
    VDBZqTableProxy* rightTable = nullptr;
    int16_t rightField = 0;
    VRefPtr<CDBZqField> right;
    std::unique_ptr<VValueSingle> value;
    const champoper* first = inTokens[at].token;
    const bool single = at + 1 == inLast;
    if (single && FieldOfToken(first, inTable, &rightTable, &rightField, right)) {
        // a join, below
    } else if (single && first->type == constante) {
        value.reset(ConstantValue(first));
    } else if (single && (first->type == variab || first->type == localvar || first->type == globglobvar)) {
        value.reset(VariableValue(inContext, first));
    } else if (single && first->type == parametre) {
        const int16_t index = ReadTokenInt16(first->payload);
        if (index >= 0 && index <= inCount && inParams != nullptr && inParams[index] != nullptr)
            value.reset(ValueOf(*inParams[index]));
    } else {
        // Tokens are not re-read against a field: a field among them sends the part to the engine
        // as an expression.
        value.reset(ExpressionValue(inContext, std::vector<Token>(inTokens.begin(), inTokens.begin() + long(inLast)), at,
                                    inTable, inCount, inParams));
    }
    VDBBaseContext* base = inContext != nullptr ? inContext->GetBaseContext() : nullptr;
    const bool autoJoin = base != nullptr && base->ShouldAutoJoinInQueryFormula();
    if (right) {
        if (DatabaseTableOf(leftTable) == DatabaseTableOf(rightTable) || !autoJoin) return expression();
        return inQuery->AddJoin(left.Get(), code, right.Get()) == VE_OK;
    }
    if (!value) return expression();
    if (DatabaseTableOf(leftTable) == inTable->GetNumber() || autoJoin)
        return inQuery->AddCriterion(left.Get(), code, *value) == VE_OK;
    return expression();
}

bool ParseTokens(CDBZqQuery* inQuery, VDBLanguageContext* inContext, const std::vector<Token>& inTokens, size_t inFirst,
                 size_t inLast, int32_t inCount, champvar** inParams, CDBZqTable* inTable) {
    if (inFirst >= inLast) return false;
    int32_t depth = 0;
    size_t segment = inFirst;
    size_t matchingClose = inLast;  // of a segment that opens with a parenthesis
    for (size_t i = inFirst; i < inLast; ++i) {
        const champoper* token = inTokens[i].token;
        if (token->type == pareng) {
            ++depth;
        } else if (token->type == parend) {
            if (depth == 0) return false;
            --depth;
            if (depth == 0 && matchingClose == inLast && inTokens[segment].token->type == pareng) matchingClose = i;
        } else if (depth == 0 && token->type == operation &&
                   (token->payload[0] == kOperAnd || token->payload[0] == kOperOr ||
                    token->payload[0] == kOperExclusiveOr)) {
            const int32_t conjunction = token->payload[0] == kOperAnd  ? DBZQ_AND
                                        : token->payload[0] == kOperOr ? DBZQ_OR
                                                                       : DBZQ_EXCEPT;
            if (inQuery->OpenParenthesis() != VE_OK ||
                !ParseTokens(inQuery, inContext, inTokens, segment, i, inCount, inParams, inTable) ||
                inQuery->CloseParenthesis() != VE_OK || inQuery->AddConjunction(conjunction) != VE_OK)
                return false;
            segment = i + 1;
            matchingClose = inLast;
        }
    }
    if (depth != 0 || segment + 1 >= inLast) return false;
    if (inTokens[segment].token->type == pareng && matchingClose == inLast - 1) {
        return inQuery->OpenParenthesis() == VE_OK &&
               ParseTokens(inQuery, inContext, inTokens, segment + 1, inLast - 1, inCount, inParams, inTable) &&
               inQuery->CloseParenthesis() == VE_OK;
    }
    return AddQueryFormula(inQuery, inContext, inTokens, segment, inLast, inCount, inParams, inTable);
}

}  // namespace

bool ParseQueryFormula(CDBZqQuery* inQuery, VDBLanguageContext* inContext, calcrec** inFormula, int32_t inCount,
                       champvar** inParams, int16_t inStart, int16_t inEnd, CDBZqTable* inTable) {
    if (inQuery == nullptr || inFormula == nullptr || *inFormula == nullptr || inTable == nullptr) return false;
    const std::vector<Token> tokens = ReadTokens(inFormula, inStart, inEnd);
    return ParseTokens(inQuery, inContext, tokens, 0, tokens.size(), inCount, inParams, inTable);
}

CDBZqQuery* ConvertFormulaToDBZqQuery(VDBLanguageContext* inContext, calcrec** inFormula, int32_t inCount,
                                      champvar** inParams, CDBZqTable* inTable) {
    if (inTable == nullptr || inFormula == nullptr || *inFormula == nullptr) return nullptr;
    CDBZqQuery* query = inTable->NewQuery();
    if (query == nullptr) return nullptr;
    if (!ParseQueryFormula(query, inContext, inFormula, inCount, inParams, 0, (*inFormula)->length, inTable)) {
        query->Release();
        return nullptr;
    }
    return query;
}

bool ParametersContainsVariablePointer(int32_t inCount, champvar** inParams) {
    for (int32_t i = 1; i <= inCount && inParams != nullptr; ++i) {
        const champvar* value = inParams[i];
        if (value == nullptr) continue;
        if (value->kind == typkind_pointer && value->u.pointer != nullptr && value->u.pointer->IsVariable()) return true;
        if (value->kind == typkind_legacyPointer && value->u.legacyPointer != nullptr &&
            *value->u.legacyPointer != nullptr && (*value->u.legacyPointer)[0] != 0)
            return true;
    }
    return false;
}
