// The SQL block's line parser and the identifier test offered as a plain call.
#include "CSQLParser.h"

#include "CLex.h"
#include "LanguageDatabase.h"
#include "VLegacyLanguage.h"

CSQLParser::CSQLParser(bool allowInvisibleMethods, ILanguageDatabase* database, const VLegacyLanguage* language)
    : CParser(allowInvisibleMethods, database, false, language) {}

int32_t CSQLParser::Parse(ILanguageTable* table, const BGString& text, bool flag, ACommandEnabler* enabler) {
    BeginLine(table, text, flag, enabler);
    fTokenStart = 0;
    nuxo::VString line;
    line.FromBlock(text.GetCPointer(), text.GetLength() * int32_t(sizeof(nuxo::UniChar)), nuxo::VTC_UTF_16);
    const nuxo::VString& closing = fLanguage->GetEndSQLName();
    if (!closing.IsEmpty() && line.EqualToString(closing, false)) {
        fLexer->SetPosition(text.GetLength());
        champoper record{};
        record.type = endSQL;
        StoreChampOper(record);
    } else {
        fLexer->SetPosition(text.GetLength());
        StoreChampOperVString(codeSQL, line, false, false);
    }
    delete fLexer;
    fLexer = nullptr;
    return fResult;
}

bool ValidIdentifier(const nuxo::VString& text) {
    CParser parser(false, gLanguageDatabase, false, nullptr);
    BGString units;
    units.FromUniBlock(text.GetCPointer(), text.GetLength());
    return parser.ValidIdentifier(units);
}
