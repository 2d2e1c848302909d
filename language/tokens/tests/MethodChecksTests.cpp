// The checks of tokenised lines and methods against the token format and a fake database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeLanguageDatabase.h"
#include "MethodChecks.h"
#include "TokenTestSupport.h"
#include "VZqTokens.h"
#include "nuxo/VRefPtr.h"

using token_test::FakeLanguageDatabase;

namespace {

std::vector<uint8_t> Int16Token(uint8_t type, int32_t value) { return {type, 0, uint8_t(value), uint8_t(value >> 8)}; }
std::vector<uint8_t> Op(uint8_t op) { return {operation, 0, op, 0}; }
std::vector<uint8_t> Long(int32_t value) { return {constante, 0, 9, 0, uint8_t(value), uint8_t(value >> 8), 0, 0}; }
const std::vector<uint8_t> kAssign{assigne, 0};

// A database whose method repository hands out given tokens and records what it releases.
class MethodDatabase : public FakeLanguageDatabase, public ILanguageResourceFile {
public:
    VZqTokens* RetainMethodTokens(int32_t method, int16_t* outError) const override {
        fAsked = method;
        *outError = fError;
        if (fTokens) fTokens->Retain();
        return fTokens.Get();
    }
    ILanguageResourceFile* GetResourceFile() const override { return const_cast<MethodDatabase*>(this); }
    int32_t WriteResource(uint32_t type, int32_t number, const void* data, size_t size) override {
        const auto* bytes = static_cast<const uint8_t*>(data);
        fWritten.push_back({type, number, std::vector<uint8_t>(bytes, bytes + size)});
        return fWriteError;
    }
    int32_t GetUniqueNumber(uint32_t) override { return 41; }
    void ReleaseResource(uint32_t type, int32_t number) override { fReleased.push_back({type, number}); }

    nuxo::VRefPtr<VZqTokens> fTokens;
    int16_t fError = 0;
    mutable int32_t fAsked = 0;
    std::vector<std::pair<uint32_t, int32_t>> fReleased;
    struct Written {
        uint32_t type;
        int32_t number;
        std::vector<uint8_t> bytes;
    };
    std::vector<Written> fWritten;
    int32_t fWriteError = 0;
};

TEST(MethodChecks, OneLine) {
    FakeLanguageDatabase database;
    ILanguageTable* employees = database.GetCritHandle(1);
    struct Case {
        const char* what;
        std::vector<uint8_t> tokens;
        ILanguageTable* current;
        int32_t code;
    };
    const std::vector<Case> cases{
        {"an assignment of a sum", Join({NamedToken(localvar, "a"), kAssign, Long(1), Op(op_plus), Long(2)}), nullptr, 0},
        {"a constant of kind 8", {constante, 0, 8, 0, 0, 0}, nullptr, 32704},
        {"operator 30", Join({Long(1), Op(30), Long(2)}), nullptr, 32703},
        {"operator 24", Join({Long(1), Op(24), Long(2)}), nullptr, 0},
        {"a command beyond the dictionary", Int16Token(fonction, 30000), nullptr, 32701},
        {"parameter -1", Int16Token(parametre, -1), nullptr, 0},
        {"parameter -2", Int16Token(parametre, -2), nullptr, 32706},
        {"a field that exists", Field(1, 2), nullptr, 0},
        {"a table past the last", Field(4, 1), nullptr, 32705},
        {"a negative table", Field(-1, 1), nullptr, 32705},
        {"a field past the table's", Field(1, 4), nullptr, 32705},
        {"a field of the current table", Field(0, 2), employees, 0},
        {"a field past the current table's", Field(0, 9), employees, 32705},
        {"no current table: not checked", Field(0, 9), nullptr, 0},
        {"a subtable path", Field(1, 3, {2}), nullptr, 0},
        {"a path through a field that is no subtable", Field(1, 2, {1}), nullptr, 32705},
        {"a path past the subtable's fields", Field(1, 3, {3}), nullptr, 32705},
        {"a path deeper than 5", Field(1, 2, {9, 9, 9, 9, 9, 9}), nullptr, 0},
    };
    for (const Case& c : cases) {
        StFormula formula(FormulaOf(c.tokens));
        VariableLines variables;
        EXPECT_EQ(checkoneline(&database, c.current, formula, variables, 1), c.code) << c.what;
    }
}

TEST(MethodChecks, CollectsNamesWithDotsAndBrackets) {
    VariableLines variables;
    const std::vector<std::vector<uint8_t>> lines{
        Join({NamedToken(localvar, "a.b"), kAssign, Long(1)}),
        Join({NamedToken(globglobvar, "x[1]"), kAssign, NamedToken(localvar, "a.b"), Op(op_plus), NamedToken(variab, "p]")}),
        Join({NamedToken(localvar, "plain"), kAssign, Long(1)}),
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        StFormula formula(FormulaOf(lines[i]));
        EXPECT_EQ(checkoneline(nullptr, nullptr, formula, variables, int32_t(i + 1)), 0);
    }
    const VariableLines expected{{u"$a.b", 1}, {u"<>x[1]", 2}, {u"p]", 2}};
    EXPECT_EQ(variables, expected);
}

TEST(MethodChecks, WholeMethods) {
    MethodDatabase database;
    database.fTokens = nuxo::VRefPtr<VZqTokens>::Adopt(VZqTokens::Create());
    const std::vector<std::vector<uint8_t>> lines{
        Join({NamedToken(localvar, "a"), kAssign, Long(1)}),
        Join({NamedToken(localvar, "b.c"), kAssign, Long(2)}),
        Join({Long(1), Op(30), Long(2)}),
        Join({NamedToken(localvar, "d.e"), kAssign, Long(3)}),
    };
    for (const auto& line : lines) ASSERT_TRUE(database.fTokens->AddLine(FormulaOf(line)));
    VariableLines variables;
    EXPECT_EQ(checkonemethod(&database, nullptr, 12, variables), 32703);
    EXPECT_EQ(database.fAsked, 12);
    // The lines after the first fault are checked too: the map covers the whole method.
    EXPECT_EQ(variables, (VariableLines{{u"$b.c", 2}, {u"$d.e", 4}}));
    ASSERT_EQ(database.fReleased.size(), 1u);
    EXPECT_EQ(database.fReleased[0], (std::pair<uint32_t, int32_t>{0x43435A71, 12}));

    database.fTokens = nuxo::VRefPtr<VZqTokens>();
    database.fError = -1;
    EXPECT_EQ(checkonemethod(&database, nullptr, 3, variables), 32707);
    database.fError = 32700;
    EXPECT_EQ(checkonemethod(&database, nullptr, 3, variables), 32700);
    database.fTokens = nuxo::VRefPtr<VZqTokens>::Adopt(VZqTokens::Create());
    database.fError = 0;
    EXPECT_EQ(checkonemethod(&database, nullptr, 3, variables), 0);
    EXPECT_EQ(checkonemethod(nullptr, nullptr, 3, variables), 32707);
}

TEST(MethodChecks, MethodsWrittenAsResources) {
    MethodDatabase database;
    nuxo::VRefPtr<VZqTokens> tokens = nuxo::VRefPtr<VZqTokens>::Adopt(VZqTokens::Create());
    ASSERT_TRUE(tokens->AddLine(FormulaOf(Join({NamedToken(localvar, "a"), kAssign, Long(1)}))));
    VPackedMethodBuffer packed;
    ASSERT_TRUE(tokens->Pack(packed, true, false));
    EXPECT_EQ(tokens->WriteResource(&database, 7), 0);
    ASSERT_EQ(database.fWritten.size(), 1u);
    EXPECT_EQ(database.fWritten[0].type, 0x43435A71u);
    EXPECT_EQ(database.fWritten[0].number, 7);
    EXPECT_EQ(database.fWritten[0].bytes,
              std::vector<uint8_t>(static_cast<const uint8_t*>(packed.GetDataPtr()),
                                   static_cast<const uint8_t*>(packed.GetDataPtr()) + packed.GetDataSize()));
    // A database that keeps Mac Roman token strings gets version 12.
    database.fUnicodeTokens = false;
    int32_t number = -1;
    EXPECT_EQ(tokens->AddResource(&database, &number), 0);
    EXPECT_EQ(number, 41);
    ASSERT_EQ(database.fWritten.size(), 2u);
    EXPECT_EQ(database.fWritten[1].number, 41);
    EXPECT_EQ(ReadTokenInt16(database.fWritten[1].bytes.data() + 6), 12);
    database.fWriteError = -34;
    EXPECT_EQ(tokens->AddResource(&database, &number), -34);
    EXPECT_EQ(number, 0);
    FakeLanguageDatabase without;
    EXPECT_EQ(tokens->WriteResource(&without, 7), -38);
    EXPECT_EQ(tokens->AddResource(&without, &number), -38);
    EXPECT_EQ(tokens->WriteResource(nullptr, 7), -38);
}

}  // namespace
