// Bytes in a character set from outside: decoded whole, and again in pieces through small output
// buffers (resuming where each call stopped); for the sets without shift states the pieces make the
// whole text.
#include <vector>

#include "FuzzSupport.h"
#include "nuxo/VTextConverter.h"
#include "nuxo/VTextConverters.h"

using namespace nuxo;

namespace {

struct Set {
    CharSet fCharSet;
    bool fStateful;  // escape sequences or shifts carry state from one call to the next
};

const Set kSets[] = {
    {VTC_UTF_8, false},        {VTC_UTF_16, false},      {VTC_UTF_16_BIGENDIAN, false}, {VTC_UTF_32, false},
    {VTC_UTF_32_BIGENDIAN, false}, {VTC_UTF_32_RAW, false}, {VTC_UTF_7, true},        {VTC_US_ASCII, false},
    {VTC_MAC_ROMAN, false},    {VTC_WIN_ROMAN, false},   {VTC_WIN_CYRILLIC, false},   {VTC_SHIFT_JIS, false},
    {VTC_ISO_2022_JP, true},   {VTC_BIG5, false},        {VTC_EUC_KR, false},         {VTC_GB2312, false},
    {VTC_ISO_8859_1, false},   {VTC_ISO_8859_15, false}, {VTC_KOI8_R, false},         {VTC_EBCDIC_037, false},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    fuzz::Input input(inData, inSize);
    const Set& set = kSets[input.Byte() % (sizeof kSets / sizeof kSets[0])];
    VIndex pieceUnits = 2 + input.Byte() % 15;
    StErrorContextInstaller errors(false, true);

    VToUnicodeConverter* converter = VTextConverters::Get()->RetainToUnicodeConverter(set.fCharSet);
    VString whole;
    VSize consumed = 0;
    bool ok = converter->ConvertString(input.Data(), input.Size(), &consumed, whole);
    FUZZ_CHECK(consumed <= input.Size(), "consumed %zu of %zu bytes", size_t(consumed), input.Size());

    if (ok && !set.fStateful) {
        std::vector<UniChar> pieces;
        std::vector<UniChar> buffer(pieceUnits);
        const uint8_t* source = input.Data();
        VSize remaining = input.Size();
        while (remaining > 0) {
            VSize used = 0;
            VIndex produced = 0;
            // False also says the output was full: what was made counts, and the next call resumes.
            converter->Convert(source, remaining, used, buffer.data(), pieceUnits, produced);
            FUZZ_CHECK(used <= remaining && produced >= 0 && produced <= pieceUnits, "used %zu of %zu, made %d",
                       size_t(used), size_t(remaining), int(produced));
            pieces.insert(pieces.end(), buffer.begin(), buffer.begin() + produced);
            if (used == 0 && produced == 0)
                break;  // a character cut at the end: it stays for a later call
            source += used;
            remaining -= used;
        }
        // The whole decoding may end with one replacement for a cut character the pieces left over.
        size_t length = size_t(whole.GetLength());
        FUZZ_CHECK(length == pieces.size() || (remaining > 0 && length == pieces.size() + 1),
                   "whole %zu units, pieces %zu units, %zu bytes left", length, pieces.size(), size_t(remaining));
        for (size_t i = 0; i < pieces.size(); ++i)
            FUZZ_CHECK(whole.GetUniChar(VIndex(i + 1)) == pieces[i], "unit %zu differs", i);
        if (length > pieces.size())
            FUZZ_CHECK(whole.GetUniChar(whole.GetLength()) == 0xFFFD, "the cut character is not replaced");
    }
    converter->Release();
    return 0;
}
