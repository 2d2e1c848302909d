// Command lines parsed against a program's declarations: values of every kind, positional
// arguments, the exact error lines on the standard error, and the usage text and exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "nuxo/VCommandLineParser.h"
#include "nuxo/VJSONValue.h"

using namespace nuxo;

namespace {

std::string Utf8(const VString& s) {
    std::string out;
    for (int32_t i = 0; i < s.GetLength(); ++i) out.push_back(char(s.GetCPointer()[i]));
    return out;
}

std::vector<VString> Args(std::initializer_list<const char*> items) {
    std::vector<VString> args{VString("/usr/bin/prog")};
    for (const char* item : items) args.emplace_back(item);
    return args;
}

// The variables of a program like ours, with their defaults.
struct Program {
    bool verbose = false;
    int32_t pid = -1;
    VString name{"none"};
    std::vector<VString> tags;
    std::vector<VString> files;

    void Declare(VCommandLineParser& p, bool positional = true) {
        p.AddOption(u'v', "verbose", "Talk more", verbose);
        p.AddOption(u'p', "pid", "Process to watch", pid);
        p.AddOption(u' ', "name", "A name", name);
        p.AddOption(u't', "", "A tag", tags);
        if (positional) p.SetPositionalArguments(files);
    }
};

struct Outcome {
    int32_t result;
    std::string out, err;
};

template <class Declare>
Outcome ParseWith(const std::vector<VString>& args, Declare declare) {
    VCommandLineParser parser(args);
    declare(parser);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int32_t result = parser.Parse();
    fflush(stdout);
    fflush(stderr);
    Outcome o{result, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return o;
}

}  // namespace

TEST(VCommandLineParser, ParsesOptionsValuesAndPositionalArguments) {
    struct Case {
        std::vector<const char*> args;
        bool verbose;
        int32_t pid;
        const char* name;
        std::vector<const char*> tags, files;
    };
    const Case cases[] = {
        {{}, false, -1, "none", {}, {}},
        {{"-v", "--pid", "12", "a", "b"}, true, 12, "none", {}, {"a", "b"}},
        {{"--pid=7", "--name=x=y"}, false, 7, "x=y", {}, {}},
        {{"--name="}, false, -1, "", {}, {}},
        {{"--pid", "-v", "12"}, true, 12, "none", {}, {}},     // options passed over on the way to a value
        {{"-vp", "3", "f"}, true, 3, "none", {}, {"f"}},        // a cluster takes values from the next arguments
        {{"-pt", "5", "x", "-t", "y"}, false, 5, "none", {"x", "y"}, {}},
        {{"--", "-x", "--pid"}, false, -1, "none", {}, {"-x", "--pid"}},
        {{"--name", "--", "-dash", "rest"}, false, -1, "-dash", {}, {"rest"}},
        {{"", "a"}, false, -1, "none", {}, {"", "a"}},
        {{"--pid=1", "--pid=2"}, false, 2, "none", {}, {}},       // the last occurrence wins
        {{"--verbose", "--pid", "+7"}, true, 7, "none", {}, {}},
        {{"--verbose=true"}, true, -1, "none", {}, {}},  // a flag's explicit value
        {{"-v", "--verbose=0"}, false, -1, "none", {}, {}},
        {{"-ApplePersistenceIgnoreState", "YES", "z"}, false, -1, "none", {}, {"z"}},
    };
    for (const Case& c : cases) {
        std::vector<VString> args{VString("/usr/bin/prog")};
        for (const char* a : c.args) args.emplace_back(a);
        Program prog;
        Outcome o = ParseWith(args, [&](VCommandLineParser& p) { prog.Declare(p); });
        std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(o.result, 0) << label << o.err;
        EXPECT_EQ(o.err, "") << label;
        EXPECT_EQ(prog.verbose, c.verbose) << label;
        EXPECT_EQ(prog.pid, c.pid) << label;
        EXPECT_EQ(Utf8(prog.name), c.name) << label;
        ASSERT_EQ(prog.tags.size(), c.tags.size()) << label;
        for (size_t i = 0; i < c.tags.size(); ++i) EXPECT_EQ(Utf8(prog.tags[i]), c.tags[i]) << label;
        ASSERT_EQ(prog.files.size(), c.files.size()) << label;
        for (size_t i = 0; i < c.files.size(); ++i) EXPECT_EQ(Utf8(prog.files[i]), c.files[i]) << label;
    }
}

TEST(VCommandLineParser, PrintsExactErrorLines) {
    struct Case {
        std::vector<const char*> args;
        bool positional;
        const char* err;
    };
    const Case cases[] = {
        {{"file"}, false, "error: unknown option `file`\n"},
        {{""}, false, "error: unknown option ``\n"},
        {{"--nope"}, true, "error: unknown option `nope`\n"},
        {{"--nope=1"}, true, "error: unknown option `nope`\n"},
        {{"--help=1"}, true, "error: invalid value for option  `help`\n"},
        // A flag takes an explicit value only as 1, true, 0 or false.
        {{"--verbose=yes"}, true, "invalid value for argument '-v, --verbose' got \"yes\" expected 0, 1, true or false\n"},
        {{"--pid"}, true, "error: missing value for option -p, --pid\n"},
        {{"--name", "-v"}, true, "error: missing value for option --name\n"},
        {{"-t"}, true, "error: missing value for option -t\n"},
        {{"-"}, true, "error: missing short option `-`\n"},
        {{"-vx"}, true, "error: unknown option `x`\n"},
        // '=' is no value form for short options: it is read as the next short name.
        {{"-p=x", "4"}, true, "error: unknown option `=`\n"},
        {{"--pid="}, true, "invalid value for argument '-p, --pid' got empty value expected a signed integral\n"},
        {{"--pid", "1e3"}, true, "invalid value for argument '-p, --pid' got \"1e3\" expected a signed integral\n"},
        {{"--pid=4294967297"}, true,
         "invalid value for argument '-p, --pid' got \"4294967297\" expected a signed integral\n"},
    };
    for (const Case& c : cases) {
        std::vector<VString> args{VString("/usr/bin/prog")};
        for (const char* a : c.args) args.emplace_back(a);
        Program prog;
        Outcome o = ParseWith(args, [&](VCommandLineParser& p) { prog.Declare(p, c.positional); });
        EXPECT_EQ(o.result, 1) << c.args[0];
        EXPECT_EQ(o.err, c.err) << c.args[0];
        EXPECT_EQ(o.out, "") << c.args[0];
    }
    Program prog;
    Outcome o = ParseWith(Args({"--pid=4294967297"}), [&](VCommandLineParser& p) { prog.Declare(p); });
    EXPECT_EQ(prog.pid, -1);  // a refused value leaves the default
}

TEST(VCommandLineParser, CutsLongRefusedValuesAndNamesThePositionalOption) {
    std::string value(81, '7');
    value[0] = 'x';
    Outcome o = ParseWith(Args({"--pid", value.c_str()}), [&](VCommandLineParser& p) {
        static int32_t pid;
        p.AddOption(u' ', "pid", "", pid);
    });
    EXPECT_EQ(o.err, "invalid value for argument '--pid' got \"" + value.substr(0, 80) + "...\" expected a signed integral\n");

}

TEST(VCommandLineParser, ReadsIntegersAndBooleansStrictly) {
    struct IntCase {
        const char* text;
        bool taken;
        int64_t value;
    };
    const IntCase ints[] = {
        {" 12 ", true, 12}, {"+7", true, 7},     {"010", true, 8},    {"-2147483648", true, INT32_MIN},
        {"08", false, 0},   {"1e3", false, 0},   {"0x10", false, 0},  {"", false, 0},
        {"2147483648", false, 0}, {"1234567890123456789012345678901", false, 0}, {"--1", false, 0},
    };
    std::vector<VString> none{VString("p")};
    VCommandLineParser parser(none);
    for (const IntCase& c : ints) {
        int32_t v = 99;
        bool taken = Extension::CommandLineParser::Argument<int32_t>::Append(parser, v, VString(c.text));
        EXPECT_EQ(taken, c.taken) << c.text;
        EXPECT_EQ(v, c.taken ? c.value : 99) << c.text;
    }
    uint32_t u = 0;
    EXPECT_TRUE(Extension::CommandLineParser::Argument<uint32_t>::Append(parser, u, VString("-1")));
    EXPECT_EQ(u, UINT32_MAX);
    EXPECT_FALSE(Extension::CommandLineParser::Argument<uint32_t>::Append(parser, u, VString("4294967296")));
    int64_t l = 0;
    EXPECT_TRUE(Extension::CommandLineParser::Argument<int64_t>::Append(parser, l, VString("4294967297")));
    EXPECT_EQ(l, 4294967297LL);

    struct BoolCase {
        const char* text;
        bool taken, value;
    };
    const BoolCase bools[] = {{"1", true, true},   {"TRUE", true, true}, {"False", true, false},
                              {"0", true, false},  {"yes", false, true}, {"2", false, true}};
    for (const BoolCase& c : bools) {
        bool v = true;
        EXPECT_EQ(Extension::CommandLineParser::Argument<bool>::Append(parser, v, VString(c.text)), c.taken) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(VCommandLineParser, ReadsJSONValuesByTheirType) {
    std::vector<VString> none{VString("p")};
    VCommandLineParser parser(none);
    using A = Extension::CommandLineParser::Argument<VJSONValue>;
    VJSONValue b(kJSONFalse);
    EXPECT_TRUE(A::Append(parser, b, VString("on")));
    EXPECT_EQ(b.GetType(), kJSONTrue);
    EXPECT_FALSE(A::Append(parser, b, VString("maybe")));
    VJSONValue o(kJSONUndefined);
    EXPECT_TRUE(A::Append(parser, o, VString("{\"a\": 1}")));
    EXPECT_EQ(o.GetType(), kJSONObject);
    EXPECT_FALSE(A::Append(parser, o, VString("{\"a\": ")));
    VJSONValue n(kJSONNull);
    EXPECT_FALSE(A::Append(parser, n, VString("1")));
}

TEST(VCommandLineParser, DeclaresNothingWithoutArgumentsButKeepsParagraphs) {
    std::vector<VString> args{VString("/usr/bin/prog")};
    VCommandLineParser parser(args);
    int32_t pid = 5;
    parser.AddOption(u'p', "pid", "", pid);
    parser.AddParagraph(VString("Some help"));
    EXPECT_EQ(parser.Parse(), 0);
    EXPECT_EQ(pid, 5);
    EXPECT_EQ(parser.GetInfos().fEntries.size(), 1u);
    EXPECT_TRUE(parser.GetInfos().fLongNames.empty());
}

TEST(VCommandLineParser, HelpEndsTheParseAfterEarlierArguments) {
    for (const char* arg : {"-vh", "--help", "-?"}) {
        Program prog;
        Outcome o = ParseWith(Args({arg, "--pid", "3"}), [&](VCommandLineParser& p) { prog.Declare(p); });
        EXPECT_EQ(o.result, 2) << arg;
        EXPECT_EQ(o.out.rfind("Usage: /usr/bin/prog [OPTION]... [FILE]...\n", 0), 0u) << arg;
        EXPECT_EQ(prog.pid, -1) << arg;  // arguments after the help are not read
        EXPECT_EQ(prog.verbose, std::string(arg) == "-vh") << arg;
    }
    // A program's own "help" option takes --help.
    bool help = false;
    Outcome o = ParseWith(Args({"--help"}), [&](VCommandLineParser& p) { p.AddOption(u'h', "help", "", help); });
    EXPECT_EQ(o.result, 0);
    EXPECT_TRUE(help);
}

TEST(VCommandLineParser, LaterDeclarationOfALongNameTakesItsValues) {
    VString first, second;
    Outcome o = ParseWith(Args({"--name", "x"}), [&](VCommandLineParser& p) {
        p.AddOption(u' ', "name", "first", first);
        p.AddOption(u' ', "name", "second", second);
    });
    EXPECT_EQ(o.result, 0);
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(Utf8(second), "x");
}

TEST(VCommandLineParser, ValidatesOptionNames) {
    for (const char* ok : {"", "ab", "a-b", "x9", "run-fast"})
        EXPECT_TRUE(VCommandLineParser::ValidateLongOptionName(VString(ok))) << ok;
    for (const char* bad : {"a", "-ab", "ab-", "Ab", "a_b", "a b"})
        EXPECT_FALSE(VCommandLineParser::ValidateLongOptionName(VString(bad))) << bad;
    for (UniChar ok : {u' ', u'\0', u'a', u'Z', u'7'}) EXPECT_TRUE(VCommandLineParser::ValidateShortOptionName(ok));
    for (UniChar bad : {u'-', u'?', u'=', u'é'}) EXPECT_FALSE(VCommandLineParser::ValidateShortOptionName(bad));
}

TEST(VCommandLineParser, WritesTheUsageText) {
    std::vector<VString> args = Args({"-h"});
    VCommandLineParser parser(args);
    bool b = false;
    int32_t i = 0;
    VString s;
    std::vector<VString> files;
    parser.AddOption(u'v', "verbose", "Talk more", b);
    parser.AddOption(u'p', "", "A pid", i);
    parser.AddOption(u' ', "twenty-one-characters", "Long", b);     // 21 + 9 > 29: next line
    parser.AddOption(u' ', "exactly-twenty-chars", "Fits", b);      // 20 + 9 = 29: same line
    parser.AddOption(u' ', "secret", "Hidden", s);
    parser.HideOption(VString("secret"));
    parser.AddParagraph(VString("Paragraph\twith a tab"));
    parser.AddOption(u' ', "out", "A description that is long enough to be wrapped at forty-nine characters.", s);
    parser.SetPositionalArguments(files);
    VString text;
    parser.GetInfos().BuildHelpUsage(VString("prog"), false, text);
    const std::string spaces29(29, ' ');
    std::string expected =
        "Usage: prog [OPTION]... [FILE]...\n"
        "\n"
        "  -v, --verbose              Talk more\n"
        "  -p VALUE              A pid\n"
        "      --twenty-one-characters\n" + spaces29 + "Long\n"
        "      --exactly-twenty-chars Fits\n"
        "Paragraphwith a tab\n"
        "      --out=VALUE            A description that is long enough to be wrapped\n" + spaces29 +
        "at forty-nine characters.\n"
        "  -h, --help                 Display the help and exit\n";
    EXPECT_EQ(Utf8(text), expected);

    // Colours only on a terminal: the parse wrote to a captured (non-terminal) stream.
    Outcome o = ParseWith(args, [&](VCommandLineParser& p) { p.AddOption(u'x', "", "x", b); });
    EXPECT_EQ(o.out.find('\x1b'), std::string::npos);
    EXPECT_NE(o.out.find("  -h, --help"), std::string::npos);
}

TEST(VCommandLineParser, BuiltInHelpLineYieldsTheShortNameToTheProgram) {
    std::vector<VString> args = Args({"x"});
    VCommandLineParser parser(args);
    bool b = false;
    parser.AddOption(u'h', "", "Host", b);
    VString text;
    parser.GetInfos().BuildHelpUsage(VString("prog"), true, text);
    std::string t = Utf8(text);
    EXPECT_NE(t.find("\x1b[0;32m      --help                 \x1b[0mDisplay the help and exit\n"), std::string::npos) << t;
}

TEST(VCommandLineParser, ExportsJSONAndManPage) {
    std::vector<VString> args = Args({"a\"b"});
    VCommandLineParser parser(args);
    int32_t pid = 0;
    bool v = false;
    VString secret;
    parser.AddParagraph(VString("Before"));
    parser.AddOption(u'p', "pid", "The \"pid\"", pid);
    parser.AddOption(u'v', "", "Verbose\tmode", v);
    parser.AddOption(u' ', "secret", "S", secret);
    parser.HideOption(VString("secret"));
    parser.AddParagraph(VString("After\nall"));
    VString json;
    parser.ExportAsJSON(json);
    EXPECT_EQ(Utf8(json),
              "{\n"
              "\t\"arguments\": {\n"
              "\t\t\"count\": 2,\n"
              "\t\t\"values\": [\n"
              "\t\t\t\"/usr/bin/prog\",\n"
              "\t\t\t\"a\\\"b\"\n"
              "\t\t]\n"
              "\t},\n"
              "\t\"options\": {\n"
              "\t\t\"count\": 5,\n"
              "\t\t\"values\": [\n"
              "\t\t\t{\n\t\t\t\t\"paragraph\": \"Before\"\n\t\t\t},\n"
              "\t\t\t{\n\t\t\t\t\"shortName\": \"p\",\n\t\t\t\t\"longName\": \"pid\",\n"
              "\t\t\t\t\"requiresValue\": true,\n\t\t\t\t\"description\": \"The \\\"pid\\\"\"\n\t\t\t},\n"
              "\t\t\t{\n\t\t\t\t\"shortName\": \"v\",\n\t\t\t\t\"description\": \"Verbose\\tmode\"\n\t\t\t},\n"
              "\t\t\t{\n\t\t\t\t\"longName\": \"secret\",\n\t\t\t\t\"requiresValue\": true,\n"
              "\t\t\t\t\"description\": \"S\"\n\t\t\t},\n"
              "\t\t\t{\n\t\t\t\t\"paragraph\": \"After\\nall\"\n\t\t\t}\n"
              "\t\t]\n"
              "\t}\n"
              "}\n");
    VString man("X\n");
    parser.ExportAsManPage(man);
    EXPECT_EQ(Utf8(man),
              "X\n.SH OPTIONS\n"
              ".TP\n.BR \\-p \", \" \\-\\-pid=\\fIVALUE\\fR\nThe \"pid\"\n"
              ".TP\n.BR \\-v\nVerbosemode\n"
              ".SS \"Afterall\"\n");

    std::vector<VString> bare{VString("p"), VString("q")};
    VCommandLineParser empty(bare);
    empty.ExportAsJSON(json);
    EXPECT_NE(Utf8(json).find("\"count\": 0,\n\t\t\"values\": [\n\t\t]\n"), std::string::npos);
}

TEST(VCommandLineParser, ReadsAHyphenValueFromStandardInputOnce) {
    FILE* saved = stdin;
    FILE* input = tmpfile();
    fputs("from stdin", input);
    rewind(input);
    stdin = input;
    std::vector<VString> list;
    Outcome o = ParseWith(Args({"--tag=-", "--", "-"}), [&](VCommandLineParser& p) {
        p.AllowValuesFromStandardInput(true);
        p.AddOption(u' ', "tag", "", list);
        p.SetPositionalArguments(list);
    });
    stdin = saved;
    fclose(input);
    EXPECT_EQ(o.result, 0) << o.err;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(Utf8(list[0]), "from stdin");
    EXPECT_EQ(Utf8(list[1]), "from stdin");

    FILE* closed = fopen("/dev/null", "w");  // not readable: the read fails
    saved = stdin;
    stdin = closed;
    list.clear();
    o = ParseWith(Args({"--tag=-"}), [&](VCommandLineParser& p) {
        p.AllowValuesFromStandardInput(true);
        p.AddOption(u' ', "tag", "", list);
    });
    stdin = saved;
    fclose(closed);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.err, "error: failed to read from stdin for option `tag=-`\n");
}

TEST(VCommandLineParser, ResolvesPathsWhetherOrNotTheyExist) {
    std::vector<VFilePath> paths;
    VFilePath single;
    ParseWith(Args({"/tmp/../tmp", "/no/such/place", "--out", "/"}), [&](VCommandLineParser& p) {
        p.AddOption(u' ', "out", "", single);
        p.SetPositionalArguments(paths);
    });
    ASSERT_EQ(paths.size(), 2u);
    VString text;
    paths[0].GetPosixPath(text);
    EXPECT_EQ(Utf8(text), "/tmp/");
    EXPECT_TRUE(paths[0].IsFolder());
    paths[1].GetPosixPath(text);
    EXPECT_EQ(Utf8(text), "/no/such/place");
    EXPECT_TRUE(paths[1].IsFile());
    EXPECT_TRUE(single.IsFolder());
    EXPECT_TRUE(Extension::CommandLineParser::Argument<VFilePath>::Append(single, VString()));
    EXPECT_TRUE(single.GetPath().IsEmpty());
}
