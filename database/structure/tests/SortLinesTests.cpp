#include "SetsTestSupport.h"
#include "VSortLines.h"
#include "VZqFormulaBuilder.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "vzqtokens.h"

namespace sets_test {

class SortLinesTest : public SetsTest {
protected:
    calcrec** Field(int16_t inTable, int16_t inField) {
        VZqFormulaBuilder builder;
        EXPECT_TRUE(builder.PutField(inTable, inField));
        return builder.Create();
    }
    // [Items]number + 1
    calcrec** Sum() {
        VZqFormulaBuilder builder;
        EXPECT_TRUE(builder.PutField(kItems, 2) && builder.PutOperation(op_plus) && builder.PutConstant(1.0));
        return builder.Create();
    }
    VDBZqTableProxy* Proxy(int16_t inTable) { return fDatabase->GetCritHandle(inTable); }
};

TEST_F(SortLinesTest, FieldLinesRefuseWhatCannotBeSortedAndInsertByPosition) {
    VSortLines lines;
    struct Refused {
        VDBZqTableProxy* fTable;
        int16_t fField;
    } refused[] = {{Proxy(kMedia), 1}, {Proxy(kMedia), 2}, {nullptr, 1}, {Proxy(kItems), 0}};
    for (const Refused& r : refused) EXPECT_FALSE(lines.AddField(r.fTable, r.fField, true, 0)) << r.fField;
    EXPECT_EQ(lines.GetCount(), 0);

    EXPECT_TRUE(lines.AddField(Proxy(kItems), 2, true, 0));
    EXPECT_TRUE(lines.AddField(Proxy(kItems), 1, false, 1));                    // in front
    EXPECT_TRUE(lines.AddField(Proxy(kMedia), 3, true, VString("a.b"), 99));  // appended
    EXPECT_EQ(lines.FindField(Proxy(kItems), 2), 2);
    EXPECT_EQ(lines.FindField(Proxy(kItems), 1), 1);
    EXPECT_EQ(lines.FindField(Proxy(kOthers), 1), -1);
    EXPECT_FALSE(lines.AllFromSameTable(Proxy(kItems)));
    EXPECT_TRUE(VSortLines().AllFromSameTable(Proxy(kItems)));

    // Deleting out of range only clears the applied flag.
    for (int32_t position : {0, 4}) {
        lines.SetApplied(true);
        lines.DeleteNth(position);
        EXPECT_EQ(lines.GetCount(), 3);
        EXPECT_FALSE(lines.IsApplied());
    }
    VDBZqTableProxy* table = Proxy(kOthers);
    int16_t field = 9;
    calcrec** tokens = nullptr;
    VRefPtr<nuxo::VJSONObject> object;
    bool ascending = true;
    VString id("x"), path("y");
    EXPECT_TRUE(lines.GetNth(99, &table, &field, &tokens, &object, &ascending, &id, &path));
    EXPECT_TRUE(table == nullptr && field == 0 && tokens == nullptr && !object && !ascending && id.IsEmpty() &&
                path.IsEmpty());
    EXPECT_TRUE(lines.GetNth(3, &table, &field, &tokens, &object, &ascending, &id, &path));
    EXPECT_EQ(table, Proxy(kMedia));
    EXPECT_EQ(field, 3);
    EXPECT_TRUE(path.EqualToStringRaw(VString("a.b")));

    lines.SetApplied(true);
    EXPECT_TRUE(lines.SetNthAscending(1, true));
    EXPECT_TRUE(lines.IsApplied());
    EXPECT_FALSE(lines.SetNthAscending(4, true));
    VSortLines copy(lines);
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_FALSE(copy.IsApplied());
    lines.DeleteNth(1);
    EXPECT_EQ(lines.FindField(Proxy(kItems), 2), 1);
    lines.Kill();
    EXPECT_EQ(lines.GetCount(), 0);
}

TEST_F(SortLinesTest, FormulasBecomeFieldLinesObjectsOrTokens) {
    VSortLines lines;
    // A formula that is one field token is a field line.
    EXPECT_TRUE(lines.AddFormula(fDatabase.Get(), Field(kItems, 1), false, 0));
    EXPECT_FALSE(lines.HasFormula());
    EXPECT_EQ(lines.FindField(Proxy(kItems), 1), 1);
    // Another formula is kept as an object holding its text.
    EXPECT_TRUE(lines.AddFormula(fDatabase.Get(), Sum(), true, 0));
    EXPECT_TRUE(lines.HasFormula());
    VDBZqTableProxy* table = nullptr;
    int16_t field = 0;
    calcrec** tokens = nullptr;
    VRefPtr<nuxo::VJSONObject> object;
    bool ascending = false;
    VString id;
    ASSERT_TRUE(lines.GetNth(2, &table, &field, &tokens, &object, &ascending, &id));
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->GetProperty(VString("source")).IsString());
    VString own("x");
    fDatabase->GetID(own);
    EXPECT_TRUE(id.EqualToStringRaw(own));
    EXPECT_EQ(VZqDatabase::GetDatabaseFromID(id), fDatabase.Get());

    // An empty formula is refused and stays the caller's.
    calcrec** empty = CreateFormula();
    EXPECT_FALSE(lines.AddFormula(fDatabase.Get(), empty, true, 0));
    DisposeFormula(empty);
    EXPECT_FALSE(lines.AddFormula(fDatabase.Get(), static_cast<nuxo::VJSONObject*>(nullptr), true, 0));

    // A field line's formula is its field token.
    VZqDatabase* database = nullptr;
    ASSERT_TRUE(lines.GetNthFormula(1, &database, &tokens));
    EXPECT_EQ(database, fDatabase.Get());
    champoper token;
    int16_t position = 0;
    getchamp(tokens, &token, &position);
    EXPECT_EQ(token.type, xcritere);
    EXPECT_EQ(ReadTokenInt16(token.payload), 1);
    EXPECT_EQ(ReadTokenInt16(token.payload + 2), kItems);
    DisposeFormula(tokens);
    EXPECT_FALSE(lines.GetNthFormula(5, &database, &tokens));
    EXPECT_EQ(tokens, nullptr);

    // Setting a field formula turns the object line into a field line.
    EXPECT_TRUE(lines.SetNthFormula(2, fDatabase.Get(), Field(kItems, 2)));
    EXPECT_FALSE(lines.HasFormula());
    EXPECT_TRUE(lines.AllFromSameTable(Proxy(kItems)));
    EXPECT_TRUE(lines.SetNthFormula(2, fDatabase.Get(), Sum()));
    EXPECT_TRUE(lines.HasFormula());
    EXPECT_FALSE(lines.SetNthFormula(3, fDatabase.Get(), Sum()));  // consumed all the same
    EXPECT_FALSE(lines.SetNthFormula(1, fDatabase.Get(), nullptr));
}

}  // namespace sets_test
