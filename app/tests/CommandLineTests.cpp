// The main program's command line: the options object, the positional paths, the version and the
// parser's failures, and the help's texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>

#include "FileTestSupport.h"
#include "VDatabaseStartupParameters.h"
#include "VZqApplication.h"
#include "nuxo/VFile.h"
#include "nuxo/Kernel.h"
#include "nuxo/VCommandLineParser.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"

using nuxo::test::U8;

namespace {

std::string Unquoted(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '"') out.push_back(c);
    return out;
}

// The options object as JSON text after parsing the arguments (the program name first), and the
// parse's result.
struct Parsed {
    int32_t result;
    std::string json;
    bool headless;
};

Parsed Parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "Zq");
    std::vector<nuxo::VString> texts;
    for (const char* a : arguments) texts.emplace_back(a);
    VZqApplication::SetHeadLess(false);
    VZqApplication application;
    nuxo::VCommandLineParser parser(texts);
    Parsed parsed{application.DoParseCommandLine(parser), std::string(), VZqApplication::IsHeadLess()};
    if (nuxo::VJSONObject* options = application.GetCommandLineOptions()) {
        nuxo::VString text;
        nuxo::VJSONValue(options).Stringify(text);
        // Compared without the quotes, whichever way the writer quotes names and texts.
        for (char c : U8(text))
            if (c != '"') parsed.json.push_back(c);
    }
    VZqApplication::SetHeadLess(false);
    return parsed;
}

// Whether the (unquoted) options text holds key:value as a whole entry.
bool HasEntry(const std::string& json, const std::string& key, const std::string& value) {
    const std::string entry = key + ":" + value;
    for (size_t at = json.find(entry); at != std::string::npos; at = json.find(entry, at + 1)) {
        const bool starts = at > 0 && (json[at - 1] == '{' || json[at - 1] == ',');
        const size_t end = at + entry.size();
        if (starts && end < json.size() && (json[end] == ',' || json[end] == '}')) return true;
    }
    return false;
}

const std::string kFlagsOnly =
    R"({"create-data":false,"dataless":false,"headless":false,"webadmin-store-settings":false})";

}  // namespace

TEST(CommandLine, OptionsInTheirOrder) {
    struct Case {
        std::vector<const char*> arguments;
        std::string json;
    };
    const Case kCases[] = {
        {{"--headless"}, R"({"create-data":false,"dataless":false,"headless":true,"webadmin-store-settings":false})"},
        {{"--user-param", "x", "--opening-mode", "compiled", "--cache-folder-name", "c", "--custom-dialog", "d",
          "--custom-dialog-param", "e", "--create-data", "--dataless", "--webadmin-store-settings",
          "--webadmin-access-key", "secret", "--webadmin-auto-start", "false"},
         R"({"custom-dialog":"d","custom-dialog-param":"e","create-data":true,"user-param":"x",)"
         R"("opening-mode":"compiled","dataless":true,"cache-folder-name":"c","headless":false,)"
         R"("webadmin-auto-start":false,"webadmin-store-settings":true})"},
        // Only "true" and "false" are stored for the auto start.
        {{"--webadmin-auto-start", "yes"}, kFlagsOnly},
        {{"--webadmin-auto-start", "true"},
         R"({"create-data":false,"dataless":false,"headless":false,"webadmin-auto-start":true,)"
         R"("webadmin-store-settings":false})"},
        // Empty texts are not stored.
        {{"--user-param", ""}, kFlagsOnly},
    };
    for (const Case& c : kCases) {
        Parsed parsed = Parse(c.arguments);
        EXPECT_EQ(parsed.result, 0) << c.json;
        EXPECT_EQ(parsed.json, Unquoted(c.json));
    }
    EXPECT_TRUE(Parse({"--headless"}).headless);
    EXPECT_FALSE(Parse({"--dataless"}).headless);
}

// The web administration's access key is kept as its SHA-256 digest alone.
TEST(CommandLine, TheAccessKeyIsKeptAsItsDigest) {
    {
        const std::vector<nuxo::VString> texts = {nuxo::VString("Zq"), nuxo::VString("--webadmin-access-key"),
                                                  nuxo::VString("secret")};
        VZqApplication application;
        nuxo::VCommandLineParser parser(texts);
        ASSERT_EQ(application.DoParseCommandLine(parser), 0);
        EXPECT_EQ(U8(application.GetWebAdminAccessKeyDigest()),
                  "2bb80d537b1da3e38bd30361aa855686bde0eacd7162fef6a25fe97bf527a25b");
        nuxo::VString text;
        nuxo::VJSONValue(application.GetCommandLineOptions()).Stringify(text);
        EXPECT_EQ(U8(text).find("secret"), std::string::npos) << U8(text);
    }
    const std::vector<nuxo::VString> bare = {nuxo::VString("Zq")};
    VZqApplication none;
    nuxo::VCommandLineParser plain(bare);
    ASSERT_EQ(none.DoParseCommandLine(plain), 0);
    EXPECT_TRUE(none.GetWebAdminAccessKeyDigest().IsEmpty());
}

TEST(CommandLine, PositionalPaths) {
    struct Case {
        std::vector<const char*> arguments;
        const char* structure;
        const char* data;
    };
    const Case kCases[] = {
        {{"/nowhere/a.4DB"}, "/nowhere/a.4DB", nullptr},
        {{"/nowhere/a.4DB", "/nowhere/b.data"}, "/nowhere/a.4DB", "/nowhere/b.data"},
        {{"--data", "/nowhere/d.data", "/nowhere/a", "/nowhere/b", "/nowhere/c"}, "/nowhere/a", "/nowhere/d.data"},
        {{"--structure", "/nowhere/s", "/nowhere/p"}, "/nowhere/p", nullptr},
        {{"-s", "/nowhere/s"}, "/nowhere/s", nullptr},
    };
    for (const Case& c : kCases) {
        Parsed parsed = Parse(c.arguments);
        ASSERT_EQ(parsed.result, 0);
        EXPECT_TRUE(HasEntry(parsed.json, "structure", c.structure)) << parsed.json;
        if (c.data != nullptr)
            EXPECT_TRUE(HasEntry(parsed.json, "data", c.data)) << parsed.json;
        else
            EXPECT_TRUE(parsed.json.find("{data:") == std::string::npos &&
                        parsed.json.find(",data:") == std::string::npos)
                << parsed.json;
    }
    Parsed project = Parse({"-p", "/nowhere/x.zqproject"});
    EXPECT_TRUE(HasEntry(project.json, "project", "/nowhere/x.zqproject")) << project.json;
}

TEST(CommandLine, VersionAndFailures) {
    Parsed version = Parse({"--version"});
    EXPECT_EQ(version.result, 2);
    EXPECT_EQ(version.json, "");  // no options kept
    // The parse error wins over the version, and nothing is kept.
    for (std::vector<const char*> bad : std::vector<std::vector<const char*>>{
             {"--headless=yes"}, {"--headless=yes", "--version"}, {"--bogus"}, {"--user-param"}}) {
        Parsed parsed = Parse(bad);
        EXPECT_EQ(parsed.result, 1) << bad[0];
        EXPECT_EQ(parsed.json, "") << bad[0];
    }
    EXPECT_EQ(Parse({"--headless=true"}).result, 0);
    EXPECT_EQ(Parse({"--headless=0"}).result, 0);
}

// A start of the program itself (no structure in its bundle) opens what the command line names.
TEST(CommandLine, AStartOpensWhatTheCommandLineNames) {
    nuxo::test::ScratchFolder scratch;
    const std::string project = scratch.Posix("P/Project/P.ZqProject");
    std::filesystem::create_directories(scratch.Posix("P/Project"));
    nuxo::test::PutFile(project, "{}");
    struct Case {
        std::vector<std::string> arguments;
        bool found;
        bool create;
    } cases[] = {
        {{"--project", project, "--create-data", "--headless"}, true, true},
        {{"--project", project}, true, false},
        {{"--project", scratch.Posix("none.ZqProject")}, false, false},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        std::vector<nuxo::VString> texts = {nuxo::VString("Zq")};
        for (const std::string& argument : c.arguments) texts.emplace_back(argument.c_str());
        VZqApplication application;
        nuxo::VCommandLineParser parser(texts);
        ASSERT_EQ(application.DoParseCommandLine(parser), 0);
        EXPECT_EQ(application.ReadSystemStartupParameters(), c.found);
        // Held whatever was found, for the first process.
        VDatabaseStartupParameters* held = application.GetNextStartupParameters();
        ASSERT_NE(held, nullptr);
        nuxo::VString path;
        if (held->GetStructureFile() != nullptr) held->GetStructureFile()->GetPlatformPath(path, nuxo::FPS_POSIX);
        EXPECT_EQ(U8(path), c.found ? project : "");
        EXPECT_EQ(held->GetCreateDataFile(), c.create);
        VZqApplication::SetHeadLess(false);
    }
}
