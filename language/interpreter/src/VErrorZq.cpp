// The language's error objects, their descriptions from the message lists, and the conversions of
// base-library and system errors into language codes.
#include "VErrorZq.h"

#include "CTokens2Text.h"
#include "LanguageDatabase.h"
#include "LegacyServices.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VTask.h"
#include "nuxo/VValueBag.h"

void LocalizeZqString(int32_t list, int32_t item, nuxo::VString& outText) {
    if (VZqStringLocalization::LocalizeStrSharpCode(list, item, outText)) return;
    outText = nuxo::VString("STR# ");
    outText.AppendLong(list).AppendCString(",").AppendLong(item);
}

void LocalizeZqString(const nuxo::VString& key, nuxo::VString& outText) {
    if (VZqStringLocalization::LocalizeStringWithKey(key, outText)) return;
    outText = nuxo::VString(":xliff:");
    outText.AppendString(key);
}

void LocalizeZqString(const char* key, nuxo::VString& outText) { LocalizeZqString(nuxo::VString(key), outText); }

namespace {

// Items of the system errors list by the code's absolute value.
int32_t SystemErrorItem(int32_t a) {
    switch (a) {
        case 17: return 21;
        case 27: return 22;
        case 33: return 2;
        case 34: return 3;
        case 35: return 49;
        case 36: return 4;
        case 37: return 5;
        case 38: return 50;
        case 39: return 6;
        case 40: return 7;
        case 42: return 8;
        case 43: return 9;
        case 44: case 46: return 10;
        case 45: return 11;
        case 47: case 49: return 12;
        case 48: return 13;
        case 51: return 51;
        case 54: return 52;
        case 108: return 23;
        case 120: return 53;
        case 124: return 54;
        case 128: return 24;
        case 200: return 47;
        case 201: return 48;
        case 1000: return 19;
        case 4100: return 25;
        case 4101: return 26;
        case 8150: return 27;
        case 8151: return 28;
        default: return 0;
    }
}

void FirstReplace(nuxo::VString& ioText, const char* pattern, const nuxo::VString& replacement) {
    nuxo::VString what(pattern);
    int32_t at = ioText.Find(what, 1, true);
    if (at > 0) ioText.Replace(replacement, at, what.GetLength());
}

}  // namespace

bool errorStringLookup(int16_t code, nuxo::VString& outText) {
    outText.Clear();
    int32_t a = code < 0 ? -int32_t(code) : int32_t(code);
    if (a >= 9001) {
        // The key ":xliff:Error%d" names a unit of the localization files by its resname.
        nuxo::VString key("Error");
        key.AppendLong(code);
        if (VZqStringLocalization::LocalizeStringWithKey(key, outText)) return true;
        outText = nuxo::VString("Error ");
        outText.AppendLong(code);
        return false;
    }
    if (int32_t item = SystemErrorItem(a); item != 0)
        return VZqStringLocalization::LocalizeStrSharpCode(kListSystemErrors, item, outText);
    bool found = VZqStringLocalization::LocalizeStrSharpCode(kListSystemErrors, 1, outText);
    outText.AppendLong(code);
    return found;
}

int16_t GenericVFileErrorToMacErr(nuxo::VError code) {
    if (nuxo::VErrorSignature(code) != nuxo::kNuxoSignature) return 0;
    switch (nuxo::VErrorNumber(code)) {
        case 3: return -50;
        case 5: return -45;
        case 6: return -128;
        case 100: return -108;
        case 200: return -39;
        case 401: return -192;
        case 600: return -43;
        case 614: return -37;
        case 650: return -120;
        case 651: return -47;
        case 658: return -34;
        default: return 0;
    }
}

int16_t CurrentTaskErrorToErrorZq(nuxo::VError code) {
    if (nuxo::VErrorTaskContext* task = nuxo::VTask::GetErrorContext(false); task != nullptr) {
        if (nuxo::VErrorContext* top = task->GetTop(); top != nullptr && !top->IsEmpty()) {
            // A copy: what the walk reads must not move under it.
            std::vector<nuxo::VRefPtr<nuxo::VErrorBase>> errors = top->GetErrors();
            bool matched = false;
            for (auto it = errors.rbegin(); it != errors.rend(); ++it) {
                nuxo::VError error = (*it)->GetError();
                if (error == code) matched = true;
                if (!matched) continue;
                nuxo::OsType signature = nuxo::VErrorSignature(error);
                if (signature == nuxo::kCarbonErrorSignature && int16_t(error & 0xFFFF) != 0)
                    return int16_t(error & 0xFFFF);
                if (signature == nuxo::kPosixErrorSignature) {
                    switch (nuxo::VErrorNumber(error)) {
                        case 1: case 13: return -45;
                        case 2: return -43;
                        case 17: return -48;
                        case 22: return -50;
                        case 66: return -47;
                        default: break;
                    }
                }
            }
        }
    }
    if (int16_t mapped = GenericVFileErrorToMacErr(code); mapped != 0) return mapped;
    return code != 0 ? -1 : 0;
}

int16_t GetErrorZqFromErrorContext(const nuxo::VErrorContext* context) {
    if (context == nullptr || context->IsEmpty()) return 0;
    if (nuxo::VError last = context->GetLastError(); nuxo::VErrorSignature(last) == kLanguageErrorSignature)
        return int16_t(last & 0xFFFF);
    if (nuxo::VError first = context->GetFirst()->GetError(); nuxo::VErrorSignature(first) == kLanguageErrorSignature)
        return int16_t(first & 0xFFFF);
    return -1;
}

// ---- generic errors

VErrorZq_generic::VErrorZq_generic(int16_t code, const nuxo::VString& action, const nuxo::VString& detail)
    : nuxo::VErrorBase(MakeLanguageError(code)), fDetail(detail) {
    GetBag()->SetAttribute("action_description", action);
}

void VErrorZq_generic::GetErrorDescription(nuxo::VString& outText) const {
    errorStringLookup(GetLanguageErrorCode(GetError()), outText);
    outText.Format(GetBag(), true);
    if (!fDetail.IsEmpty()) outText.AppendCString(" (").AppendString(fDetail).AppendCString(")");
}

// ---- formula errors

VErrorZq_formula::VErrorZq_formula(nuxo::VError code, ILanguageTable* table, calcrec** formula, int16_t position)
    : nuxo::VErrorBase(code) {
    if (formula == nullptr) {
        fFormula.SetNull(true);
        return;
    }
    fFormula = nuxo::VString("");
    fErrorBegin = fErrorEnd = -1;
    champoper previous{};
    previous.type = pareng;
    int16_t reader = 0;
    for (;;) {
        champoper token{};
        getchampWithComment(formula, &token, &reader);
        nuxo::VString piece;
        CTokens2Text::ChampOperToString(table, &token, piece, 0, &previous, nullptr);
        previous = token;
        if (position != -1 && reader >= position) {
            fErrorBegin = fFormula.GetLength();
            fErrorEnd = fErrorBegin + piece.GetLength();
            position = -1;
        }
        fFormula.AppendString(piece);
        if (token.type == plusrien) break;
    }
}

VErrorZq_formula::VErrorZq_formula(nuxo::VError code, const nuxo::VString& formula, int32_t begin, int32_t end)
    : nuxo::VErrorBase(code), fFormula(formula), fErrorBegin(begin), fErrorEnd(end) {}

VSyntaxErrorZq::VSyntaxErrorZq(int16_t code, int16_t tableNo, ILanguageTable* table, calcrec** formula,
                               int16_t position)
    : VErrorZq_formula(MakeLanguageError(code), table, formula, position), fTableNo(tableNo) {}

VSyntaxErrorZq::VSyntaxErrorZq(int16_t code, ILanguageTable* table, calcrec** formula, int16_t position,
                               const std::vector<uint8_t>& expectedTypes)
    : VErrorZq_formula(MakeLanguageError(code), table, formula, position), fExpectedTypes(expectedTypes) {}

void VSyntaxErrorZq::GetErrorDescription(nuxo::VString& outText) const {
    int16_t code = GetLanguageErrorCode(GetError());
    outText.Clear();
    if (!fExpectedTypes.empty()) {
        LocalizeZqString(kListExpectedTypes, 3, outText);
        bool named = false;
        for (uint8_t type : fExpectedTypes) {
            nuxo::VString piece;
            if (named) {
                LocalizeZqString(kListExpectedTypes, 5, piece);
                outText.AppendString(piece);
            }
            if (type != 0) {
                LocalizeZqString(kListTypeNames, type, piece);
                outText.AppendString(piece);
                named = true;
            }
        }
        nuxo::VString last;
        LocalizeZqString(kListExpectedTypes, 4, last);
        outText.AppendString(last);
        return;
    }
    if (code <= 999) {
        if (code < 1 || !VZqStringLocalization::LocalizeStrSharpCode(kListSyntaxErrors, code, outText))
            errorStringLookup(code, outText);
        return;
    }
    LocalizeZqString(kListLanguageErrors, code - 1000, outText);
    if (fTableNo != 0) {
        nuxo::VString name;
        if (ILanguageTable* table = GetLanguageTable(fTableNo); table != nullptr) table->GetName(name);
        FirstReplace(outText, "^", name);
    }
}

VErrorZq_SQL::VErrorZq_SQL(nuxo::VError code, const nuxo::VString& message, const nuxo::VString& statement,
                           int32_t begin, int32_t end)
    : VErrorZq_formula(code, statement, begin, end), fSQLMessage(message) {}

VErrorZq_SQL::VErrorZq_SQL(nuxo::VError code, const nuxo::VString& message)
    : VErrorZq_formula(code, nuxo::VString(""), 0, 0), fSQLMessage(message) {}

VErrorZq_Web::VErrorZq_Web(nuxo::VError code, const nuxo::VString& formula, const nuxo::VString& messageTemplate,
                           const nuxo::VString& argument1, const nuxo::VString* argument2)
    : VErrorZq_formula(code, formula, 0, 0), fWebMessage(messageTemplate) {
    FirstReplace(fWebMessage, "^0", argument1);
    if (argument2 != nullptr) FirstReplace(fWebMessage, "^1", *argument2);
}

VErrorZq_odbc::VErrorZq_odbc(nuxo::VError code, int32_t nativeError, const nuxo::VString& message,
                             const nuxo::VString& action)
    : nuxo::VErrorBase(code), fNativeError(nativeError), fODBCMessage(message) {
    GetBag()->SetAttribute("action_description", action);
}

void VErrorZq_odbc::GetErrorDescription(nuxo::VString& outText) const {
    outText = nuxo::VString(fNativeError == 9918 ? "SQL error " : "ODBC error ");
    outText.AppendLong(fNativeError).AppendCString(". ").AppendString(fODBCMessage);
}

void VErrorZq_compiler_runtime::GetErrorDescription(nuxo::VString& outText) const {
    LocalizeZqString(kListCompiledErrors, -20000 - GetLanguageErrorCode(GetError()), outText);
}

bool VErrorLocalizer::LocalizeErrorMessage(nuxo::VError code, nuxo::VString& outText) {
    int16_t n = int16_t(code & 0xFFFF);
    if (n > 999) return VZqStringLocalization::LocalizeStrSharpCode(kListLanguageErrors, n - 1000, outText);
    if (n >= 1 && VZqStringLocalization::LocalizeStrSharpCode(kListSyntaxErrors, n, outText)) return true;
    return errorStringLookup(n, outText);
}
