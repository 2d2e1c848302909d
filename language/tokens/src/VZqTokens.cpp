// The method token container: its lines, its text with block indentation, and the token iterator.
#include "VZqTokens.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "CTokens2Text.h"
#include "VLegacyLanguage.h"
#include "VZqCoreApplication.h"
#include "nuxo/VString.h"

namespace {

std::atomic<IFormulaTextWriter*> sWriter{nullptr};

constexpr size_t kGrowthSlots = 100;

// The first token of a line, block comments included.
calctyp FirstTokenType(calcrec** formula, uint8_t* outFlag) {
    champoper* token;
    int16_t position = 0;
    get2champWithComment(formula, &token, &position);
    *outFlag = token->flag;
    return token->type;
}

// The level of a line and of the lines after it, by the line's first token.
int32_t IndentLine(calctyp first, int32_t& level) {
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
    return here;
}

// A line written by an installed writer, indented the way the converter indents its own.
void AppendIndented(const nuxo::VString& line, const nuxo::VString& prefix, nuxo::VString& ioText) {
    ioText.AppendString(prefix);
    for (int32_t c = 1; c <= line.GetLength(); ++c) {
        const nuxo::UniChar unit = line.GetUniChar(c);
        ioText.AppendUniChar(unit);
        if (unit == u'\r' && !prefix.IsEmpty()) {
            ioText.AppendString(prefix);
            ioText.AppendUniChar(prefix.GetUniChar(1));
        }
    }
}

}  // namespace

void SetFormulaTextWriter(IFormulaTextWriter* writer) { sWriter.store(writer); }

IFormulaTextWriter* GetFormulaTextWriter() { return sWriter.load(); }

VZqTokens* VZqTokens::Create() {
    VZqTokens* tokens = new (std::nothrow) VZqTokens;
    if (tokens == nullptr) return nullptr;
    try {
        tokens->fLines.reserve(1);
    } catch (const std::bad_alloc&) {
        tokens->Release();
        return nullptr;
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

bool VZqTokens::_MakeRoom() {
    if (fLines.size() < fLines.capacity()) return true;
    try {
        fLines.reserve(fLines.capacity() + kGrowthSlots);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool VZqTokens::AddLine(calcrec** formula) { return InsertLine(GetLineCount() + 1, formula); }

bool VZqTokens::InsertLine(int32_t index, calcrec** formula) {
    if (formula == nullptr || index < 1 || index > GetLineCount() + 1) return false;
    if (!_MakeRoom()) {
        DisposeFormula(formula);
        return false;
    }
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

bool VZqTokens::GetText(ILanguageTable* table, uint32_t flags, nuxo::VString& outText,
                        const VLegacyLanguage* dictionary) const {
    outText.Clear();
    IFormulaTextWriter* writer = GetFormulaTextWriter();
    const VLegacyLanguage* language = dictionary;
    if ((flags & kTextEnglishUS) != 0 && VZqCoreApplication::sSingleton != nullptr)
        language = VZqCoreApplication::sSingleton->GetLegacyLanguage_EnglishUS();
    int32_t level = 0;
    for (size_t i = 0; i < fLines.size(); ++i) {
        if (i > 0) outText.AppendUniChar(u'\r');
        nuxo::VString prefix;
        if ((flags & kTextIndented) != 0) {
            uint8_t flag = 0;
            const calctyp first = FirstTokenType(fLines[i], &flag);
            const int32_t here = IndentLine(first, level);
            // Block-comment pieces keep the place they were typed at.
            if (!(first == comment && IsBlockCommentFlag(flag)))
                for (int32_t t = 0; t < here; ++t) prefix.AppendUniChar(u'\t');
        }
        nuxo::VString line;
        if (writer != nullptr) {
            if (!writer->GetLineText(table, fLines[i], flags, fVersion, line)) return false;
            AppendIndented(line, prefix, outText);
            continue;
        }
        CTokens2Text converter(fLines[i], table, (flags & kTextNumbered) != 0, fVersion > 11, language);
        converter.SetPrefix(prefix);
        converter.GetText(line);
        outText.AppendString(line);
    }
    return true;
}

int32_t VZqTokens::CodeLineToTextLine(int32_t line) const {
    if (line < 1 || line > GetLineCount()) return 0;
    int32_t textLine = 0;
    for (int32_t i = 0; i < line; ++i) {
        ++textLine;
        for (VZqTokenIterator it(fLines[size_t(i)]); it.IsValid(); ++it)
            if ((it.GetToken().flag & kTokenFlagLineBreak) != 0) ++textLine;
    }
    return textLine;
}

VZqTokenIterator::VZqTokenIterator(calcrec** formula) : fFormula(formula) {
    if (fFormula == nullptr) {
        fToken.type = plusrien;
        return;
    }
    getchampWithComment(fFormula, &fToken, &fPosition);
}

VZqTokenIterator& VZqTokenIterator::operator++() {
    fStart = fPosition;
    if (fFormula == nullptr) return *this;
    getchampWithComment(fFormula, &fToken, &fPosition);
    return *this;
}
