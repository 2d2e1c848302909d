#include "FormulaUtilities.h"

#include "CParser.h"

int32_t GetSingleTokenType(ILanguageDatabase* database, const nuxo::VString& text) {
    CParser parser(true, database, false, nullptr);
    parser.Parse(nullptr, text, false, nullptr);
    int32_t type = plusrien;
    int32_t count = 0;
    for (int32_t i = 0; i < parser.CountTokens(); ++i) {
        const CToken* token = parser.GetTokenByID(i);
        if (token == nullptr || token->record.type == plusrien) continue;
        type = token->record.type;
        ++count;
    }
    if (count != 1) return plusrien;
    // The parser reads a run of letters after digits as one name; as a name on its own, text that
    // begins with a digit is a number followed by something else.
    const nuxo::UniChar first = text.IsEmpty() ? 0 : text.GetUniChar(1);
    if ((type == variab || type == xproc) && first >= u'0' && first <= u'9') return plusrien;
    return type;
}
