// The checks of tokenised lines and methods.
#include "MethodChecks.h"

#include "LanguageDatabase.h"
#include "TokenStrings.h"
#include "VLegacyLanguage.h"
#include "VZqTokens.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"

namespace {

constexpr uint32_t kMethodResourceType = 0x43435A71;  // 'CCZq'
// A subtable path deeper than this is not followed: the line counts as sound.
constexpr int32_t kDeepestCheckedPath = 5;
constexpr int32_t kHighestTokenType = 59;

bool StorableConstantKind(uint8_t kind) {
    switch (kind) {
        case 0: case 1: case 4: case 9: case 11: case 24: case 25:
            return true;
        default:
            return false;
    }
}

// The field reference's code: 0 when it names what exists (or is too deep to follow), else 32705.
int32_t CheckField(ILanguageDatabase* database, ILanguageTable* current, const champoper* token) {
    const int16_t field = ReadTokenInt16(token->payload);
    const int16_t tableNumber = ReadTokenInt16(token->payload + 2);
    const int16_t depth = ReadTokenInt16(token->payload + 4);
    if (field < 0 || tableNumber < 0 || depth < 0) return kMethodCheckBadField;
    ILanguageTable* table = current;
    if (tableNumber != 0) {
        if (database == nullptr || tableNumber > database->GetLastTableNo()) return kMethodCheckBadField;
        table = database->GetCritHandle(tableNumber);
        if (table == nullptr) return kMethodCheckBadField;
    }
    if (depth > kDeepestCheckedPath) return kMethodCheckOK;
    if (table == nullptr) return kMethodCheckOK;
    if (!table->FieldExists(field)) return kMethodCheckBadField;
    if (depth == 0) return kMethodCheckOK;
    if (!table->IsFieldSubTable(field)) return kMethodCheckBadField;
    ILanguageTable* reached = table->GetSubTable(field);
    for (int16_t i = 0; i < depth; ++i) {
        const int16_t step = ReadTokenInt16(token->payload + 6 + 2 * i);
        if (reached == nullptr || step > reached->CountFields()) return kMethodCheckBadField;
        if (i + 1 < depth) reached = reached->IsFieldSubTable(step) ? reached->GetSubTable(step) : nullptr;
    }
    return kMethodCheckOK;
}

void NoteVariable(const champoper* token, VariableLines& variables, int32_t line) {
    nuxo::VString name;
    TokenStringToVString(token->payload, name);
    if (name.FindUniChar(u'.') <= 0 && name.FindUniChar(u'[') <= 0 && name.FindUniChar(u']') <= 0) return;
    std::u16string key = token->type == localvar ? u"$" : token->type == globglobvar ? u"<>" : u"";
    key.append(reinterpret_cast<const char16_t*>(name.GetCPointer()), size_t(name.GetLength()));
    variables.emplace(std::move(key), line);
}

}  // namespace

int32_t checkoneline(ILanguageDatabase* database, ILanguageTable* table, calcrec** formula, VariableLines& variables,
                     int32_t line) {
    const int32_t commands = VLegacyLanguage::sInstance.CountCommands();
    int16_t position = 0;
    for (;;) {
        champoper* token;
        get2champ(formula, &token, &position);
        if (position < 0) return kMethodCheckPositionOverflow;
        if (token->type == plusrien) return kMethodCheckOK;
        switch (token->type) {
            case operation:
                if (token->payload[0] > op_bitTest) return kMethodCheckBadOperator;
                break;
            case fonction:
                if (ReadTokenInt16(token->payload) > commands) return kMethodCheckBadCommand;
                break;
            case constante:
                if (!StorableConstantKind(token->payload[0])) return kMethodCheckBadConstant;
                break;
            case parametre:
                if (ReadTokenInt16(token->payload) < -1) return kMethodCheckBadParameter;
                break;
            case xcritere:
                if (const int32_t code = CheckField(database, table, token); code != kMethodCheckOK) return code;
                break;
            case variab:
            case localvar:
            case globglobvar:
                NoteVariable(token, variables, line);
                break;
            default:
                if (token->type > kHighestTokenType) return kMethodCheckBadTokenType;
                break;
        }
    }
}

int32_t checkonemethod(ILanguageDatabase* database, ILanguageTable* table, int32_t method, VariableLines& variables) {
    if (database == nullptr) return kMethodCheckNotLoaded;
    int16_t error = 0;
    nuxo::VRefPtr<VZqTokens> tokens = nuxo::VRefPtr<VZqTokens>::Adopt(database->RetainMethodTokens(method, &error));
    int32_t result = kMethodCheckOK;
    if (!tokens || error != 0) {
        result = error == kMethodCheckPositionOverflow ? kMethodCheckPositionOverflow : kMethodCheckNotLoaded;
    } else {
        // Every line is checked, so that the variables of the whole method are collected.
        for (int32_t line = 1; line <= tokens->GetLineCount(); ++line) {
            calcrec** formula = tokens->GetLine(line);
            const int32_t code =
                formula == nullptr ? kMethodCheckNotLoaded : checkoneline(database, table, formula, variables, line);
            if (result == kMethodCheckOK) result = code;
        }
    }
    if (ILanguageResourceFile* file = database->GetResourceFile(); file != nullptr)
        file->ReleaseResource(kMethodResourceType, method);
    return result;
}
