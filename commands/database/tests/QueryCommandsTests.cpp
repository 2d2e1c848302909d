// The query commands run from method text: query lines gathered with "*" and run together, into
// the current selection, a named set and a variable, with the process's limit, destination and
// lock settings as the settings commands leave them.
#include "DatabaseCommandsTestSupport.h"
#include <fstream>

#include "SetOperations.h"

namespace {

class QueryCommands : public database_commands_test::DatabaseCommandsTest {
protected:
    void SetUp() override {
        DatabaseCommandsTest::SetUp();
        std::string text;
        const char* names[] = {"Ada", "Bob", "Cy", "Dee", "Eve", "Abe"};
        for (int32_t i = 0; i < 6; ++i)
            text += "CREATE RECORD([Items])\r[Items]name:=\"" + std::string(names[i]) + "\"\r[Items]number:=" +
                    std::to_string(i + 1) + "\rSAVE RECORD([Items])\r";
        ASSERT_EQ(Run(text), 0);
    }
};

TEST_F(QueryCommands, AQueryIntoTheSelectionThenIntoAVariable) {
    ASSERT_EQ(Run("QUERY([Items];[Items]number>=3)\r"
                  "found:=Records in selection([Items])\r"
                  "first:=[Items]name\r"
                  "SET QUERY DESTINATION(3;count)\r"
                  "QUERY([Items];[Items]name=\"A@\")\r"
                  "SET QUERY DESTINATION(0)\r"
                  "after:=Records in selection([Items])"),
              0);
    EXPECT_EQ(Long("found"), 4);
    EXPECT_EQ(Text("first"), "Cy");
    EXPECT_EQ(Long("count"), 2);  // Ada and Abe
    EXPECT_EQ(Long("after"), 4);  // the variable's query left the selection alone
    EXPECT_EQ(Long("OK"), 1);
}

TEST_F(QueryCommands, LinesGatheredWithAStarRunTogether) {
    struct Case {
        const char* lines;
        int32_t found;
    } cases[] = {
        {"QUERY([Items];[Items]number<3;*)\rQUERY([Items];|;[Items]number>5)", 3},
        {"QUERY([Items];[Items]number<3;*)\rQUERY([Items];&;[Items]name=\"B@\")", 1},
        {"QUERY([Items];[Items]number<=4;*)\rQUERY([Items];#;[Items]name=\"A@\";*)\rQUERY([Items])", 3},
        {"QUERY([Items];[Items]number;\"#\";2)", 5},
        {"QUERY([Items];[Items]number;\"=>\";2)", 1},  // not one of the texts: equality
        {"QUERY([Items];[Items]name#\"@e\")", 3},
        {"QUERY([Items];[Items]number=\"4\")", 1},  // a text converted to the field's kind
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(std::string(c.lines) + "\rfound:=Records in selection([Items])"), 0) << c.lines;
        EXPECT_EQ(Long("found"), c.found) << c.lines;
        EXPECT_EQ(Items()->GetQueryLines().GetCount(), 0) << c.lines;
    }
}

TEST_F(QueryCommands, TheSettingsCommandsSetAndReadTheProcesssSettings) {
    ASSERT_EQ(Run("SET QUERY LIMIT(2)\r"
                  "limit:=Get query limit\r"
                  "QUERY([Items];[Items]number>0)\r"
                  "limited:=Records in selection([Items])\r"
                  "SET QUERY LIMIT(0)\r"
                  "SET QUERY DESTINATION(1;\"found\")\r"
                  "QUERY([Items];[Items]number>4)\r"
                  "GET QUERY DESTINATION(kind;name;target)\r"
                  "SET QUERY DESTINATION(3;\"\";->count)\r"
                  "QUERY([Items];[Items]number>1)\r"
                  "SET QUERY DESTINATION(0)\r"
                  "SET QUERY AND LOCK(True)\r"
                  "QUERY SELECTION([Items];[Items]number>1)\r"
                  "within:=Records in selection([Items])\r"
                  "SET QUERY AND LOCK(False)"),
              0);
    EXPECT_EQ(Long("limit"), 2);
    EXPECT_EQ(Long("limited"), 2);
    EXPECT_EQ(Long("kind"), 1);
    EXPECT_EQ(Text("name"), "found");
    EXPECT_EQ(Long("count"), 5);
    EXPECT_EQ(Long("within"), 1);  // within the two of the limited query
    int32_t inSet = 0;
    EXPECT_EQ(ens_cardinal(fContext.Get(), VString("found"), &inSet), 0);
    EXPECT_EQ(inSet, 2);
    const VQuerySettings& settings = fProcess->GetQuerySettings();
    EXPECT_EQ(settings.GetMode(), 0);
    EXPECT_FALSE(settings.GetLock());

    // The destination's errors: a variable kind without a variable, a kind out of range.
    EXPECT_EQ(Run("SET QUERY DESTINATION(3;1+1)"), 30);
    EXPECT_EQ(Run("SET QUERY DESTINATION(4)"), 48);
    EXPECT_EQ(fProcess->GetQuerySettings().GetDestination(nullptr, nullptr), 0);
}

TEST_F(QueryCommands, AMissingComparisonOrValueAndAValueOfAnotherKindAreRefused) {
    EXPECT_EQ(Run("QUERY([Items];[Items]number;\"=\")"), 48);
    EXPECT_EQ(Long("OK"), 0);
    EXPECT_EQ(Run("QUERY([Items];[Items]number=!2020-01-01!)"), 54);
    EXPECT_EQ(Items()->GetQueryLines().GetCount(), 0);
    // A query within a selection that does not exist finds nothing.
    Items()->SetDBZqSelection(nullptr);
    ASSERT_EQ(Run("QUERY SELECTION([Items];[Items]number>0)\rfound:=Records in selection([Items])"), 0);
    EXPECT_EQ(Long("found"), 0);
}

// The fixture project's method that adds a customer and counts the customers of that name.
class ShopQueries : public database_commands_test::DatabaseCommandsTest {
protected:
    std::vector<structure_test::TableSpec> Tables() const override {
        return {{"Customers", {{"ID", DBZQ_LONG, 0, "autosequence"}, {"Name", DBZQ_STRING, 80}}}};
    }
};

TEST_F(ShopQueries, TheShopsMethodFindsTheCustomersItAdds) {
    std::ifstream file(ZQ_FIXTURES_DIR "/projects/Shop/Project/Sources/Methods/AddCustomer.zqm");
    ASSERT_TRUE(file.good());
    // The method's statements after its declaration, with the parameter given first and the count
    // kept in a process variable (the interpreter does not read declarations yet).
    std::string body;
    for (std::string line; std::getline(file, line);)
        if (line.rfind("//", 0) != 0 && line.rfind("#DECLARE", 0) != 0) body += line + "\r";
    auto addCustomer = [&](const char* inName) {
        EXPECT_EQ(Run("$name:=\"" + std::string(inName) + "\"\r" + body + "found:=$count"), 0);
        return Long("found");
    };
    EXPECT_EQ(addCustomer("Ada"), 1);
    EXPECT_EQ(addCustomer("Ada"), 2);
    EXPECT_EQ(addCustomer("Bob"), 1);
    EXPECT_EQ(Items()->CountRecords(), 3);
}

}  // namespace
