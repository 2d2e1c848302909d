// Method text into code lines. A text line ending with a backslash goes on on the next one: the
// pieces are parsed as one line whose tokens remember where the text lines ended (a comment goes
// on as a piece of its own). Between the opening and the closing keyword of an SQL block, each
// line is kept as SQL text by the SQL line parser.
#include <atomic>
#include <new>

#include "CSQLParser.h"
#include "VZqFormulaCache.h"
#include "VZqTokens.h"
#include "nuxo/VString.h"

namespace {

using nuxo::UniChar;

constexpr UniChar kCR = u'\r';
constexpr UniChar kLF = u'\n';
// What the line parser takes for a break between two pieces of one comment.
constexpr UniChar kCommentBreak = 27;

std::atomic<SQLStatementEndTest> sSQLStatementEndTest{nullptr};

// LF and CR LF become CR: method files end their lines with LF.
void ToCarriageReturns(const nuxo::VString& text, nuxo::VString& outText) {
    const UniChar* units = text.GetCPointer();
    const int32_t count = text.GetLength();
    outText.Clear();
    for (int32_t i = 0; i < count; ++i) {
        if (units[i] == kCR && i + 1 < count && units[i + 1] == kLF) continue;
        outText.AppendUniChar(units[i] == kLF ? kCR : units[i]);
    }
}

int32_t LeadingBlanks(const UniChar* units, int32_t count) {
    int32_t blanks = 0;
    while (blanks < count && (units[blanks] == u' ' || units[blanks] == u'\t')) ++blanks;
    return blanks;
}

// "//" and at least one more character, after the leading blanks.
bool IsLineComment(const UniChar* units, int32_t count) {
    const int32_t blanks = LeadingBlanks(units, count);
    return count - blanks >= 3 && units[blanks] == u'/' && units[blanks + 1] == u'/';
}

}  // namespace

void SetSQLStatementEndTest(SQLStatementEndTest test) { sSQLStatementEndTest.store(test); }

VZqTokens* VZqTokens::CreateTokens(ILanguageDatabase* database, const VLegacyLanguage* dictionary, bool option,
                                   ILanguageTable* table, const nuxo::VString& text) {
    VZqTokens* tokens = Create();
    if (tokens == nullptr) return nullptr;
    nuxo::VString source;
    ToCarriageReturns(text, source);
    if (IFormulaTokenizer* installed = GetInstalledFormulaTokenizer(); installed != nullptr) {
        std::vector<nuxo::VString> lines;
        source.GetSubStrings(kCR, lines, true, false);
        for (const nuxo::VString& line : lines) {
            calcrec** formula = installed->Tokenize(table, line, database, option, false);
            if (formula == nullptr || !tokens->AddLine(formula)) {
                if (formula != nullptr) DisposeFormula(formula);
                tokens->Release();
                return nullptr;
            }
        }
        return tokens;
    }
    if (!tokens->_ParseText(database, dictionary, option, table, source)) {
        tokens->Release();
        return nullptr;
    }
    return tokens;
}

bool VZqTokens::_ParseText(ILanguageDatabase* database, const VLegacyLanguage* dictionary, bool option,
                           ILanguageTable* table, const nuxo::VString& text) {
    try {
        fLines.reserve(size_t(kMaxTextLines));
    } catch (const std::bad_alloc&) {
        return false;
    }
    CParser parser(false, database, false, dictionary);
    parser.SetWebActionMethodsOnly(option);
    CSQLParser sqlParser(false, database, dictionary);
    SQLStatementEndTest endsStatement = sSQLStatementEndTest.load();

    nuxo::VString joined;
    nuxo::VString sqlStatement;
    std::vector<int16_t> breaks;
    bool continuing = false;
    bool commentContinues = false;
    bool sqlMode = false;
    bool newStatement = false;
    int32_t commentDepth = 0;

    // Stores a finished line and follows the SQL block by its first token.
    auto store = [&](calcrec** formula, const nuxo::VString& lineText) {
        fLines.push_back(formula);
        champoper* first;
        int16_t position = 0;
        get2champWithComment(formula, &first, &position);
        switch (first->type) {
            case codeSQL:
                first->flag = newStatement ? 1 : 0;
                if (!sqlStatement.IsEmpty()) sqlStatement.AppendUniChar(kCR);
                sqlStatement.AppendString(lineText);
                newStatement = endsStatement != nullptr && endsStatement(sqlStatement);
                if (newStatement) sqlStatement.Clear();
                break;
            case endSQL:
                sqlStatement.Clear();
                sqlMode = false;
                break;
            case beginSQL:
                newStatement = true;
                sqlStatement.Clear();
                sqlMode = true;
                break;
            default:
                break;
        }
    };
    auto emptyLine = [&]() -> bool {
        calcrec** formula = CreateFormula();
        if (formula == nullptr) return false;
        fLines.push_back(formula);
        return true;
    };

    const UniChar* units = text.GetCPointer();
    const int32_t count = text.GetLength();
    // A text ending with a line end ends with an empty line, so that the text reads back whole.
    int32_t at = count > 0 ? 0 : 1;
    while (at <= count && GetLineCount() < kMaxTextLines) {
        int32_t end = at;
        while (end < count && units[end] != kCR) ++end;
        const int32_t next = end + 1;
        int32_t from = at;
        if (sqlMode && !continuing) from += LeadingBlanks(units + from, end - from);
        at = next;
        bool complete = true;
        if (end > from && units[end - 1] == u'\\') {
            const bool comment = parser.GetCommentDepth() > 0 || commentContinues ||
                                 (!sqlMode && IsLineComment(units + from, end - 1 - from));
            joined.AppendUniChars(units + from, end - 1 - from);
            if (comment) {
                joined.AppendUniChar(kCommentBreak);
                commentContinues = true;
            }
            continuing = true;
            complete = next > count;
        } else {
            joined.AppendUniChars(units + from, end - from);
            continuing = false;
            commentContinues = false;
        }

        CParser& active = sqlMode ? static_cast<CParser&>(sqlParser) : parser;
        parser.SetCommentDepth(commentDepth);
        active.Parse(table, joined, false, nullptr);
        if (!complete) {
            if (active.CountTokens() == 0) {
                if (!emptyLine()) return false;
                joined.Clear();
            } else {
                breaks.push_back(int16_t(active.CountTokens() - 1));
            }
            continue;
        }
        if (!sqlMode) commentDepth = parser.GetCommentDepth();
        const int32_t repeated = breaks.empty() ? 0 : active.SetLineBreaks(breaks);
        calcrec** formula = active.CreateCalc();
        if (formula == nullptr) return false;
        store(formula, joined);
        for (int32_t i = 0; i < repeated && GetLineCount() < kMaxTextLines; ++i)
            if (!emptyLine()) return false;
        breaks.clear();
        joined.Clear();
        continuing = false;
        commentContinues = false;
    }
    try {
        fLines.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        // The larger array serves as well.
    }
    return true;
}
