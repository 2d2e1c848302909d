// Bytes from storage or another program read as a packed method: a form that is refused says so
// with -1 (or -108) and keeps nothing; an accepted one is written as text, packed again (also
// swapped and for an older reader) and reads back as the same lines.
#include <cstring>

#include "FuzzLanguage.h"
#include "FuzzSupport.h"
#include "SwapTokens.h"
#include "VZqTokens.h"
#include "nuxo/VRefPtr.h"

using namespace nuxo;

namespace {

// Header bytes 0-7 but the token length, then the tokens: what a packed line keeps of a line.
bool SameLine(calcrec** a, calcrec** b) {
    const int32_t length = GetFormulaTokenLength(a);
    if (length != GetFormulaTokenLength(b)) return false;
    const auto* ha = reinterpret_cast<const uint8_t*>(*a);
    const auto* hb = reinterpret_cast<const uint8_t*>(*b);
    return std::memcmp(ha, hb, 2) == 0 && std::memcmp(ha + 4, hb + 4, 4) == 0 &&
           std::memcmp(FormulaTokens(a), FormulaTokens(b), size_t(length)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    fuzz::UseStagedConverters();
    StErrorContextInstaller errors(false, true);
    int16_t error = 1;
    VRefPtr<VZqTokens> tokens = VRefPtr<VZqTokens>::Adopt(VZqTokens::CreateTokens(inData, inSize, &error));
    if (!tokens) {
        FUZZ_CHECK(error == -1 || error == -108, "refused with %d", int(error));
        return 0;
    }
    FUZZ_CHECK(error == 0, "accepted with %d", int(error));
    const int32_t count = tokens->GetLineCount();
    FUZZ_CHECK(int64_t(count) * 20 + 10 <= int64_t(inSize), "%d lines in %zu bytes", count, inSize);
    VString text;
    tokens->GetText(nullptr, VZqTokens::kTextIndented, text);
    tokens->GetText(nullptr, VZqTokens::kTextNumbered, text);
    FUZZ_CHECK(tokens->CodeLineToTextLine(count) >= count, "text lines of %d code lines", count);

    VPackedMethodBuffer buffer;
    FUZZ_CHECK(tokens->Pack(buffer, true, false), "packed");
    VRefPtr<VZqTokens> again =
        VRefPtr<VZqTokens>::Adopt(VZqTokens::CreateTokens(buffer.GetDataPtr(), buffer.GetDataSize(), &error));
    FUZZ_CHECK(again != nullptr && error == 0, "the packed form reads back (%d)", int(error));
    FUZZ_CHECK(again->GetLineCount() == count, "%d lines of %d", again->GetLineCount(), count);
    for (int32_t i = 1; i <= count; ++i)
        FUZZ_CHECK(SameLine(tokens->GetLine(i), again->GetLine(i)), "line %d comes back the same", i);

    FUZZ_CHECK(tokens->Pack(buffer, true, true), "packed swapped");
    FUZZ_CHECK(tokens->Pack(buffer, false, false), "packed for an older reader");
    return 0;
}
