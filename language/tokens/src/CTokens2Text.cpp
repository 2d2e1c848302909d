#include "CTokens2Text.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "LanguageDatabase.h"
#include "PluginTokens.h"
#include "VLegacyLanguage.h"
#include "ZqNumbers.h"
#include "calculs.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VTask.h"

namespace {

constexpr nuxo::UniChar kCarriageReturn = 13;
constexpr int32_t kCommandBeginSQL = 948;
constexpr int32_t kCommandEndSQL = 949;
constexpr int32_t kCommandTableOf = 1482;
constexpr int32_t kLineCommentRoom = 255;

struct OperatorSpelling {
    const nuxo::VString* text;
    bool spaced;  // written with a blank before and after
};

const OperatorSpelling& SpellingOf(uint8_t op) {
    static const OperatorSpelling kSpellings[] = {
        {&VLegacyLanguage::stplus, false},      {&VLegacyLanguage::stmoins, false},
        {&VLegacyLanguage::stdivise, false},    {&VLegacyLanguage::stmultiplie, false},
        {&VLegacyLanguage::stinf, false},       {&VLegacyLanguage::stsup, false},
        {&VLegacyLanguage::stegal, false},      {&VLegacyLanguage::stdif, false},
        {&VLegacyLanguage::stet, true},         {&VLegacyLanguage::stou, true},
        {&VLegacyLanguage::stpower, false},     {&VLegacyLanguage::stinfegal, false},
        {&VLegacyLanguage::stsupegal, false},   {&VLegacyLanguage::stfourche, false},
        {&VLegacyLanguage::sthomothoriz, false}, {&VLegacyLanguage::sthomotverti, false},
        {&VLegacyLanguage::stdivent, false},    {&VLegacyLanguage::stmodulo, false},
        {&VLegacyLanguage::stxor, true},        {&VLegacyLanguage::stnot, false},
        {&VLegacyLanguage::stshiftright, true}, {&VLegacyLanguage::stshiftleft, true},
        {&VLegacyLanguage::stbitset, true},     {&VLegacyLanguage::stbitclear, true},
        {&VLegacyLanguage::stbittest, true},
    };
    static const OperatorSpelling kNone = {nullptr, false};
    return op < std::size(kSpellings) ? kSpellings[op] : kNone;
}

const VLegacyLanguage* LanguageOr(const VLegacyLanguage* language) {
    return language != nullptr ? language : &VLegacyLanguage::sInstance;
}

// Appends a UTF-8 Pascal string: ASCII unit by unit, anything else through the decoder.
void AppendTokenString(nuxo::VString& text, const uint8_t* pascal) {
    const int32_t n = pascal[0];
    for (int32_t i = 1; i <= n; ++i) {
        if (pascal[i] >= 0x80) {
            nuxo::VString decoded;
            decoded.FromBlock(pascal + 1, size_t(n), nuxo::VTC_UTF_8);
            text.AppendString(decoded);
            return;
        }
    }
    for (int32_t i = 1; i <= n; ++i) text.AppendUniChar(nuxo::UniChar(pascal[i]));
}

void AppendTwoDigits(nuxo::VString& text, int64_t value) {
    if (value < 10) text.AppendUniChar(u'0');
    text.AppendLong8(value);
}

bool IsKeywordWithBlank(calctyp type) {
    switch (type) {
        case tantque:
        case fintant:
        case si:
        case sinon:
        case finsi:
        case caseof:
        case endcase:
        case pour:
        case finpour:
        case repeter:
        case jusqua:
        case tokenForEach:
        case tokenEndForEach:
        case tokenUse:
        case tokenEndUse:
            return true;
        default:
            return false;
    }
}

// The final table and field of a field token (its subtable path followed); false when a step
// does not resolve. The table is the token's, or the current one for number 0.
bool ResolveField(ILanguageTable* table, const uint8_t* payload, ILanguageTable*& outTable, int16_t& outField) {
    outTable = table;
    outField = ReadTokenInt16(payload);
    const int16_t depth = ReadTokenInt16(payload + 4);
    if (table == nullptr || !table->FieldExists(outField)) return false;
    if (depth <= 0) return true;
    ILanguageTable* sub = ILanguageTable::SubTableOf(table, outField);
    for (int16_t i = 0; i < depth - 1 && sub != nullptr; ++i) sub = ILanguageTable::SubTableOf(sub, ReadTokenInt16(payload + 6 + 2 * i));
    outField = ReadTokenInt16(payload + 6 + 2 * (depth - 1));
    outTable = sub;
    return sub != nullptr && sub->FieldExists(outField);
}

void AppendField(ILanguageTable* current, const champoper* token, nuxo::VString& text, uint32_t mode) {
    const uint8_t* p = token->payload;
    const int16_t field = ReadTokenInt16(p);
    int16_t tableNo = ReadTokenInt16(p + 2);
    const int16_t depth = ReadTokenInt16(p + 4);
    ILanguageTable* table = current;
    if (tableNo != 0) {
        table = GetLanguageTable(tableNo);
        if (table == nullptr) return;
    }
    const bool numbered = (mode & CTokens2Text::kModeNumbered) != 0;
    const bool virtualNames = (mode & CTokens2Text::kModeVirtualStructure) != 0;
    if (numbered && tableNo == 0 && current != nullptr) tableNo = current->GetTableNo();

    nuxo::VString written;
    if (table != nullptr && field != 0 && table->FieldExists(field)) {
        ILanguageTable* finalTable;
        int16_t finalField;
        if (!ResolveField(table, p, finalTable, finalField)) return;
        if (tableNo != 0 || finalTable != current)
            ILanguageTable::GetDecoratedFieldName(finalTable, finalField, written, virtualNames);
        else if (virtualNames)
            finalTable->GetVirtualFieldName(finalField, written);
        else
            finalTable->GetFieldName(finalField, written);
    } else {
        ILanguageTable::GetDecoratedName(table, written, virtualNames);
    }
    if (numbered && depth == 0) {
        int32_t close = written.FindUniChar(u']');
        if (close > 0) {
            nuxo::VString number(":");
            number.AppendLong(tableNo);
            written.Insert(number, close);
        }
        if (field != 0) {
            written.AppendUniChar(u':');
            written.AppendLong(field);
        }
    }
    text.AppendString(written);
}

void AppendComment(const champoper* token, nuxo::VString& text, uint32_t mode, const champoper* previous) {
    const uint8_t* pascal = token->payload + 2;
    switch (token->flag & ~kTokenFlagLineBreak) {
        case kCommentBlockOpen:
            text.AppendString(VLegacyLanguage::stbegincomment);
            return;
        case kCommentBlockClose:
            text.AppendString(VLegacyLanguage::stendcomment);
            return;
        case kCommentBlockLine:
            AppendTokenString(text, pascal);
            return;
        default:
            break;
    }
    if ((mode & CTokens2Text::kModeLineCommentWritten) == 0 && token->flag <= 251) {
        if (previous != nullptr && previous->type != plusrien) text.AppendCString("  ");
        text.AppendString(VLegacyLanguage::stcomment);
    }
    if ((mode & CTokens2Text::kModeLineBreaks) != 0) {
        AppendTokenString(text, pascal);
        return;
    }
    nuxo::VString body;
    AppendTokenString(body, pascal);
    if (body.GetLength() > 0 && body.GetUniChar(1) == u'/') body.Insert(u' ', 1);
    if (body.GetLength() > kLineCommentRoom) body.Truncate(kLineCommentRoom);
    // A comment ending with a backslash would read back as a continued line.
    if (body.GetLength() > 0 && body.GetUniChar(body.GetLength()) == u'\\') {
        if (body.GetLength() == kLineCommentRoom) body.Truncate(kLineCommentRoom - 1);
        body.AppendUniChar(u' ');
    }
    text.AppendString(body);
}

// The function keyword groups (",k" and a digit) after the name of a class function, in order.
void AppendFunctionKeywords(const uint8_t* pascal, nuxo::VString& text) {
    nuxo::VString name;
    AppendTokenString(name, pascal);
    int32_t comma = name.FindUniChar(u',');
    if (comma <= 0) return;
    for (int32_t i = comma; i + 2 <= name.GetLength(); i += 3) {
        if (name.GetUniChar(i) != u',' || name.GetUniChar(i + 1) != u'k') break;
        switch (name.GetUniChar(i + 2)) {
            case u'1':
                text.AppendString(VLegacyLanguage::stFunctionLocal);
                text.AppendUniChar(u' ');
                break;
            case u'2':
                text.AppendString(VLegacyLanguage::stFunctionExposed);
                text.AppendUniChar(u' ');
                break;
            default:
                break;
        }
    }
}

// A date in the current date order, day and month of two digits, the year in full.
void AppendLocalDate(const datum& date, nuxo::VString& text) {
    nuxo::VIntlMgr* manager = nuxo::VTask::GetCurrentIntlManager();
    nuxo::VString separator = manager != nullptr ? manager->GetDateSeparator() : nuxo::VString("/");
    int order = manager != nullptr ? int(manager->GetDateOrder()) : 0;
    static const char kOrders[6][3] = {{'m', 'd', 'y'}, {'d', 'm', 'y'}, {'y', 'm', 'd'},
                                       {'m', 'y', 'd'}, {'d', 'y', 'm'}, {'y', 'd', 'm'}};
    if (order < 0 || order > 5) return;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) text.AppendString(separator);
        switch (kOrders[order][i]) {
            case 'd':
                AppendTwoDigits(text, date.day);
                break;
            case 'm':
                AppendTwoDigits(text, date.month);
                break;
            default: {
                nuxo::VString year;
                year.FromLong(date.year);
                for (int32_t pad = year.GetLength(); pad < 4; ++pad) text.AppendUniChar(u'0');
                text.AppendString(year);
                break;
            }
        }
    }
}

}  // namespace

CTokens2Text::CTokens2Text(calcrec** formula, ILanguageTable* table, bool numbered, bool lineBreaks,
                           const VLegacyLanguage* language)
    : fFormula(formula),
      fTable(table),
      fLanguage(LanguageOr(language)),
      fMode((numbered ? kModeNumbered : 0u) | (lineBreaks ? kModeLineBreaks : 0u)) {
    champoper* first;
    int16_t position = 0;
    get2champWithComment(fFormula, &first, &position);
    fFirstType = first->type;
}

CTokens2Text::~CTokens2Text() = default;

void CTokens2Text::SetVirtualStructMode(bool on) {
    if (on)
        fMode |= kModeVirtualStructure;
    else
        fMode &= ~uint32_t(kModeVirtualStructure);
}

void CTokens2Text::GetText(nuxo::VString& outText) {
    if (!fConverted) _Convert();
    outText = fPrefix;
    outText.AppendString(fText);
}

void CTokens2Text::_Convert() {
    fConverted = true;
    fText.Clear();
    fMode &= ~uint32_t(kModeLineCommentWritten);
    champoper tokens[2];
    champoper* previous = &tokens[0];
    champoper* token = &tokens[1];
    previous->type = plusrien;
    previous->flag = 0;
    int16_t position = 0;
    for (;;) {
        getchampWithComment(fFormula, token, &position);
        ChampOperToString(token, previous);
        if (token->type == plusrien) break;
        if (fText.GetLength() > 0 && fText.GetUniChar(fText.GetLength()) == kCarriageReturn) {
            fLineBreak = true;
            if (!fPrefix.IsEmpty()) {
                fText.AppendString(fPrefix);
                fText.AppendUniChar(fPrefix.GetUniChar(1));
            }
        }
        if (token->type == comment && !IsBlockCommentFlag(token->flag)) fMode |= kModeLineCommentWritten;
        std::swap(previous, token);
    }
}

void CTokens2Text::ChampOperToString(const champoper* token, const champoper* previous) {
    ChampOperToString(fTable, token, fText, fMode, previous, fLanguage);
}

void CTokens2Text::ChampOperToString(ILanguageTable* table, const champoper* token, nuxo::VString& ioText,
                                     uint32_t mode, const champoper* previous, const VLegacyLanguage* language) {
    language = LanguageOr(language);
    const uint8_t* p = token->payload;  // byte 2 of the token
    const bool numbered = (mode & kModeNumbered) != 0;
    const calctyp previousType = previous != nullptr ? calctyp(previous->type) : calctyp(plusrien);
    switch (token->type) {
        case operation: {
            const OperatorSpelling& spelling = SpellingOf(p[0]);
            if (spelling.text == nullptr) break;
            if (spelling.spaced) ioText.AppendUniChar(u' ');
            ioText.AppendString(*spelling.text);
            if (spelling.spaced) ioText.AppendUniChar(u' ');
            break;
        }
        case fonction: {
            const int16_t number = ReadTokenInt16(p);
            if (number <= 0) break;
            nuxo::VString name;
            language->GetCommandName(number, name);
            ioText.AppendString(name);
            if (numbered || name.IsEmpty()) {
                ioText.AppendCString(":C");
                ioText.AppendLong(number);
            }
            break;
        }
        case constante:
            FormatConstantData(token, ioText, language);
            break;
        case xcritere:
            AppendField(table, token, ioText, mode);
            break;
        case pareng:
            ioText.AppendString(VLegacyLanguage::stleftpar);
            break;
        case parend:
            ioText.AppendString(VLegacyLanguage::strightpar);
            break;
        case virgule:
            ioText.AppendString(VLegacyLanguage::stseparateur);
            ioText.AppendString(language->GetDecorator(1));
            break;
        case assigne:
            ioText.AppendString(VLegacyLanguage::stassigne);
            break;
        case variab:
        case xproc:
            AppendTokenString(ioText, p);
            break;
        case spec1:
            ioText.AppendString(VLegacyLanguage::starray);
            break;
        case parametre: {
            ioText.AppendString(VLegacyLanguage::stlocalvar);
            const int16_t number = ReadTokenInt16(p);
            if (number != -1) ioText.AppendLong(number);
            break;
        }
        case tantque:
        case jusqua:
            if (previousType == parend) ioText.AppendUniChar(u' ');
            ioText.AppendString(language->GetKeyword(token->type));
            ioText.AppendUniChar(u' ');
            break;
        case deuxpoint:
            if (previous != nullptr && previousType != plusrien && previousType != comment) ioText.AppendUniChar(u' ');
            ioText.AppendString(language->GetKeyword(token->type));
            ioText.AppendUniChar(u' ');
            break;
        case externzq: {
            nuxo::VString name;
            calcexternname(name, p);
            ioText.AppendString(name);
            if (numbered && IsBinaryTokenString(p)) {
                ioText.AppendCString(":P");
                ioText.AppendLong(ReadTokenInt16(p + 2));
                ioText.AppendUniChar(u':');
                ioText.AppendLong(ReadTokenInt16(p + 4));
            }
            break;
        }
        case comment:
            AppendComment(token, ioText, mode, previous);
            break;
        case leftbracket:
            ioText.AppendString(VLegacyLanguage::starrayleft);
            break;
        case rightbracket:
            ioText.AppendString(VLegacyLanguage::starrayright);
            break;
        case localvar:
            ioText.AppendString(VLegacyLanguage::stlocalvar);
            AppendTokenString(ioText, p);
            break;
        case errchar:
        case codeSQL:
            AppendTokenString(ioText, p + 2);
            break;
        case pointeur:
            ioText.AppendString(VLegacyLanguage::stpointeur);
            break;
        case leftstring:
            ioText.AppendString(VLegacyLanguage::ststringleft);
            break;
        case rightstring:
            ioText.AppendString(VLegacyLanguage::ststringright);
            break;
        case globglobvar:
            ioText.AppendString(VLegacyLanguage::stglobglob);
            AppendTokenString(ioText, p);
            break;
        case xconstant: {
            ILanguageConstants* constants = GetLanguageConstants();
            if (constants != nullptr) {
                nuxo::VString name;
                constants->GetName(token, name);
                ioText.AppendString(name);
            }
            if (numbered && IsBinaryTokenString(p)) {
                ioText.AppendCString(":K");
                ioText.AppendLong(ReadTokenInt16(p + 2));
                ioText.AppendUniChar(u':');
                ioText.AppendLong(ReadTokenInt16(p + 4));
            }
            break;
        }
        case beginSQL: {
            nuxo::VString name;
            language->GetCommandName(kCommandBeginSQL, name);
            ioText.AppendString(name);
            break;
        }
        case endSQL: {
            nuxo::VString name;
            language->GetCommandName(kCommandEndSQL, name);
            ioText.AppendString(name);
            break;
        }
        case tokenMember:
            if (previousType != pointeur) ioText.AppendUniChar(u'.');
            AppendTokenString(ioText, p);
            break;
        case tokenLeftSubscript:
            ioText.AppendString(VLegacyLanguage::stfileleft);
            break;
        case tokenRightSubscript:
            ioText.AppendString(VLegacyLanguage::stfileright);
            break;
        case tokenClassFunction: {
            AppendFunctionKeywords(p, ioText);
            ioText.AppendString(language->GetKeyword(token->type));
            ioText.AppendUniChar(u' ');
            nuxo::VString name;
            AppendTokenString(name, p);
            int32_t comma = name.FindUniChar(u',');
            if (comma > 0) name.Truncate(comma - 1);
            ioText.AppendString(name);
            break;
        }
        case tokenClassExtends:
            ioText.AppendString(language->GetKeyword(token->type));
            ioText.AppendUniChar(u' ');
            AppendTokenString(ioText, p);
            break;
        case tokenClassConstructor:
        case tokenDeclarationVar:
        case tokenDeclarationMethod:
            ioText.AppendString(language->GetKeyword(token->type));
            break;
        case tokenDeclarationType:
            ioText.AppendCString(" : ");
            break;
        case tokenDeclarationSeparator:
            ioText.AppendString(VLegacyLanguage::stComma);
            ioText.AppendUniChar(u' ');
            break;
        case tokenPrimitiveType: {
            const int16_t number = ReadTokenInt16(p);
            if (number <= 0) break;
            nuxo::VString name;
            language->GetTypeName(number, name);
            ioText.AppendString(name);
            break;
        }
        default:
            if (IsKeywordWithBlank(token->type)) {
                ioText.AppendString(language->GetKeyword(token->type));
                ioText.AppendUniChar(u' ');
            }
            break;
    }
    if (token->type != plusrien && (mode & kModeLineBreaks) != 0 && (token->flag & kTokenFlagLineBreak) != 0) {
        ioText.AppendUniChar(u'\\');
        ioText.AppendUniChar(kCarriageReturn);
    }
}

void CTokens2Text::FormatConstantString(const uint8_t* tokenString, nuxo::VString& ioText) {
    static const char kHex[] = "0123456789abcdef";
    nuxo::VString text;
    AppendTokenString(text, tokenString);
    ioText.AppendUniChar(u'"');
    for (int32_t i = 1; i <= text.GetLength(); ++i) {
        const nuxo::UniChar c = text.GetUniChar(i);
        switch (c) {
            case u'\t':
                ioText.AppendCString("\\t");
                break;
            case u'\n':
                ioText.AppendCString("\\n");
                break;
            case u'\r':
                ioText.AppendCString("\\r");
                break;
            case u'"':
            case u'\\':
                ioText.AppendUniChar(u'\\');
                ioText.AppendUniChar(c);
                break;
            default:
                if (c < 32) {
                    ioText.AppendCString("\\x");
                    ioText.AppendUniChar(nuxo::UniChar(kHex[c >> 4]));
                    ioText.AppendUniChar(nuxo::UniChar(kHex[c & 15]));
                } else {
                    ioText.AppendUniChar(c);
                }
                break;
        }
    }
    ioText.AppendUniChar(u'"');
}

void CTokens2Text::FormatConstantData(const champoper* token, nuxo::VString& ioText, const VLegacyLanguage* language) {
    language = LanguageOr(language);
    const uint8_t* p = token->payload;  // byte 2: the kind; byte 3: its second byte; the value from byte 4
    switch (p[0]) {
        case typkind_alpha:
            FormatConstantString(p + 2, ioText);
            break;
        case typkind_string:
            FormatConstantString(p + 4, ioText);
            break;
        case typkind_real: {
            double real;
            std::memcpy(&real, p + 2, sizeof real);
            nuxo::VString text;
            strreel(gLanguageDatabase, real, text, language->IsEnglish());
            ioText.AppendString(text);
            break;
        }
        case typkind_date: {
            const datum date{ReadTokenInt16(p + 2), ReadTokenInt16(p + 4), ReadTokenInt16(p + 6)};
            ioText.AppendString(VLegacyLanguage::stdate);
            if (language->IsEnglish()) {
                AppendTwoDigits(ioText, date.year);
                ioText.AppendUniChar(u'-');
                AppendTwoDigits(ioText, date.month);
                ioText.AppendUniChar(u'-');
                AppendTwoDigits(ioText, date.day);
            } else {
                AppendLocalDate(date, ioText);
            }
            ioText.AppendString(VLegacyLanguage::stdate);
            break;
        }
        case typkind_longint: {
            const int32_t value = ReadTokenInt32(p + 2);
            if (p[1] == 1) {
                nuxo::VString hex;
                hex.FromHexLong(value, true);
                ioText.AppendString(hex);
            } else {
                ioText.AppendLong(value);
            }
            break;
        }
        case typkind_hour: {
            // "?-" would read as the bit-clear operator: a negative time is a minus before the constant.
            int64_t seconds = ReadTokenInt32(p + 2);
            if (seconds < 0) {
                ioText.AppendUniChar(u'-');
                seconds = -seconds;
            }
            ioText.AppendString(VLegacyLanguage::sttime);
            AppendTwoDigits(ioText, seconds / 3600);
            ioText.AppendUniChar(u':');
            AppendTwoDigits(ioText, seconds / 60 % 60);
            ioText.AppendUniChar(u':');
            AppendTwoDigits(ioText, seconds % 60);
            ioText.AppendString(VLegacyLanguage::sttime);
            break;
        }
        case typkind_long8:
            ioText.AppendLong8(ReadTokenInt64(p + 2));
            break;
        default:
            break;
    }
}

int32_t CTokens2Text::Oper2Style(const ILanguageDatabase* database, const champoper* token, const champoper* next,
                                 const champoper* previous) {
    const uint8_t* p = token->payload;
    switch (token->type) {
        case xcritere: {
            const int16_t tableNo = ReadTokenInt16(p + 2);
            if (tableNo == 0) return 1;
            ILanguageTable* table = GetLanguageTable(database, tableNo);
            ILanguageTable* finalTable;
            int16_t finalField;
            if (table != nullptr && ReadTokenInt16(p) != 0 && ResolveField(table, p, finalTable, finalField)) return 1;
            return 2;
        }
        case variab:
            return 3;
        case xconstant:
            return 4;
        case xproc:
            return 5;
        case fonction:
        case beginSQL:
        case endSQL:
        case tokenPrimitiveType:
            return 6;
        case tantque:
        case fintant:
        case si:
        case sinon:
        case finsi:
        case caseof:
        case deuxpoint:
        case endcase:
        case pour:
        case finpour:
        case repeter:
        case jusqua:
        case tokenForEach:
        case tokenEndForEach:
        case tokenUse:
        case tokenEndUse:
        case tokenClassFunction:
        case tokenClassExtends:
        case tokenClassConstructor:
        case tokenDeclarationVar:
        case tokenDeclarationMethod:
            return 7;
        case externzq:
            return 9;
        case errchar:
            return 10;
        case comment:
            return 11;
        case localvar:
            return 12;
        case parametre:
            return 13;
        case globglobvar:
            return 14;
        case codeSQL:
            return 15;
        case constante:
            return p[0] == typkind_alpha || p[0] == typkind_string ? 17 : 0;
        case tokenMember: {
            if (previous != nullptr && previous->type == fonction && ReadTokenInt16(previous->payload) == kCommandTableOf &&
                database != nullptr) {
                nuxo::VString name;
                AppendTokenString(name, p);
                if (database->FindTableNoByEngineName(name) != 0) return 2;
            }
            return next != nullptr && next->type == pareng ? 18 : 19;
        }
        default:
            return 0;
    }
}

void tabcalchandleToText(calcrec** const* lines, int32_t count, ILanguageTable* table, int16_t version,
                         nuxo::VString& outText) {
    outText.Clear();
    const int32_t n = std::abs(count);
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0) outText.AppendUniChar(kCarriageReturn);
        CTokens2Text converter(lines[i], table, false, version > 11, nullptr);
        nuxo::VString line;
        converter.GetText(line);
        outText.AppendString(line);
    }
}
