// Writes the ".uni" converter data files of the legacy character sets from ICU's converters, at
// build time, into the folder given as the only argument. Only round-trip mappings are written;
// whatever has none converts to '?' (towards legacy) or stays 0 (towards Unicode).
// Layout ("UCVT", big-endian): magic, two unused words, the offsets of tables A (legacy to
// Unicode), B (Unicode to legacy), C (code page to Unicode), D (Unicode to code page); each table
// has a 12-byte header whose 16-bit field at offset 8 is the width kind (1 single-byte, 2 double).
#include <unicode/ucnv.h>
#include <unicode/uset.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Script {
    int script;
    const char* file;
    const char* legacy;   // tables A and B
    const char* codePage;  // tables C and D
};

const Script kScripts[] = {
    {0, "us-european.uni", "macintosh", "windows-1252"},
    {1, "japanese.uni", "ibm-943_P15A-2003", "windows-932"},
    {2, "chinese traditional.uni", "windows-950", "windows-950"},
    {3, "chinese simplified.uni", "GB2312", "windows-936"},
    {4, "korean.uni", "windows-949", "windows-949"},
    {5, "arabic.uni", "windows-1256", "windows-1256"},
    {6, "hebrew.uni", "windows-1255", "windows-1255"},
    {7, "greek.uni", "x-mac-greek", "windows-1253"},
    {8, "cyrillic.uni", "x-mac-cyrillic", "windows-1251"},
    {9, "eastern european.uni", "x-mac-centraleurroman", "windows-1250"},
    {10, "croatian.uni", "windows-1250", "windows-1250"},
    {11, "icelandic.uni", "windows-1252", "windows-1252"},
    {13, "romanian.uni", "windows-1250", "windows-1250"},
    {14, "thai.uni", "windows-874", "windows-874"},
    {15, "vietnamese.uni", "windows-1258", "windows-1258"},
    {16, "turkish.uni", "x-mac-turkish", "windows-1254"},
};

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (24 - 8 * i));
}

// The two tables of one character set, appended to out; false when ICU lacks it.
bool AppendTables(const char* name, bool single, std::vector<uint8_t>& out, size_t& toUni, size_t& fromUni) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open(name, &status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "no converter %s: %s\n", name, u_errorName(status));
        return false;
    }
    ucnv_setFromUCallBack(conv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    USet* set = uset_openEmpty();
    ucnv_getUnicodeSet(conv, set, UCNV_ROUNDTRIP_SET, &status);
    if (U_FAILURE(status)) return false;

    toUni = out.size();
    size_t toSize = single ? 12 + 512 : 524 + 131072;
    out.resize(out.size() + toSize, 0);
    Put16(out, toUni + 8, single ? 1 : 2);
    fromUni = out.size();
    size_t fromSize = single ? 12 + 65536 : 12 + 131072;
    out.resize(out.size() + fromSize, 0);
    Put16(out, fromUni + 8, single ? 1 : 2);

    for (UChar32 cp = 1; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (!uset_contains(set, cp)) continue;
        UChar unit = UChar(cp);
        char bytes[8];
        status = U_ZERO_ERROR;
        ucnv_resetFromUnicode(conv);
        int32_t n = ucnv_fromUChars(conv, bytes, sizeof bytes, &unit, 1, &status);
        if (U_FAILURE(status) || n < 1 || n > 2 || (single && n != 1)) continue;
        uint32_t code = n == 1 ? uint8_t(bytes[0]) : (uint32_t(uint8_t(bytes[0])) << 8) | uint8_t(bytes[1]);
        if (single) {
            out[fromUni + 12 + cp] = uint8_t(code);
            Put16(out, toUni + 12 + 2 * code, uint16_t(cp));
        } else {
            Put16(out, fromUni + 12 + 2 * cp, uint16_t(code));
            Put16(out, toUni + 524 + 2 * code, uint16_t(cp));
            if (n == 2) out[toUni + 12 + uint8_t(bytes[0])] = 1;
        }
    }
    uset_close(set);
    ucnv_close(conv);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '/') folder += '/';
    for (const Script& s : kScripts) {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* conv = ucnv_open(s.legacy, &status);
        if (U_FAILURE(status)) {
            std::fprintf(stderr, "no converter %s\n", s.legacy);
            return 1;
        }
        bool single = ucnv_getMaxCharSize(conv) == 1;
        ucnv_close(conv);
        std::vector<uint8_t> out(28, 0);
        std::memcpy(out.data(), "UCVT", 4);
        size_t a, b, c, d;
        if (!AppendTables(s.legacy, single, out, a, b) || !AppendTables(s.codePage, single, out, c, d)) return 1;
        Put32(out, 12, uint32_t(a));
        Put32(out, 16, uint32_t(b));
        Put32(out, 20, uint32_t(c));
        Put32(out, 24, uint32_t(d));
        std::string path = folder + s.file;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
