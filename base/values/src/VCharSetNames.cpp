// The character-set name table (names, IANA MIB numbers, and the names a web page may declare)
// and the registry's look-ups over it. Every look-up takes the first matching row, so the order of
// the rows is part of the behaviour: "x-mac-ce" finds 102 although 114 is also named so.

#include <algorithm>

#include "nuxo/VString.h"
#include "nuxo/VTextConverters.h"

namespace nuxo {

namespace {

struct CharSetName {
    CharSet fCharSet;
    int32_t fMIBEnum;
    const char* fName;
    bool fWeb;
};

constexpr bool W = true;   // a name a web page may declare
constexpr bool N = false;

constexpr CharSetName kCharSetNames[] = {
    {4, 1017, "UCS4", N}, {3, 1018, "UCS4BE", N}, {4, 1019, "UCS4LE", N},
    {4, 1017, "UCS_4", N}, {3, 1018, "UCS_4BE", N}, {4, 1019, "UCS_4LE", N},
    {4, 1017, "UCS-4", N}, {3, 1018, "UCS-4BE", N}, {4, 1019, "UCS-4LE", N},
    {4, 1017, "UTF-32", N}, {3, 1018, "UTF-32BE", N}, {4, 1019, "UTF-32LE", N},
    {2, 1015, "UTF-16", N}, {1, 1013, "UTF-16BE", N}, {2, 1014, "UTF-16LE", N},
    {7, 106, "UTF-8", W}, {8, 1012, "UTF-7", W}, {8, 103, "UNICODE-1-1-UTF-7", W},

    {9, 3, "US-ASCII", N}, {9, 3, "ANSI_X3.4-1968", N}, {9, 3, "ANSI_X3.4-1986", N}, {9, 3, "ASCII", N},
    {9, 3, "cp367", N}, {9, 3, "csASCII", N}, {9, 3, "IBM367", N}, {9, 3, "iso-ir-6", N},
    {9, 3, "ISO_646.irv:1991", N}, {9, 3, "ISO646-US", N}, {9, 3, "us", N},

    {11, 2011, "IBM437", N}, {11, 2011, "cp437", N}, {11, 2011, "437", N}, {11, 2011, "csPC8CodePage437", N},

    {10, 2028, "ebcdic-cp-us", N}, {10, 2028, "cp037", N}, {10, 2028, "csIBM037", N},
    {10, 2028, "ebcdic-cp-ca", N}, {10, 2028, "ebcdic-cp-nl", N}, {10, 2028, "ebcdic-cp-wt", N},
    {10, 2028, "IBM037", N},

    {100, 2027, "MacRoman", N}, {100, 2027, "x-mac-roman", N}, {100, 2027, "mac", N},
    {100, 2027, "macintosh", N}, {100, 2027, "csMacintosh", N},

    {101, 2252, "windows-1252", N}, {102, 1250, "MacCE", N}, {102, 1250, "x-mac-ce", N},
    {103, 2250, "windows-1250", N},
    {104, 1251, "x-mac-cyrillic", N}, {105, 2251, "windows-1251", N}, {106, 1253, "x-mac-greek", N},
    {107, 2253, "windows-1253", N},
    {108, 1254, "x-mac-turkish", N}, {109, 2254, "windows-1254", N}, {110, 1256, "x-mac-arabic", N},
    {111, 2256, "windows-1256", N},
    {112, 1255, "x-mac-hebrew", N}, {113, 2255, "windows-1255", N}, {114, 1257, "x-mac-ce", N},
    {115, 2257, "windows-1257", N},

    {1000, 17, "Shift_JIS", W}, {1000, 17, "csShiftJIS", N}, {1000, 17, "MS_Kanji", N},
    {1000, 17, "Shift-JIS", N}, {120, 1258, "x-mac-japanese", N},
    {1019, 2024, "Windows-31J", N}, {1019, 2024, "csWindows31J", N},
    {1001, 39, "ISO-2022-JP", N}, {1001, 39, "csISO2022JP", N},
    {1002, 2026, "Big5", W}, {1002, 2026, "csBig5", N}, {1003, 38, "EUC-KR", W}, {1003, 38, "csEUCKR", N},
    {1004, 2084, "KOI8-R", W}, {1004, 2084, "csKOI8R", N},

    {1005, 4, "ISO-8859-1", W}, {1005, 4, "CP819", N}, {1005, 4, "csISOLatin1", N}, {1005, 4, "IBM819", N},
    {1005, 4, "iso-ir-100", N}, {1005, 4, "ISO_8859-1", N}, {1005, 4, "ISO_8859-1:1987", N},
    {1005, 4, "l1", N}, {1005, 4, "latin1", N},

    {1006, 5, "ISO-8859-2", W}, {1006, 5, "csISOLatin2", N}, {1006, 5, "iso-ir-101", N},
    {1006, 5, "ISO_8859-2", N}, {1006, 5, "ISO_8859-2:1987", N}, {1006, 5, "l2", N}, {1006, 5, "latin2", N},

    {1007, 6, "ISO-8859-3", W}, {1007, 6, "csISOLatin3", N}, {1007, 6, "ISO-8859-3:1988", N},
    {1007, 6, "iso-ir-109", N}, {1007, 6, "ISO_8859-3", N}, {1007, 6, "l3", N}, {1007, 6, "latin3", N},

    {1008, 7, "ISO-8859-4", W}, {1008, 7, "csISOLatin4", N}, {1008, 7, "ISO-8859-4:1988", N},
    {1008, 7, "iso-ir-110", N}, {1008, 7, "ISO_8859-4", N}, {1008, 7, "l4", N}, {1008, 7, "latin4", N},

    {1009, 8, "ISO-8859-5", W}, {1009, 8, "csISOLatinCyrillic", N}, {1009, 8, "cyrillic", N},
    {1009, 8, "ISO-8859-5:1988", N}, {1009, 8, "iso-ir-144", N}, {1009, 8, "ISO_8859-5", N},

    {1010, 9, "ISO-8859-6", W}, {1010, 9, "arabic", N}, {1010, 9, "ASMO-708", N},
    {1010, 9, "csISOLatinArabic", N}, {1010, 9, "ECMA-114", N}, {1010, 9, "ISO-8859-6:1987", N},
    {1010, 9, "iso-ir-127", N}, {1010, 9, "ISO_8859-6", N},

    {1011, 10, "ISO-8859-7", W}, {1011, 10, "csISOLatinGreek", N}, {1011, 10, "ECMA-118", N},
    {1011, 10, "ELOT_928", N}, {1011, 10, "greek", N}, {1011, 10, "greek8", N}, {1011, 10, "iso-ir-126", N},
    {1011, 10, "ISO_8859-7", N}, {1011, 10, "ISO_8859-7:1987", N},

    {1012, 11, "ISO-8859-8", W}, {1012, 11, "csISOLatinHebrew", N}, {1012, 11, "hebrew", N},
    {1012, 11, "iso-ir-138", N}, {1012, 11, "ISO_8859-8", N}, {1012, 11, "ISO_8859-8:1988", N},

    {1013, 12, "ISO-8859-9", W}, {1013, 12, "csISOLatin5", N}, {1013, 12, "iso-ir-148", N},
    {1013, 12, "ISO_8859-9", N}, {1013, 12, "ISO_8859-9:1989", N}, {1013, 12, "l5", N}, {1013, 12, "latin5", N},

    {1014, 13, "ISO-8859-10", W}, {1014, 13, "csISOLatin6", N}, {1014, 13, "iso-ir-157", N},
    {1014, 13, "ISO_8859-10", N}, {1014, 13, "ISO_8859-10:1992", N}, {1014, 13, "l6", N},
    {1014, 13, "latin6", N},

    {1015, 109, "ISO-8859-13", W}, {1018, 111, "ISO-8859-15", W}, {1018, 111, "Latin-9", N},
    {1016, 2025, "GB2312", W}, {1016, 2025, "csGB2312", N}, {1016, 2025, "x-mac-chinesesimp", N},
    {116, 2025, "x-mac-chinesesimp", N},
    {1017, 57, "GB_2312-80", N}, {1017, 57, "csISO58GB231280", N},
    {117, 113, "GBK", W}, {117, 113, "CP936", N}, {117, 113, "MS936", N}, {117, 113, "windows-936", N},
};

static_assert(std::size(kCharSetNames) == 162);

bool SameName(const VString& inName, const char* inTableName) {
    // Names are ASCII: they compare ignoring case, as charset labels do everywhere.
    VIndex length = inName.GetLength();
    const UniChar* units = inName.GetCPointer();
    VIndex i = 0;
    for (; i < length && inTableName[i] != 0; ++i) {
        UniChar a = units[i];
        UniChar b = UniChar(uint8_t(inTableName[i]));
        if (a >= 'A' && a <= 'Z') a = UniChar(a + 32);
        if (b >= 'A' && b <= 'Z') b = UniChar(b + 32);
        if (a != b) return false;
    }
    return i == length && inTableName[i] == 0;
}

const CharSetName* FindByName(const VString& inName) {
    for (const auto& row : kCharSetNames)
        if (SameName(inName, row.fName)) return &row;
    return nullptr;
}

template <typename Pred>
const CharSetName* FindRow(Pred inPred) {
    for (const auto& row : kCharSetNames)
        if (inPred(row)) return &row;
    return nullptr;
}

void SetName(const CharSetName* inRow, VString& outName) {
    outName.Clear();
    if (inRow != nullptr) outName.FromCString(inRow->fName);
}

}  // namespace

void VTextConverters::GetNameFromCharSet(CharSet inCharSet, VString& outName) const {
    SetName(FindRow([=](const CharSetName& r) { return r.fCharSet == inCharSet; }), outName);
}

CharSet VTextConverters::GetCharSetFromName(const VString& inName) const {
    const CharSetName* row = FindByName(inName);
    return row != nullptr ? row->fCharSet : VTC_UNKNOWN;
}

int32_t VTextConverters::GetMIBEnumFromCharSet(CharSet inCharSet) const {
    const CharSetName* row = FindRow([=](const CharSetName& r) { return r.fCharSet == inCharSet; });
    return row != nullptr ? row->fMIBEnum : 0;
}

int32_t VTextConverters::GetMIBEnumFromName(const VString& inName) const {
    const CharSetName* row = FindByName(inName);
    return row != nullptr ? row->fMIBEnum : 0;
}

CharSet VTextConverters::GetCharSetFromMIBEnum(int32_t inMIBEnum) const {
    const CharSetName* row = FindRow([=](const CharSetName& r) { return r.fMIBEnum == inMIBEnum; });
    return row != nullptr ? row->fCharSet : VTC_UNKNOWN;
}

void VTextConverters::GetNameFromMIBEnum(int32_t inMIBEnum, VString& outName) const {
    SetName(FindRow([=](const CharSetName& r) { return r.fMIBEnum == inMIBEnum; }), outName);
}

void VTextConverters::EnumWebCharsets(std::vector<VString>& outNames, std::vector<CharSet>& outCharSets) const {
    outNames.clear();
    outCharSets.clear();
    for (const auto& row : kCharSetNames) {
        if (!row.fWeb) continue;
        outNames.emplace_back(row.fName);
        outCharSets.push_back(row.fCharSet);
    }
}

void VTextConverters::EnumCharsets(std::vector<VString>& outNames, std::vector<CharSet>& outCharSets) const {
    std::vector<VString> names;
    std::vector<CharSet> sets;
    CharSet last = VTC_UNKNOWN;
    for (const auto& row : kCharSetNames) {
        if (row.fCharSet == last) continue;
        last = row.fCharSet;
        VString name(row.fName);
        // Before any equal name, so that the first row of a name comes last among equals.
        auto at = std::lower_bound(names.begin(), names.end(), name, [](const VString& a, const VString& b) {
            return a.CompareTo(b, false) == CR_SMALLER;
        });
        sets.insert(sets.begin() + (at - names.begin()), row.fCharSet);
        names.insert(at, name);
    }
    outNames.swap(names);
    outCharSets.swap(sets);
}

}  // namespace nuxo
