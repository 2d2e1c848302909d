// Arbitrary text as a command prototype, through both compilers: whatever the text, each compiled
// form is exactly its header and its entries, every link names an entry, the one just past the
// last (a list cut short) or none, and compiling the same text again gives the same bytes.
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "VListSyntaxAnalyser.h"

using namespace nuxo;

namespace {

int16_t At16(const uint8_t* bytes) {
    int16_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::vector<uint8_t> Bytes(const VMemoryBuffer<>& form) {
    const uint8_t* data = static_cast<const uint8_t*>(form.GetDataPtr());
    return std::vector<uint8_t>(data, data + form.GetDataSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    VString prototype;
    prototype.FromBlock(inData, inSize, VTC_UTF_8);
    StErrorContextInstaller errors(false, true);

    VMemoryBuffer<> syntax;
    VString name;
    uint64_t theme = 0;
    VMakeSYNT().CompilePrototype(prototype, syntax, name, theme);
    std::vector<uint8_t> s = Bytes(syntax);
    FUZZ_CHECK(s.size() >= kSyntaxHeaderSize, "syntax form of %zu bytes", s.size());
    int16_t count = At16(s.data());
    FUZZ_CHECK(count >= 0 && s.size() == kSyntaxHeaderSize + size_t(count) * kSyntaxEntrySize,
               "syntax form: %d entries in %zu bytes", int(count), s.size());
    for (int16_t i = 0; i < count; ++i) {
        const uint8_t* entry = s.data() + kSyntaxHeaderSize + size_t(i) * kSyntaxEntrySize;
        int16_t alternative = At16(entry + 2);
        int16_t next = At16(entry + 8);
        FUZZ_CHECK(alternative == -1 || (alternative >= 1 && alternative <= count + 1),
                   "entry %d: alternative %d of %d", i + 1, int(alternative), int(count));
        FUZZ_CHECK(next == -1 || (next >= 1 && next <= count + 1), "entry %d: next %d of %d", i + 1, int(next),
                   int(count));
        FUZZ_CHECK(entry[5] <= 3 && entry[4] <= 1 && entry[6] <= 1, "entry %d: flags", i + 1);
    }
    FUZZ_CHECK(name.GetLength() <= 255, "name of %d units", int(name.GetLength()));

    VMemoryBuffer<> grammar;
    VMakeGRAM().CompilePrototype(prototype, grammar);
    std::vector<uint8_t> g = Bytes(grammar);
    FUZZ_CHECK(g.size() >= kGrammarHeaderSize, "grammar form of %zu bytes", g.size());
    int16_t grammarCount = At16(g.data());
    FUZZ_CHECK(grammarCount >= 0 && g.size() == kGrammarHeaderSize + size_t(grammarCount) * kGrammarEntrySize,
               "grammar form: %d entries in %zu bytes", int(grammarCount), g.size());

    VMemoryBuffer<> again;
    VString againName;
    uint64_t againTheme = 0;
    VMakeSYNT().CompilePrototype(prototype, again, againName, againTheme);
    FUZZ_CHECK(Bytes(again) == s && againTheme == theme, "a second compilation differs");
    return 0;
}
