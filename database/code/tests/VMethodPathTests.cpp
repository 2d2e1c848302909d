// Method paths: parsing and building every kind, escaping and unescaping of parts, and the
// database method names.
#include <gtest/gtest.h>

#include "StringTestSupport.h"
#include "VMethodPath.h"

using nuxo::VString;
using nuxo::test::ToUTF8;

namespace {

struct PathCase {
    const char* text;
    int32_t kind;
    const char* name;
    const char* table;
    const char* object;
    const char* built;
};

TEST(MethodPath, ParsesAndBuildsEveryKind) {
    const PathCase cases[] = {
        {"Compute", 1, "Compute", "", "", "Compute"},
        {"My%2FMethod", 1, "My/Method", "", "", "My%2FMethod"},
        {"a//b", 1, "a", "", "", "a"},
        {"[databaseMethod]/onStartup", 2, "onStartup", "", "", "[databaseMethod]/onStartup"},
        {"[trigger]/Invoices", 8, "", "Invoices", "", "[trigger]/Invoices"},
        {"[trigger]/Invoices/extra", 0, "", "", "", "[trigger]/Invoices/extra"},
        {"[projectForm]/Input/{formMethod}", 4, "Input", "", "", "[projectForm]/Input/{formMethod}"},
        {"[projectForm]/Input/bOK", 4, "Input", "", "bOK", "[projectForm]/Input/bOK"},
        {"[tableForm]/Invoices/Input/bOK", 16, "Input", "Invoices", "bOK", "[tableForm]/Invoices/Input/bOK"},
        {"[tableForm]//Invoices/Input/bOK/", 16, "Input", "Invoices", "bOK", "[tableForm]/Invoices/Input/bOK"},
        {"[class]/Person", 32, "Person", "", "", "[class]/Person"},
        {"[class]/Person/getName", 64, "Person", "", "getName", "[class]/Person/getName"},
        {"[class]/A%2FB", 32, "A%2FB", "", "", "[class]/A%252FB"},
        {"", 0, "", "", "", ""},
        // Prefixes compare without diacritical distinction; a known prefix with a wrong count is none.
        {"[TRIGGER]/T%3Ax", 8, "", "T:x", "", "[trigger]/T%3Ax"},
        {"[projectForm]/Input", 0, "", "", "", "[projectForm]/Input"},
        {"[class]/A/b/c", 0, "", "", "", "[class]/A/b/c"},
        {"[databaseMethod]/on%2FX", 2, "on%2FX", "", "", "[databaseMethod]/on%2FX"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.text);
        VMethodPath path{VString(c.text)};
        EXPECT_EQ(path.GetKind(), c.kind);
        EXPECT_EQ(ToUTF8(path.GetName()), c.name);
        EXPECT_EQ(ToUTF8(path.GetTableName()), c.table);
        EXPECT_EQ(ToUTF8(path.GetObjectName()), c.object);
        VString built;
        path.GetPath(built);
        EXPECT_EQ(ToUTF8(built), c.built);
        // A copy builds the same text.
        VMethodPath copy(path);
        VString again;
        copy.GetPath(again);
        EXPECT_EQ(ToUTF8(again), c.built);
    }
}

TEST(MethodPath, InitialisersClearThePathTextAndEscapeOnBuild) {
    VMethodPath path{VString("[trigger]/Old")};
    path.InitFromTableFormObjectMethod(VString("In/voices"), VString("Input"), VString("b:OK"));
    VString built;
    path.GetPath(built);
    EXPECT_EQ(ToUTF8(built), "[tableForm]/In%2Fvoices/Input/b%3AOK");
    EXPECT_TRUE(path.GetPathText().IsEmpty());
    VMethodPath parsed(built);
    EXPECT_EQ(ToUTF8(parsed.GetTableName()), "In/voices");
    EXPECT_EQ(ToUTF8(parsed.GetObjectName()), "b:OK");

    path.InitFromDatabaseMethod(VString("on/Exit"));
    path.GetPath(built);
    EXPECT_EQ(ToUTF8(built), "[databaseMethod]/on/Exit");  // database method names are never escaped
    path.InitFromProjectFormMethod(VString("F"));
    path.GetPath(built);
    EXPECT_EQ(ToUTF8(built), "[projectForm]/F/{formMethod}");
    path.InitFromClassMethod(VString("P"), VString("a*b"));
    path.GetPath(built);
    EXPECT_EQ(ToUTF8(built), "[class]/P/a%2Ab");
    path.Clear();
    path.GetPath(built);
    EXPECT_TRUE(built.IsEmpty());
}

TEST(MethodPath, EscapingAndUnescaping) {
    const std::pair<const char*, const char*> encodes[] = {
        {"a\\b/c:d*e?f\"g<h>i|j%k", "a%5Cb%2Fc%3Ad%2Ae%3Ff%22g%3Ch%3Ei%7Cj%25k"},
        {"", ""},
        {"plain name", "plain name"},
    };
    for (const auto& [in, out] : encodes) {
        VString text(in);
        VMethodPath::EncodePartOfMethodPath(text);
        EXPECT_EQ(ToUTF8(text), out);
        VMethodPath::DecodePartOfMethodPath(text);
        EXPECT_EQ(ToUTF8(text), in);
    }
    const std::pair<const char*, const char*> decodes[] = {
        {"ab%4", "ab4"},    // a short "%" is dropped
        {"ab%", "ab"},
        {"%41%62", "Ab"},   // any two hexadecimal digits, not only the escaped set
        {"%zz1", "%zz1"},   // two other characters stay as written
        {"100%", "100"},
    };
    for (const auto& [in, out] : decodes) {
        VString text(in);
        VMethodPath::DecodePartOfMethodPath(text);
        EXPECT_EQ(ToUTF8(text), out) << in;
    }
}

TEST(MethodPath, DatabaseMethodNames) {
    VString name("unchanged");
    EXPECT_FALSE(VMethodPath::GetDatabaseMethodPathName(0, name));
    EXPECT_FALSE(VMethodPath::GetDatabaseMethodPathName(19, name));
    EXPECT_EQ(ToUTF8(name), "unchanged");
    EXPECT_TRUE(VMethodPath::GetDatabaseMethodPathName(14, name));
    EXPECT_EQ(ToUTF8(name), "onSystemEvent");
    EXPECT_TRUE(VMethodPath::GetDatabaseMethodPathName(18, name));
    EXPECT_EQ(ToUTF8(name), "onMobileAppAction");

    int16_t index = 99;
    EXPECT_FALSE(VMethodPath::GetDatabaseMethodIndexFromPathName(VString("none"), index));
    EXPECT_EQ(index, 0);
    index = 99;
    EXPECT_FALSE(VMethodPath::GetDatabaseMethodIndexFromPathName(VString(""), index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(VMethodPath::GetDatabaseMethodIndexFromPathName(VString("onNothing"), index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(VMethodPath::GetDatabaseMethodIndexFromPathName(VString("onExit"), index));
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(VMethodPath::GetDatabaseMethodIndexFromPathName(VString("ONSTARTUP"), index));
    EXPECT_EQ(index, 1);
}

}  // namespace
