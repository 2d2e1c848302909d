// The method token container: lines made from text through the installed line parser, written
// back through the installed text writer with block indentation.
#include "VZqTokens.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "VZqFormulaCache.h"
#include "nuxo/VString.h"

using nuxo::UniChar;

namespace {

std::atomic<IFormulaTextWriter*> sWriter{nullptr};

// The first token of a line, block comments included.
calctyp FirstTokenType(calcrec** formula, uint8_t* outFlag) {
    champoper token{};
    int16_t position = 0;
    getchampWithComment(formula, &token, &position);
    if (outFlag != nullptr) *outFlag = token.flag;
    return token.type;
}

}  // namespace

void SetFormulaTextWriter(IFormulaTextWriter* writer) { sWriter.store(writer); }

IFormulaTextWriter* GetFormulaTextWriter() { return sWriter.load(); }

VZqTokens* VZqTokens::Create() { return new (std::nothrow) VZqTokens; }

VZqTokens* VZqTokens::CreateTokens(ILanguageDatabase* database, VLegacyLanguage*, bool option, ILanguageTable* table,
                                   const nuxo::VString& text) {
    VZqTokens* tokens = Create();
    if (tokens == nullptr) return nullptr;
    std::vector<nuxo::VString> lines;
    text.GetSubStrings(u'\r', lines, true, false);
    for (const nuxo::VString& line : lines) {
        calcrec** formula = wTokenize(table, line, database, option, false);
        if (formula == nullptr || !tokens->AddLine(formula)) {
            if (formula != nullptr) DisposeFormula(formula);
            tokens->Release();
            return nullptr;
        }
    }
    return tokens;
}

VZqTokens* VZqTokens::CreateTokens(ILanguageDatabase* database, ILanguageTable* table, const nuxo::VString& text) {
    return CreateTokens(database, nullptr, false, table, text);
}

VZqTokens* VZqTokens::Clone() const {
    VZqTokens* copy = Create();
    if (copy == nullptr) return nullptr;
    copy->fVersion = fVersion;
    for (calcrec** line : fLines) {
        calcrec** duplicate = DuplicateFormula(line);
        if (duplicate == nullptr || !copy->AddLine(duplicate)) {
            if (duplicate != nullptr) DisposeFormula(duplicate);
            copy->Release();
            return nullptr;
        }
    }
    return copy;
}

VZqTokens::~VZqTokens() {
    for (calcrec**& line : fLines) DisposeFormula(line);
}

calcrec** VZqTokens::GetLine(int32_t index) const {
    return index >= 1 && index <= GetLineCount() ? fLines[size_t(index - 1)] : nullptr;
}

bool VZqTokens::AddLine(calcrec** formula) { return InsertLine(GetLineCount() + 1, formula); }

bool VZqTokens::InsertLine(int32_t index, calcrec** formula) {
    if (formula == nullptr || index < 1 || index > GetLineCount() + 1) return false;
    fLines.insert(fLines.begin() + (index - 1), formula);
    return true;
}

bool VZqTokens::SetLine(int32_t index, calcrec** formula) {
    if (formula == nullptr || index < 1 || index > GetLineCount()) return false;
    calcrec**& slot = fLines[size_t(index - 1)];
    if (slot != formula) DisposeFormula(slot);
    slot = formula;
    return true;
}

bool VZqTokens::DeleteLine(int32_t index) {
    if (index < 1 || index > GetLineCount()) return false;
    DisposeFormula(fLines[size_t(index - 1)]);
    fLines.erase(fLines.begin() + (index - 1));
    return true;
}

bool VZqTokens::GetText(VDBZqTableProxy* table, uint32_t flags, nuxo::VString& outText) const {
    outText.Clear();
    IFormulaTextWriter* writer = GetFormulaTextWriter();
    if (writer == nullptr && !fLines.empty()) return false;
    int32_t level = 0;
    for (size_t i = 0; i < fLines.size(); ++i) {
        nuxo::VString line;
        if (!writer->GetLineText(table, fLines[i], flags, fVersion, line)) return false;
        if (i > 0) outText.AppendUniChar(u'\r');
        if (!(flags & kTextIndented)) {
            outText.AppendString(line);
            continue;
        }
        uint8_t flag = 0;
        const calctyp first = FirstTokenType(fLines[i], &flag);
        int32_t here = level;
        switch (first) {
            case tantque: case si: case pour: case repeter: case beginSQL: case tokenForEach: case tokenUse:
                level = here + 1;
                break;
            case fintant: case finsi: case finpour: case jusqua: case endSQL: case tokenEndForEach: case tokenEndUse:
                here = level = std::max(level - 1, 0);
                break;
            case sinon: case deuxpoint:
                here = std::max(level - 1, 0);
                break;
            case caseof:
                level = here + 2;
                break;
            case endcase:
                if (level >= 2) here = level = level - 2;
                break;
            case tokenClassFunction: case tokenClassConstructor:
                here = 0;
                level = 1;
                break;
            default:
                break;
        }
        nuxo::VString prefix;
        const bool blockPiece = first == comment && IsBlockCommentFlag(flag);
        if (!blockPiece)
            for (int32_t t = 0; t < here; ++t) prefix.AppendUniChar(u'\t');
        // A break inside the line goes on one tab further in.
        nuxo::VString broken(prefix);
        broken.AppendUniChar(u'\t');
        for (int32_t c = 1; c <= line.GetLength(); ++c) {
            const UniChar unit = line.GetUniChar(c);
            if (c == 1) outText.AppendString(prefix);
            outText.AppendUniChar(unit);
            if (unit == u'\r') outText.AppendString(broken);
        }
        if (line.IsEmpty()) outText.AppendString(prefix);
    }
    return true;
}
