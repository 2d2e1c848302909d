// The record commands run from method text over an application database with a data file: records
// created, assigned, saved, counted, walked, loaded by number and deleted, read back through the
// fields of the current record, and still there once the data file is opened again.
#include "DatabaseCommandsTestSupport.h"

namespace {

using RecordCommands = database_commands_test::DatabaseCommandsTest;

TEST_F(RecordCommands, MethodTextCreatesSavesWalksAndDeletesRecords) {
    ASSERT_EQ(Run("CREATE RECORD([Items])\r"
                  "[Items]name:=\"Ada\"\r"
                  "[Items]number:=7\r"
                  "SAVE RECORD([Items])\r"
                  "CREATE RECORD([Items])\r"
                  "[Items]name:=\"Bob\"\r"
                  "[Items]number:=8\r"
                  "SAVE RECORD([Items])\r"
                  "CREATE RECORD([Items])\r"
                  "[Items]name:=\"Cy\"\r"
                  "[Items]number:=9\r"
                  "SAVE RECORD([Items])\r"
                  "selected:=Records in selection([Items])\r"
                  "total:=Records in table([Items])\r"
                  "ALL RECORDS([Items])\r"
                  "all:=Records in selection([Items])\r"
                  "FIRST RECORD([Items])\r"
                  "first:=[Items]name\r"
                  "NEXT RECORD([Items])\r"
                  "second:=[Items]name\r"
                  "num:=[Items]number\r"
                  "DELETE RECORD([Items])\r"
                  "after:=Records in table([Items])"),
              0);
    EXPECT_EQ(Long("selected"), 1);  // saving a new record selects it alone
    EXPECT_EQ(Long("total"), 3);
    EXPECT_EQ(Long("all"), 3);
    EXPECT_EQ(Text("first"), "Ada");
    EXPECT_EQ(Text("second"), "Bob");
    EXPECT_EQ(Long("num"), 8);
    EXPECT_EQ(Long("after"), 2);

    // Load by number: the record becomes the selection; the number must exist.
    ASSERT_EQ(Run("GO TO RECORD([Items];2)\r"
                  "one:=Records in selection([Items])\r"
                  "third:=[Items]name"),
              0);
    EXPECT_EQ(Long("one"), 1);
    EXPECT_EQ(Text("third"), "Cy");
    EXPECT_EQ(Run("GO TO RECORD([Items];77)"), -10503);
    EXPECT_EQ(Items()->CountSelectedRecords(), 0);

    // Opened again, the data file holds what the method saved.
    Reopen();
    ASSERT_EQ(Run("total:=Records in table([Items])\r"
                  "ALL RECORDS([Items])\r"
                  "FIRST RECORD([Items])\r"
                  "first:=[Items]name\r"
                  "LOAD RECORD([Items])\r"
                  "again:=[Items]name"),
              0);
    EXPECT_EQ(Long("total"), 2);
    EXPECT_EQ(Text("first"), "Ada");
    EXPECT_EQ(Text("again"), "Ada");
}

TEST_F(RecordCommands, TheGeneralCommandsWorkOnTheirTablesContext) {
    ASSERT_EQ(Run("CREATE RECORD([Items])\r[Items]number:=1\rSAVE RECORD([Items])\r"
                  "CREATE RECORD([Items])\r[Items]number:=2\rSAVE RECORD([Items])\r"
                  "CREATE RECORD([Items])\r[Items]number:=3\rSAVE RECORD([Items])\r"
                  "ALL RECORDS([Items])"),
              0);
    VDBTableContext* items = Items();
    ASSERT_EQ(items->CountSelectedRecords(), 3);
    struct Case {
        const char* line;
        int32_t position;  // afterwards, -1 for none
        int32_t selected;
        bool loaded;
    } cases[] = {
        {"FIRST RECORD([Items])", 0, 3, true},
        {"NEXT RECORD([Items])", 1, 3, true},
        {"PREVIOUS RECORD([Items])", 0, 3, true},
        {"PREVIOUS RECORD([Items])", -1, 3, false},  // before the first: unloaded
        {"LAST RECORD([Items])", 2, 3, true},
        {"NEXT RECORD([Items])", 3, 3, false},  // past the end
        {"GO TO SELECTED RECORD([Items];2)", 1, 3, true},
        {"GO TO SELECTED RECORD([Items];9)", 1, 3, true},  // beyond: nothing
        {"ONE RECORD SELECT([Items])", 0, 1, true},
        {"ALL RECORDS([Items])", 0, 3, true},
        {"GO TO SELECTED RECORD([Items];0)", -1, 3, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.line), 0) << c.line;
        EXPECT_EQ(items->GetCurrentSelectedRecordNumber(), c.position) << c.line;
        EXPECT_EQ(items->CountSelectedRecords(), c.selected) << c.line;
        EXPECT_EQ(items->IsCurrentRecordLoaded(), c.loaded) << c.line;
    }
    // A table with no records: counts of 0, and moves leave nothing loaded.
    ASSERT_EQ(Run("ALL RECORDS([Others])\rFIRST RECORD([Others])\r"
                  "others:=Records in table([Others])+Records in selection([Others])"),
              0);
    EXPECT_EQ(Long("others"), 0);
    // The record stack: a push with nothing loaded is refused.
    EXPECT_EQ(Run("UNLOAD RECORD([Items])\rPUSH RECORD([Items])"), 42);
}

}  // namespace
