// The prototype compilers, byte for byte on prototypes the program declares itself, and their
// limits on malformed text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VListSyntaxAnalyser.h"

namespace {

struct Syn {
    uint8_t type;
    int16_t alternative;
    uint8_t optional;
    uint8_t repeat;
    uint8_t separated;
    int16_t next;
    uint16_t alternativeNext;
};

struct Gram {
    int16_t type;
    uint8_t alternative;
    uint8_t next;
    uint16_t groupLink;
    uint8_t flags;
};

void Put16(std::vector<uint8_t>& bytes, uint16_t value) {
    uint8_t two[2];
    std::memcpy(two, &value, 2);
    bytes.insert(bytes.end(), two, two + 2);
}

std::vector<uint8_t> SyntaxBytes(const std::vector<Syn>& entries) {
    std::vector<uint8_t> bytes;
    Put16(bytes, static_cast<uint16_t>(entries.size()));
    Put16(bytes, 0);
    for (const Syn& e : entries) {
        bytes.push_back(e.type);
        bytes.push_back(0);
        Put16(bytes, static_cast<uint16_t>(e.alternative));
        bytes.push_back(e.optional);
        bytes.push_back(e.repeat);
        bytes.push_back(e.separated);
        bytes.push_back(0);
        Put16(bytes, static_cast<uint16_t>(e.next));
        Put16(bytes, e.alternativeNext);
    }
    return bytes;
}

std::vector<uint8_t> GrammarBytes(int16_t resultType, int16_t resultSize, const std::vector<Gram>& entries) {
    std::vector<uint8_t> bytes;
    Put16(bytes, static_cast<uint16_t>(entries.size()));
    Put16(bytes, static_cast<uint16_t>(resultType));
    Put16(bytes, static_cast<uint16_t>(resultSize));
    for (const Gram& e : entries) {
        Put16(bytes, static_cast<uint16_t>(e.type));
        bytes.push_back(e.alternative);
        bytes.push_back(e.next);
        Put16(bytes, e.groupLink);
        bytes.push_back(e.flags);
        bytes.push_back(0);
    }
    return bytes;
}

struct Syntax {
    std::vector<uint8_t> bytes;
    nuxo::VString name;
    uint64_t theme = 0;
};

Syntax CompileSyntax(const char* prototype) {
    nuxo::VMemoryBuffer<> form;
    Syntax out;
    VMakeSYNT().CompilePrototype(nuxo::VString(prototype), form, out.name, out.theme);
    const uint8_t* data = static_cast<const uint8_t*>(form.GetDataPtr());
    out.bytes.assign(data, data + form.GetDataSize());
    return out;
}

std::vector<uint8_t> CompileGrammar(const char* prototype) {
    nuxo::VMemoryBuffer<> form;
    VMakeGRAM().CompilePrototype(nuxo::VString(prototype), form);
    const uint8_t* data = static_cast<const uint8_t*>(form.GetDataPtr());
    return std::vector<uint8_t>(data, data + form.GetDataSize());
}

std::string NameOf(const Syntax& s) {
    std::string text;
    for (int32_t i = 1; i <= s.name.GetLength(); ++i) text += static_cast<char>(s.name.GetUniChar(i));
    return text;
}

constexpr uint16_t U = kUnsetGroupLink;
constexpr uint8_t N = 0xFF;

}  // namespace

TEST(PrototypeCompilers, WorkedPrototypesByteForByte) {
    struct Case {
        const char* prototype;
        const char* name;
        uint64_t theme;
        std::vector<Syn> syntax;
        int16_t resultType;
        int16_t resultSize;
        std::vector<Gram> grammar;
    };
    const Case cases[] = {
        {"L <== _Zq Restore data : a ; a",
         "_Zq Restore data",
         0,
         {{3, -1, 0, 0, 1, 2, U}, {3, -1, 0, 0, 1, -1, U}},
         4,
         0,
         {{14, N, 2, U, 0x60}, {14, N, N, U, 0x40}}},
        {"Super : 18 : X | { E }",
         "Super",
         18,
         {{0, 2, 0, 0, 1, -1, U}, {11, -1, 0, 3, 1, -1, 2}},
         2,
         0,
         {{34, 2, N, U, 0x40}, {36, N, N, 2, 0x53}}},
        {"_Zq THROW ERROR : 17 : X | (L ; a') | o",
         "_Zq THROW ERROR",
         17,
         {{0, 2, 0, 0, 1, -1, U}, {1, 4, 0, 0, 1, 3, U}, {3, -1, 1, 0, 1, -1, U}, {8, -1, 0, 0, 1, -1, U}},
         2,
         0,
         {{34, 2, N, U, 0x40}, {6, 4, 3, U, 0x40}, {14, N, N, U, 0xC0}, {56, N, N, U, 0x40}}},
        {"o <== _Zq New class : 72 : a ; o ; o' ; o'",
         "_Zq New class",
         72,
         {{3, -1, 0, 0, 1, 2, U}, {8, -1, 0, 0, 1, 3, U}, {8, -1, 1, 0, 1, 4, U}, {8, -1, 1, 0, 1, -1, U}},
         56,
         0,
         {{14, N, 2, U, 0x60}, {56, N, 3, U, 0x40}, {56, N, 4, U, 0xC0}, {56, N, N, U, 0xC0}}},
        {"S <== _Zq Object Get Display Value : 0 : a",
         "_Zq Object Get Display Value",
         0,
         {{3, -1, 0, 0, 1, -1, U}},
         14,
         0,
         {{14, N, N, U, 0x40}}},
        // No colon at all: the whole text is the name and there is no list.
        {"_Zq generate request log with value bags", "_Zq generate request log with value bags", 0, {}, 2, 0, {}},
        // Blanks inside "<==", and a name right after it.
        {"B <==_Zq USE VIRTUAL PRINTER : 0 : B'", "_Zq USE VIRTUAL PRINTER", 0, {{6, -1, 1, 0, 1, -1, U}}, 10, 0,
         {{10, N, N, U, 0xC0}}},
        // A quote after a token: the argument need not be separated.
        {"~X : 3 : C\" ; =", "~X", 3, {{16, -1, 0, 0, 0, 2, U}, {32, -1, 0, 0, 1, -1, U}}, 2, 0,
         {{21, N, 2, U, 0x20}, {47, N, N, U, 0x40}}},
        // A repeat group of two entries after a required argument.
        {"j <== push : 1 : E ; { E ; L }", "push", 1,
         {{11, -1, 0, 0, 1, 2, U}, {11, -1, 0, 1, 1, 3, static_cast<uint16_t>(-1)}, {1, -1, 0, 2, 1, -1, 2}},
         57, 0, {{36, N, 2, U, 0x40}, {36, N, 3, static_cast<uint16_t>(-1), 0x71}, {6, N, N, 2, 0x42}}},
    };
    for (const Case& c : cases) {
        Syntax s = CompileSyntax(c.prototype);
        EXPECT_EQ(NameOf(s), c.name) << c.prototype;
        EXPECT_EQ(s.theme, c.theme) << c.prototype;
        EXPECT_EQ(s.bytes, SyntaxBytes(c.syntax)) << c.prototype;
        EXPECT_EQ(CompileGrammar(c.prototype), GrammarBytes(c.resultType, c.resultSize, c.grammar)) << c.prototype;
    }
}

TEST(PrototypeCompilers, OperatorTokensWithBlanksBetweenTheirCharacters) {
    struct Case {
        const char* list;
        uint8_t syntax;
        int16_t grammar;
    };
    const Case cases[] = {
        {"+", 33, 0},  {"+-", 33, 48}, {"+ -", 33, 48}, {"<=", 28, 43}, {"< =", 28, 43}, {">=", 27, 42},
        {"><", 34, 49}, {"> <", 34, 49}, {"<", 26, 41},  {">", 25, 40},  {"#", 29, 44},  {"!", 31, 46},
        {"%", 36, 54},  {"Z", 35, 50},  {"*", 24, 39},  {"X", 0, 34},   {"u", 0, 33},
    };
    for (const Case& c : cases) {
        std::string prototype = std::string("Op : 1 : ") + c.list;
        Syntax s = CompileSyntax(prototype.c_str());
        ASSERT_EQ(s.bytes.size(), kSyntaxHeaderSize + kSyntaxEntrySize) << c.list;
        EXPECT_EQ(s.bytes[kSyntaxHeaderSize], c.syntax) << c.list;
        std::vector<uint8_t> g = CompileGrammar(prototype.c_str());
        ASSERT_EQ(g.size(), kGrammarHeaderSize + kGrammarEntrySize) << c.list;
        int16_t type;
        std::memcpy(&type, g.data() + kGrammarHeaderSize, 2);
        EXPECT_EQ(type, c.grammar) << c.list;
    }
}

TEST(PrototypeCompilers, SizedTextResultsKeepTheirSizeInEightBits) {
    struct Case {
        const char* prototype;
        int16_t type;
        int16_t size;
    };
    const Case cases[] = {
        {"a80 <== Name : 1 : L", 13, 80},
        {"a 2 5 5 <== Name : 1", 13, 255},
        {"a300 <== Name : 1", 13, 300 & 0xFF},
        {"a <== Name : 1", 14, 0},
        {"L <== Name : 1", 4, 0},
        {"l <== Name : 1", 4, 0},
        {"R <== Name : 1", 3, 0},
        {"Name : 1", 2, 0},
        {"a80 Name : 1", 2, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> g = CompileGrammar(c.prototype);
        ASSERT_GE(g.size(), kGrammarHeaderSize) << c.prototype;
        int16_t type, size;
        std::memcpy(&type, g.data() + 2, 2);
        std::memcpy(&size, g.data() + 4, 2);
        EXPECT_EQ(type, c.type) << c.prototype;
        EXPECT_EQ(size, c.size) << c.prototype;
    }
}

TEST(PrototypeCompilers, EmptyPrototypesHaveNoNameAndNoEntries) {
    const char* prototypes[] = {"", "   ", "// only a comment", "@Hidden : 3", "  @x  ", "// a : 1 : L"};
    for (const char* prototype : prototypes) {
        Syntax s = CompileSyntax(prototype);
        EXPECT_TRUE(s.name.IsEmpty()) << prototype;
        EXPECT_EQ(s.bytes, SyntaxBytes({})) << prototype;
        EXPECT_EQ(CompileGrammar(prototype), GrammarBytes(2, 0, {})) << prototype;
    }
    // A comment cuts the name and the list alike.
    Syntax s = CompileSyntax("Name : 4 : L ; a // ; B");
    EXPECT_EQ(NameOf(s), "Name");
    EXPECT_EQ(s.theme, 4u);
    EXPECT_EQ(CountSyntaxFormEntries(s.bytes.data(), s.bytes.size()), 2);
}

TEST(PrototypeCompilers, ThemeDigitsMayHoldBlanksAndAMissingThemeStartsTheList) {
    Syntax s = CompileSyntax("Name : 1 2 : L");
    EXPECT_EQ(s.theme, 12u);
    EXPECT_EQ(CountSyntaxFormEntries(s.bytes.data(), s.bytes.size()), 1);
    s = CompileSyntax("Name : L ; L");
    EXPECT_EQ(s.theme, 0u);
    EXPECT_EQ(CountSyntaxFormEntries(s.bytes.data(), s.bytes.size()), 2);
    // The syntax form stops at the third colon.
    s = CompileSyntax("Name : 2 : L : a ; a");
    EXPECT_EQ(CountSyntaxFormEntries(s.bytes.data(), s.bytes.size()), 1);
}

TEST(PrototypeCompilers, OnlyTheFirst255BytesCount) {
    std::string prototype = "Long : 1 : L";
    for (int i = 0; i < 200; ++i) prototype += " ; L";
    Syntax s = CompileSyntax(prototype.c_str());
    int32_t count = CountSyntaxFormEntries(s.bytes.data(), s.bytes.size());
    // "Long : 1 : " is 11 bytes, then "L" and 61 more " ; L" fit in 255, the last cut to " ; ".
    EXPECT_EQ(count, 61);
    SyntaxFormEntry last;
    ASSERT_TRUE(GetSyntaxFormEntry(s.bytes.data(), s.bytes.size(), count, last));
    // The cut " ; " still links to the entry it announced.
    EXPECT_EQ(last.next, count + 1);
}

TEST(PrototypeCompilers, MalformedListsStopWithoutReadingOrWritingOutside) {
    struct Case {
        const char* prototype;
        int32_t entries;
    };
    const Case cases[] = {
        {"N : 1 : ((((((((((L))))))))))", 1},     // ten levels: inside the limit
        {"N : 1 : (((((((((((L)))))))))))", 0},   // eleven: the scan stops
        {"N : 1 : L ) ; a", 1},                   // unmatched ")" stops
        {"N : 1 : } a", 0},
        {"N : 1 : { }", 0},
        {"N : 1 : ( ; L", 1},
        {"N : 1 : L a ; B", 1},                   // token directly after a token
        {"N : 1 : L ; | ; ' \" ;", 3},  // "|" and "'" where a token stands are tokens
        {"N : 1 : { L | { a } ; ( b ) ) }", 3},
    };
    for (const Case& c : cases) {
        Syntax s = CompileSyntax(c.prototype);
        EXPECT_EQ(CountSyntaxFormEntries(s.bytes.data(), s.bytes.size()), c.entries) << c.prototype;
        std::vector<uint8_t> g = CompileGrammar(c.prototype);
        int16_t count;
        std::memcpy(&count, g.data(), 2);
        EXPECT_EQ(count, c.entries) << c.prototype;
        EXPECT_EQ(g.size(), kGrammarHeaderSize + c.entries * kGrammarEntrySize) << c.prototype;
    }
    // A token followed directly by another gets no links.
    SyntaxFormEntry entry;
    Syntax s = CompileSyntax("N : 1 : L a");
    ASSERT_TRUE(GetSyntaxFormEntry(s.bytes.data(), s.bytes.size(), 1, entry));
    EXPECT_EQ(entry.next, -1);
    EXPECT_EQ(entry.alternative, -1);
}

TEST(PrototypeCompilers, CommandNameExtraction) {
    struct Case {
        const char* prototype;
        const char* name;
    };
    const Case cases[] = {
        {"o <== _Zq New class : 72 : a", "_Zq New class"},
        {"o < = = Spaced : 1", "Spaced"},
        {"o <= Not result : 1", "o <= Not result"},
        {"Plain name   : 1", "Plain name"},
        {"x<==", ""},
        {"a <== // b", ""},
        {"Name // : 1", "Name"},
    };
    for (const Case& c : cases) {
        uint8_t buffer[256];
        size_t length = std::strlen(c.prototype);
        buffer[0] = static_cast<uint8_t>(length);
        std::memcpy(buffer + 1, c.prototype, length);
        int32_t position = 0, size = 0;
        ASSERT_TRUE(VListSyntaxAnalyser::ExtractCommandName(buffer, position, size)) << c.prototype;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + position, size), c.name) << c.prototype;
    }
    uint8_t empty[1] = {0};
    int32_t position = 0, size = 0;
    EXPECT_FALSE(VListSyntaxAnalyser::ExtractCommandName(empty, position, size));
}
