// Names: reading one from the lexer, deciding what it designates (the first candidate in the
// fixed order wins, so a variable never hides a command or a method of the same name), object
// members in dot syntax, and the class and variable declaration lines.
#include <cstring>

#include "ACommandEnabler.h"
#include "CLex.h"
#include "CParser.h"
#include "LanguageDatabase.h"
#include "PluginTokens.h"
#include "TokenStrings.h"
#include "VLegacyLanguage.h"
#include "ZqNumbers.h"
#include "corelay/ECMAIdentifiers.h"

namespace {

constexpr int32_t kMaxVariableUnits = 31;
constexpr int32_t kMaxMethodUnits = 31;
constexpr int32_t kMaxLookedUpUnits = 255;
constexpr int32_t kShortErrorBytes = 80;

bool IsAsciiDigit(nuxo::UniChar c) { return c >= u'0' && c <= u'9'; }

// The identifier classes of a unit that may start a surrogate pair with the next one.
bool IsIdStart(nuxo::UniChar unit, nuxo::UniChar next) {
    const nuxo::UniChar units[3] = {unit, next, 0};
    return nuxo::IsECMAIdStart(units);
}
bool IsIdPart(nuxo::UniChar unit, nuxo::UniChar next) {
    const nuxo::UniChar units[3] = {unit, next, 0};
    return nuxo::IsECMAIdContinue(units);
}

void SetName(champoper* record, calctyp type, const nuxo::VString& name) {
    *record = champoper{};
    record->type = uint8_t(type);
    VStringToTokenString(name, record->payload, 256);
}

void SetError(champoper* record, const nuxo::VString& text, int32_t maxBytes = 255) {
    *record = champoper{};
    record->type = errchar;
    VStringToTokenString(text, record->payload + 2, maxBytes + 1);
}

nuxo::UniChar FoldAscii(nuxo::UniChar c) { return c >= u'A' && c <= u'Z' ? nuxo::UniChar(c + 0x20) : c; }

}  // namespace

// ---- reading a name

void CParser::StoreIdentifier(nuxo::UniChar first, bool nameMode, bool declMode) {
    const nuxo::UniChar decimal = _DecimalSeparator();
    const bool fixed = _FixedFormats();
    bool ecmaOK = IsIdStart(first, fLexer->Peek());
    if (nameMode && !ecmaOK && first != kLexInterprocessChar && !IsAsciiDigit(first)) return;

    enum { kLocal, kInterprocess, kOther } form = kOther;
    nuxo::VString name;
    bool numeric = false;
    bool seenPoint = false;
    if (first == u'$') {
        form = kLocal;
    } else if (first == kLexInterprocessChar) {
        form = kInterprocess;
        if (nameMode) ecmaOK = false;
    } else {
        numeric = IsAsciiDigit(first) || first == decimal || (fixed && first == u'.');
        seenPoint = first == u'.' || first == decimal;
        name.AppendUniChar(fixed && first == decimal ? nuxo::UniChar(u'.') : first);
    }

    bool bracketTable = false;
    bool tableClosed = false;
    if (fDotSyntax && first == u'[') {
        if (fLexer->AcceptTableOrSbscript() == 2) {
            fLexer->PushContext(CLex::SubscriptContext);
            champoper record{};
            record.type = tokenLeftSubscript;
            StoreChampOper(record);
            return;
        }
        bracketTable = true;
    }

    bool exponentSeen = false;
    bool signAllowed = false;
    nuxo::UniChar ending = 0;
    while (!fLexer->AtEnd()) {
        const nuxo::UniChar c = fLexer->Peek();
        bool ends = fLexer->IsIdentifierSeparator(c, 0);
        if (ends && numeric && signAllowed && (c == u'+' || c == u'-')) ends = false;
        if (!ends && nameMode && (c == u' ' || c == u',' || c == u':' || c == u';')) ends = true;
        if (!ends && fDotSyntax) {
            if ((c == u'.' && !numeric) || c == u'[' || (c == u']' && (!bracketTable || tableClosed))) ends = true;
        }
        if (ends) {
            ending = c;
            break;
        }
        if (bracketTable && !tableClosed && c == u']' && fLexer->AcceptTableOrSbscript() == 1) {
            // "[" and a table (by name, or ":" and its number) and "]": one table name.
            nuxo::VString tableText;
            if (name.GetLength() > 1) name.GetSubString(2, name.GetLength() - 1, tableText);
            const int32_t colon = tableText.FindUniChar(u':', tableText.GetLength(), true);
            bool named = FindLanguageTableByName(fDatabase, tableText, fVirtualStructMode) != 0;
            if (!named && colon > 0 && colon < tableText.GetLength()) {
                nuxo::VString digits;
                tableText.GetSubString(colon + 1, tableText.GetLength() - colon, digits);
                bool allDigits = true;
                for (int32_t i = 1; i <= digits.GetLength(); ++i) allDigits = allDigits && IsAsciiDigit(digits.GetUniChar(i));
                const int64_t number = allDigits && digits.GetLength() <= 5 ? digits.GetLong() : 0;
                named = number >= 1 && number <= 32767;
            }
            name.AppendUniChar(u']');
            fLexer->Advance(1);
            if (!named) {
                StoreError(name);
                return;
            }
            tableClosed = true;
            continue;
        }
        if (nameMode && !IsIdPart(c, fLexer->PeekAhead(1))) ecmaOK = false;
        nuxo::UniChar appended = c;
        if (numeric) {
            if (c == decimal || (fixed && c == u'.')) {
                if (seenPoint) numeric = false;
                seenPoint = true;
                if (fixed) appended = u'.';
            } else if ((c == u'e' || c == u'E') && !exponentSeen) {
                exponentSeen = true;
                signAllowed = true;
            } else if (IsAsciiDigit(c) || ((c == u'+' || c == u'-') && signAllowed)) {
                signAllowed = false;
            } else {
                numeric = false;
            }
            if (c != u'e' && c != u'E') signAllowed = false;
        }
        name.AppendUniChar(appended);
        fLexer->Advance(1);
    }

    name.RemoveWhiteSpaces(true, true);
    champoper record{};
    switch (form) {
        case kLocal: {
            bool digitsOnly = !name.IsEmpty();
            uint32_t number = 0;
            for (int32_t i = 1; i <= name.GetLength() && digitsOnly; ++i) {
                digitsOnly = IsAsciiDigit(name.GetUniChar(i));
                number = number * 10 + uint32_t(name.GetUniChar(i) - u'0');
            }
            if (name.IsEmpty() || digitsOnly) {
                record.type = parametre;
                WriteTokenInt16(record.payload, name.IsEmpty() ? (ending == u'{' ? -1 : 0) : int32_t(number & 0xFFFF));
                break;
            }
            if (name.GetLength() > kMaxVariableUnits) name.Truncate(kMaxVariableUnits);
            if (nameMode && !ecmaOK) {
                nuxo::VString error("$");
                error.AppendString(name);
                SetError(&record, error);
            } else {
                SetName(&record, localvar, name);
            }
            break;
        }
        case kInterprocess:
            if (name.GetLength() > kMaxVariableUnits) name.Truncate(kMaxVariableUnits);
            if (nameMode || name.IsEmpty()) {
                nuxo::VString error("<>");
                error.AppendString(name);
                SetError(&record, error);
            } else {
                SetName(&record, globglobvar, name);
            }
            break;
        case kOther:
            if (name.IsEmpty()) return;
            if (name.GetLength() > kMaxLookedUpUnits) {
                SetError(&record, name);
                break;
            }
            GuessIdentifier(name, &record, declMode);
            if (nameMode && record.type == variab) {
                const nuxo::UniChar units[3] = {name.GetUniChar(1), name.GetLength() > 1 ? name.GetUniChar(2) : nuxo::UniChar(0), 0};
                if (!nuxo::IsECMAIdStart(units) || !ecmaOK) SetError(&record, name);
            }
            break;
    }
    StoreChampOper(record);
    if (fDotSyntax && ending == u']' && !fLexer->GetContextStack().empty() &&
        fLexer->GetContextStack().back() == CLex::SubscriptContext) {
        fLexer->Advance(1);
        fLexer->PopContext();
        champoper close{};
        close.type = tokenRightSubscript;
        StoreChampOper(close);
    }
}

// ---- what a name designates

void CParser::GuessIdentifier(const nuxo::VString& name, champoper* record, bool declMode) {
    *record = champoper{};
    int16_t table = 0;
    int16_t field = 0;

    // A field path through subtables: Table'Sub'Field.
    const int32_t apostrophe = name.FindUniChar(u'\'');
    if (apostrophe > 0) {
        nuxo::VString head;
        if (apostrophe > 1) name.GetSubString(1, apostrophe - 1, head);
        ILanguageTable* proxy = nullptr;
        std::vector<int16_t> path;
        bool ok = GetFieldReference(head, &table, &field);
        if (ok) {
            proxy = table != 0 ? GetLanguageTable(fDatabase, table) : fCurrentTable;
            ok = proxy != nullptr && proxy->IsFieldSubTable(field);
        }
        if (ok) {
            ILanguageTable* sub = proxy->GetSubTable(field);
            nuxo::VString rest;
            name.GetSubString(apostrophe + 1, name.GetLength() - apostrophe, rest);
            std::vector<nuxo::VString> parts;
            rest.GetSubStrings(u'\'', parts, true, false);
            for (size_t i = 0; i < parts.size() && ok; ++i) {
                const int16_t found = FindLanguageFieldByName(sub, parts[i], fVirtualStructMode);
                if (found == 0) continue;
                path.push_back(found);
                const bool isSub = sub->IsFieldSubTable(found);
                if (i + 1 < parts.size()) {
                    ok = isSub;
                    if (ok) sub = sub->GetSubTable(found);
                    ok = ok && sub != nullptr;
                } else {
                    ok = !isSub;
                }
            }
            ok = ok && !path.empty() && path.size() <= size_t(kMaxFieldPath);
        }
        if (!ok) {
            SetError(record, name);
            return;
        }
        record->type = xcritere;
        WriteTokenInt16(record->payload, field);
        WriteTokenInt16(record->payload + 2, table);
        WriteTokenInt16(record->payload + 4, int32_t(path.size()));
        for (size_t i = 0; i < path.size(); ++i) WriteTokenInt16(record->payload + 6 + 2 * i, path[i]);
        return;
    }

    if (name.FindUniChar(u'[') > 0) {
        if (GetFieldReference(name, &table, &field)) {
            record->type = xcritere;
            WriteTokenInt16(record->payload, field);
            WriteTokenInt16(record->payload + 2, table);
        } else {
            SetError(record, name);
        }
        return;
    }

    if (!fLanguage->GetBeginSQLName().IsEmpty() && name.EqualToString(fLanguage->GetBeginSQLName(), false)) {
        record->type = beginSQL;
        return;
    }
    if (!fLanguage->GetEndSQLName().IsEmpty() && name.EqualToString(fLanguage->GetEndSQLName(), false)) {
        record->type = endSQL;
        return;
    }

    if (ParseTokenInIdentifier(name, record)) return;

    int32_t number = 0;
    bool classStore = false;
    bool lookCommands = true;
    if (declMode) {
        number = fLanguage->FindType(name, &classStore);
        if (number == 0) {
            if (fTokens.Count() > 0 && LastToken()->record.type == deuxpoint) {
                SetError(record, name);
                return;
            }
            lookCommands = false;
        }
    } else if (GetCurrentTableFieldReference(name, &table, &field)) {
        record->type = xcritere;
        WriteTokenInt16(record->payload, field);
        WriteTokenInt16(record->payload + 2, table);
        return;
    } else {
        number = fLanguage->FindCommandByName(name);
    }
    if (lookCommands && number != 0) {
        if (declMode && !classStore) {
            record->type = tokenPrimitiveType;
            WriteTokenInt16(record->payload, number);
        } else if (fEnabler == nullptr || fEnabler->IsCmdEnabled(number)) {
            record->type = fonction;
            WriteTokenInt16(record->payload, number);
        } else {
            SetError(record, name, kShortErrorBytes);
        }
        return;
    }

    if (fDatabase != nullptr) {
        ILanguageMethod* method = fDatabase->RetainRunnableMethodInfo(name);
        if (method != nullptr) {
            const bool visible = fAllowInvisibleMethods || method->IsVisible(false);
            bool done = false;
            if (visible) {
                done = true;
                if (fWebActionMethodsOnly && !method->IsZqActionAllowed()) {
                    SetError(record, name, kShortErrorBytes);
                } else if (name.GetLength() <= kMaxMethodUnits &&
                           (fEnabler == nullptr || fEnabler->IsMethodEnabled(name))) {
                    nuxo::VString ownName;
                    method->GetName(ownName);
                    SetName(record, xproc, ownName);
                } else {
                    fResult = kParseNameRefused;
                    SetError(record, name);
                }
            }
            method->Release();
            if (done) return;
        }
        const ILanguagePlugins* plugins = fDatabase->GetPluginList();
        const int32_t command = plugins != nullptr ? plugins->FindPluginCommandByName(name) : 0;
        if (command != 0) {
            if (fEnabler != nullptr) {
                SetError(record, name, kShortErrorBytes);
            } else {
                record->type = externzq;
                calcexterntoken(record->payload, command, plugins);
            }
            return;
        }
    }

    calctyp keyword = 0;
    if (fLanguage->FindKeyword(name, &keyword)) {
        record->type = uint8_t(keyword);
        return;
    }

    const ILanguageConstants* constants = fDatabase != nullptr ? fDatabase->GetConstantsManager() : GetLanguageConstants();
    if (constants != nullptr && constants->BuildTokenFromName(name, record)) return;
    *record = champoper{};

    const nuxo::UniChar first = name.GetUniChar(1);
    if ((IsAsciiDigit(first) || first == _DecimalSeparator() || first == u'.') && ValidStringNumber(name, true)) {
        record->type = constante;
        if (name.GetLength() > 2 && (name.GetUniChar(2) | 0x20) == u'x') {
            // Hexadecimal: read in base 16, wrapping to 32 bits.
            uint32_t value = 0;
            for (int32_t i = 3; i <= name.GetLength(); ++i) {
                const nuxo::UniChar c = name.GetUniChar(i);
                value = value * 16 + uint32_t(c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
            }
            record->payload[0] = typkind_longint;
            record->payload[1] = 1;
            WriteTokenInt32(record->payload + 2, int32_t(value));
        } else {
            record->payload[0] = typkind_real;
            const double real = EvalReal(name, _DecimalSeparator());
            std::memcpy(record->payload + 2, &real, sizeof real);
        }
        return;
    }

    if (name.GetLength() < kMaxVariableUnits + 1) {
        SetName(record, variab, name);
    } else {
        fResult = kParseNameRefused;
        SetError(record, name, kShortErrorBytes);
    }
}

// ---- object members

void CParser::StoreObjectMember() {
    nuxo::VString name;
    if (IsIdStart(fLexer->Peek(), fLexer->PeekAhead(1))) {
        name.AppendUniChar(fLexer->Peek());
        fLexer->Advance(1);
        while (!fLexer->AtEnd() && IsIdPart(fLexer->Peek(), fLexer->PeekAhead(1))) {
            name.AppendUniChar(fLexer->Peek());
            fLexer->Advance(1);
        }
    }
    champoper record{};
    if (!nuxo::IsECMAIdentifier(name)) {
        nuxo::VString error(".");
        error.AppendString(name);
        SetError(&record, error);
        StoreChampOper(record);
        return;
    }
    SetName(&record, tokenMember, name);
    StoreChampOper(record);
    fLexer->PushContext(CLex::MemberContext);
    if (fLexer->Peek() != u'[') return;
    fLexer->Advance(1);
    champoper bracket{};
    if (fLexer->Peek() == u'[') {
        fLexer->Advance(1);
        bracket.type = leftstring;
        StoreChampOper(bracket);
        if (fDotSyntax) fLexer->PushContext(CLex::StringIndexContext);
    } else {
        bracket.type = tokenLeftSubscript;
        StoreChampOper(bracket);
        if (fDotSyntax) fLexer->PushContext(CLex::SubscriptContext);
    }
}

bool CParser::TryParseEcmaId(nuxo::UniChar unit, nuxo::VString& name) {
    if (!IsIdStart(unit, fLexer->Peek())) return false;
    const int32_t position = fLexer->GetPosition();
    name.AppendUniChar(unit);
    while (!fLexer->AtEnd() && IsIdPart(fLexer->Peek(), fLexer->PeekAhead(1))) {
        name.AppendUniChar(fLexer->Peek());
        fLexer->Advance(1);
    }
    fLexer->SetPosition(position);
    return !name.IsEmpty();
}

// ---- declarations

bool CParser::_MatchKeyword(nuxo::UniChar unit, const nuxo::VString& keyword, int32_t* outMatched) const {
    int32_t matched = 0;
    const int32_t length = keyword.GetLength();
    if (length > 0 && FoldAscii(unit) == FoldAscii(keyword.GetUniChar(1))) {
        matched = 1;
        while (matched < length && FoldAscii(fLexer->PeekAhead(matched - 1)) == FoldAscii(keyword.GetUniChar(matched + 1)))
            ++matched;
    }
    *outMatched = matched;
    return length > 0 && matched == length;
}

bool CParser::_ConsumeKeyword(nuxo::UniChar& current, const nuxo::VString& keyword, int32_t value,
                              std::vector<int32_t>& keywords) {
    int32_t matched;
    if (!_MatchKeyword(current, keyword, &matched) || fLexer->PeekAhead(matched - 1) != u' ') return false;
    fLexer->Advance(matched - 1);
    while (fLexer->Peek() == u' ') fLexer->Advance(1);
    current = fLexer->Peek();
    fLexer->Advance(1);
    keywords.push_back(value);
    return true;
}

bool CParser::ParseClassDeclaration(nuxo::UniChar unit, bool& declaration) {
    const int32_t position = fLexer->GetPosition();
    std::vector<int32_t> keywords;
    nuxo::UniChar current = unit;
    while (_ConsumeKeyword(current, VLegacyLanguage::stFunctionLocal, 1, keywords) ||
           _ConsumeKeyword(current, VLegacyLanguage::stFunctionExposed, 2, keywords)) {
    }
    if (_ParseClassForm(current, VLegacyLanguage::stClassFunction, tokenClassFunction, true, &keywords)) {
        declaration = true;
        return true;
    }
    if (_ParseClassForm(current, VLegacyLanguage::stClassExtends, tokenClassExtends, true, nullptr)) return true;
    if (_ParseClassForm(current, VLegacyLanguage::stClassConstructor, tokenClassConstructor, false, nullptr)) {
        declaration = true;
        return true;
    }
    fLexer->SetPosition(position);
    return false;
}

bool CParser::_ParseClassForm(nuxo::UniChar unit, const nuxo::VString& keyword, calctyp type, bool withName,
                              const std::vector<int32_t>* keywords) {
    int32_t matched;
    if (!_MatchKeyword(unit, keyword, &matched)) return false;
    champoper record{};
    record.type = uint8_t(type);
    if (!withName) {
        fLexer->Advance(matched - 1);
        StoreChampOper(record);
        return true;
    }
    int32_t ahead = matched - 1;
    if (fLexer->PeekAhead(ahead) != u' ') return false;
    while (fLexer->PeekAhead(ahead) == u' ') ++ahead;
    if (!IsIdStart(fLexer->PeekAhead(ahead), fLexer->PeekAhead(ahead + 1))) return false;
    fLexer->Advance(ahead);
    nuxo::VString name;
    for (bool firstUnit = true; !fLexer->AtEnd(); firstUnit = false) {
        const nuxo::UniChar c = fLexer->Peek();
        if (c != u' ' && !(firstUnit ? IsIdStart(c, fLexer->PeekAhead(1)) : IsIdPart(c, fLexer->PeekAhead(1)))) break;
        if (c != u' ') name.AppendUniChar(c);
        fLexer->Advance(1);
    }
    if (keywords != nullptr) {
        for (int32_t value : *keywords) {
            name.AppendCString(",k");
            name.AppendLong(value);
        }
    }
    VStringToTokenString(name, record.payload, 256);
    StoreChampOper(record);
    return true;
}

bool CParser::ParseVariableDeclaration(nuxo::UniChar unit, const nuxo::VString& keyword, calctyp type,
                                       bool& declaration) {
    int32_t matched;
    if (!_MatchKeyword(unit, keyword, &matched)) return false;
    int32_t ahead = matched - 1;
    while (fLexer->PeekAhead(ahead) == u' ') ++ahead;
    fLexer->Advance(ahead);
    champoper record{};
    record.type = uint8_t(type);
    StoreChampOper(record);
    declaration = true;
    return true;
}
