// Method text typed or imported: arbitrary UTF-16 lines through the line parser, one parser for
// many lines (so that block comments run across them), with dot syntax and UTF-8 tokens on or off
// and with or without an enabler. Every line gives a formula whose token length a packed line can
// carry and whose walk ends, and the formula written back as text parses again. With option bit
// 32 the text is one whole method for the method token container instead (continued lines, SQL
// blocks): every line's walk ends, and the method is written as text, packed and read back.
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "ACommandEnabler.h"
#include "CParser.h"
#include "CTokens2Text.h"
#include "FakeLanguageDatabase.h"
#include "FuzzSupport.h"
#include "VLegacyLanguage.h"
#include "VZqTokens.h"
#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VRefPtr.h"
#include "vzqtokens.h"
#include "FuzzLanguage.h"

namespace {

void CheckFormula(calcrec** formula) {
    FUZZ_CHECK(formula != nullptr, "no formula");
    const int32_t length = GetFormulaTokenLength(formula);
    FUZZ_CHECK(length <= kMaxFormulaTokenLength, "%d token bytes", int(length));
    champoper* token;
    int16_t position = 0;
    for (int32_t steps = 0;; ++steps) {
        FUZZ_CHECK(steps <= length / 2 + 1, "walk did not end");
        get2champWithComment(formula, &token, &position);
        if (token->type == plusrien) break;
    }
}

 // One whole method through the container.
void CheckMethod(token_test::FakeLanguageDatabase& database, uint8_t options, const std::u16string& text) {
    nuxo::VString method;
    method.FromUniString(reinterpret_cast<const nuxo::UniChar*>(text.data()), int32_t(text.size()));
    nuxo::VRefPtr<VZqTokens> tokens = nuxo::VRefPtr<VZqTokens>::Adopt(VZqTokens::CreateTokens(
        &database, nuxo::fuzz::EnglishDictionary(), (options & 4) != 0, database.GetCritHandle(options >> 6), method));
    FUZZ_CHECK(tokens != nullptr, "no tokens");
    const int32_t count = tokens->GetLineCount();
    FUZZ_CHECK(count <= VZqTokens::kMaxTextLines, "%d lines", count);
    for (int32_t i = 1; i <= count; ++i) CheckFormula(tokens->GetLine(i));
    nuxo::VString written;
    tokens->GetText(nullptr, VZqTokens::kTextIndented, written, nuxo::fuzz::EnglishDictionary());
    VPackedMethodBuffer packed;
    FUZZ_CHECK(tokens->Pack(packed, true, false), "packed");
    int16_t error = 0;
    nuxo::VRefPtr<VZqTokens> again =
        nuxo::VRefPtr<VZqTokens>::Adopt(VZqTokens::CreateTokens(packed.GetDataPtr(), packed.GetDataSize(), &error));
    FUZZ_CHECK(again != nullptr && again->GetLineCount() == count, "the packed method reads back (%d)", int(error));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    nuxo::fuzz::EnsureProcess();
    nuxo::StErrorContextInstaller errors(false, true);
    if (inSize > 65536) return 0;
    nuxo::fuzz::Input input(inData, inSize);
    const uint8_t options = input.Byte();

    token_test::FakeLanguageDatabase database;
    database.fDotSyntax = (options & 1) != 0;
    database.fUnicodeTokens = (options & 2) != 0;
    token_test::StOpenFakeDatabase open(&database);
    ACommandEnabler enabler;
    CParser parser((options & 4) != 0, &database, (options & 8) != 0, nuxo::fuzz::EnglishDictionary());

    std::u16string text(input.Size() / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), input.Data(), text.size() * 2);
    if ((options & 32) != 0) {
        CheckMethod(database, options, text);
        return 0;
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\r', start);
        if (end == std::u16string::npos) end = text.size();
        nuxo::VString line;
        line.FromUniString(reinterpret_cast<const nuxo::UniChar*>(text.data() + start), int32_t(end - start));
        parser.Parse(database.GetCritHandle(options >> 6), line, false, (options & 16) != 0 ? &enabler : nullptr);
        FUZZ_CHECK(parser.GetRebuiltText().GetLength() <= line.GetLength(), "rebuilt text longer than the line");
        calcrec** formula = parser.CreateCalc();
        CheckFormula(formula);

        CTokens2Text converter(formula, nullptr, false, true, nuxo::fuzz::EnglishDictionary());
        nuxo::VString written;
        converter.GetText(written);
        CParser again(false, &database, false, nuxo::fuzz::EnglishDictionary());
        again.Parse(nullptr, written, false, nullptr);
        calcrec** reread = again.CreateCalc();
        CheckFormula(reread);
        DisposeFormula(reread);
        DisposeFormula(formula);
        start = end + 1;
    }
    return 0;
}
