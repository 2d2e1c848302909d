// Field data sources over the current record of a table context, the query-by-example criterion,
// and the sources made for field pointers.
#include "ContextsTestSupport.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageContext_interpreted.h"
#include "VDataSource_field.h"
#include "VZqPointer.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VJSONValue.h"
#include "runtimezqLink.h"
#include "vzqtokens.h"

namespace contexts_test {
namespace {

class FieldDataSourceTest : public ContextsTest {
protected:
    enum : int16_t { kKinds = 10 };
    enum : int16_t { kAlpha = 1, kFloat = 2, kFlag = 3, kText = 4, kLong = 5 };

    void AddTables(std::vector<structure_test::TableSpec>& ioTables) override {
        ioTables.push_back({"Kinds",
                            {{"alpha", DBZQ_STRING, 20},
                             {"float", DBZQ_FLOAT},
                             {"flag", DBZQ_BOOLEAN},
                             {"text", DBZQ_TEXT},
                             {"count", DBZQ_LONG}}});
    }
    // The Kinds table's context with a new current record.
    VDBTableContext* NewKindsRecord() {
        VDBTableContext* kinds = Table(kKinds);
        EXPECT_TRUE(kinds->CreateRecord(0));
        return kinds;
    }
    static VRefPtr<VDataSource> Field(VDBTableContext* inContext, int16_t inField, uint32_t inOptions = 4) {
        return Adopt<VDataSource>(new VDataSource_field(inContext, inField, inOptions));
    }
};

TEST_F(FieldDataSourceTest, KindsFollowTheStructure) {
    VDBTableContext* kinds = NewKindsRecord();
    struct Case {
        int16_t field;
        int16_t kind;
        int16_t width;
    };
    for (const Case& c : {Case{kAlpha, typkind_string, 20}, Case{kFloat, typkind_real, 0},
                          Case{kFlag, typkind_bool, 0}, Case{kText, typkind_legacyText, 0},
                          Case{kLong, typkind_longint, 0}}) {
        int16_t kind = -1, width = -1;
        EXPECT_EQ(Field(kinds, c.field)->GetValueKind(&kind, &width), 0) << c.field;
        EXPECT_EQ(kind, c.kind) << c.field;
        EXPECT_EQ(width, c.width) << c.field;
    }
    int16_t kind = 0;
    EXPECT_EQ(Field(kinds, 9)->GetValueKind(&kind), kDataSourceNoValue);
    EXPECT_EQ(kind, typkind_undefined);
}

TEST_F(FieldDataSourceTest, ReadsAndWritesTheCurrentRecord) {
    VDBTableContext* items = Table(kItems);
    ASSERT_TRUE(items->CreateRecord(0));
    VRefPtr<VDataSource> number = Field(items, kNumber);
    VRefPtr<VDataSource> name = Field(items, kName);
    const uint32_t before = number->GetStamp();
    EXPECT_EQ(number->SetReal(41.6), 0);  // converted to the field's long integer
    EXPECT_NE(number->GetStamp(), before);
    int32_t n = 0;
    EXPECT_EQ(number->GetLong(&n), 0);
    EXPECT_EQ(n, 42);
    EXPECT_EQ(name->SetString(VString("pear")), 0);
    VString text;
    EXPECT_EQ(name->GetString(text), 0);
    EXPECT_TRUE(text.EqualToStringRaw(VString("pear")));
    int32_t length = 0;
    EXPECT_EQ(name->GetStringLength(&length, true), 0);
    EXPECT_EQ(length, 4);
    EXPECT_TRUE(items->GetCurrentRecord()->IsFieldModified(kName));

    // A view read stays valid until the next read; handing the cached value back stores it.
    champvar view;
    ASSERT_EQ(name->GetValue(&view), 0);
    EXPECT_EQ(name->SetValue(view, kDataSourceGive), 0);
    EXPECT_EQ(name->GetString(text), 0);
    EXPECT_TRUE(text.EqualToStringRaw(VString("pear")));

    // Blobs: the handle given is the source's.
    VRefPtr<VDataSource> data = Field(items, kData);
    Handle handle = nouvhandle(3);
    EXPECT_EQ(data->SetBlob(handle), 0);
    size_t size = 0;
    EXPECT_EQ(data->GetBlobSize(&size), 0);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(data->SetBlobData("abcde", 5), 0);
    EXPECT_EQ(data->GetBlobSize(&size), 0);
    EXPECT_EQ(size, 5u);

    // The next record is what the same source reads.
    ASSERT_TRUE(items->SaveCurrentRecord(0));
    ASSERT_TRUE(items->CreateRecord(0));
    EXPECT_EQ(number->GetLong(&n), 0);
    EXPECT_EQ(n, 0);
}

TEST_F(FieldDataSourceTest, JSONWritesIntoTheEngineRecordsOwnValue) {
    VDBTableContext* kinds = NewKindsRecord();
    VRefPtr<VDataSource> text = Field(kinds, kText);
    VRefPtr<VDataSource> count = Field(kinds, kLong);
    nuxo::VJSONValue number;
    number.SetNumber(7);
    EXPECT_EQ(text->SetJSONValue(number, typkind_real), kDataSourceKindMismatch);
    EXPECT_EQ(count->SetJSONValue(number, typkind_real), 0);
    int32_t n = 0;
    EXPECT_EQ(count->GetLong(&n), 0);
    EXPECT_EQ(n, 7);
    EXPECT_TRUE(kinds->GetCurrentRecord()->IsFieldModified(kLong));
    // Kind 12 is accepted whatever the field's kind; the engine converts what it can.
    nuxo::VJSONValue words(VString("seven"));
    EXPECT_EQ(text->SetJSONValue(words, typkind_variant), 0);
    VString read;
    EXPECT_EQ(text->GetString(read), 0);
    EXPECT_TRUE(read.EqualToStringRaw(VString("seven")));
    nuxo::VJSONValue back;
    EXPECT_EQ(text->GetJSONValue(back), 0);
    EXPECT_TRUE(back.IsString());
    // A JSON null makes the field null.
    EXPECT_EQ(count->SetJSONValue(nuxo::VJSONValue::sNull, typkind_variant), 0);
    const nuxo::VValueSingle* value = nullptr;
    bool owned = true;
    ASSERT_EQ(count->GetVValueVolatile(&value, &owned), 0);
    EXPECT_FALSE(owned);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->IsNull());
}

TEST_F(FieldDataSourceTest, QueryByExampleCriteria) {
    VDBZqTableProxy* table = Table(kKinds)->GetTable();
    VDataSource_field_qbe flag(table, kFlag, false);
    champvar value;
    ASSERT_EQ(flag.GetValue(&value), 0);
    EXPECT_EQ(value.kind, typkind_longint);
    EXPECT_EQ(int32_t(value.u.longint), 2);
    EXPECT_EQ(flag.SetBool(true), 0);
    EXPECT_EQ(flag.GetLongCriterion(), 1);
    EXPECT_EQ(flag.SetString(VString("x")), kDataSourceKindMismatch);
    EXPECT_EQ(flag.GetLongCriterion(), 1);
    int16_t kind = 0;
    flag.GetValueKind(&kind);
    EXPECT_EQ(kind, typkind_longint);

    VDataSource_field_qbe alpha(table, kAlpha, true);
    EXPECT_EQ(alpha.SetString(VString("ab@")), 0);
    VString text;
    EXPECT_EQ(alpha.GetString(text), 0);
    EXPECT_TRUE(text.EqualToStringRaw(VString("ab@")));
    EXPECT_EQ(alpha.SetLong(3), kDataSourceKindMismatch);  // no text form: unchanged
    EXPECT_TRUE(alpha.GetTextCriterion().EqualToStringRaw(VString("ab@")));
    alpha.GetValueKind(&kind);
    EXPECT_EQ(kind, typkind_text);
    VRefPtr<VZqPointer> pointer = Adopt(alpha.RetainSourcePointer());
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->GetFieldNumber(), kAlpha);
}

TEST_F(FieldDataSourceTest, PointersFormulasAndTheLanguageContext) {
    VRefPtr<nuxo::VIntlMgr> intl = Adopt(nuxo::VIntlMgr::Create(1033));
    VRefPtr<VDBLanguageRoot> root = Adopt(VDBLanguageRoot_interpreted::Create(fDatabase.Get(), nullptr));
    VRefPtr<VDBLanguageContext> language = Adopt(root->CreateContext(nullptr, intl.Get()));
    language->SetBaseContext(fProcess.Get());
    fProcess->GetDBZqBaseContext()->SetLanguageContext(language.Get());
    VDBTableContext* kinds = NewKindsRecord();

    VRefPtr<VZqPointer> pointer = Adopt(VZqPointer::CreateFieldPointer(kKinds, kLong));
    VRefPtr<VDataSource> source = Adopt(CreateDataSourceFromPointer(language.Get(), pointer.Get()));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetOptions(), language->DefaultDataSourceOptions() | kDataSourceAdapt);
    EXPECT_EQ(source->SetLong(12), 0);
    int32_t n = 0;
    EXPECT_EQ(Field(kinds, kLong)->GetLong(&n), 0);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(source->GetLanguageContext(), language.Get());

    VRefPtr<VZqPointer> back = Adopt(source->RetainSourcePointer());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetTableNumber(), kKinds);
    EXPECT_EQ(back->GetFieldNumber(), kLong);
    calcrec** formula = source->CreateFormula();
    ASSERT_NE(formula, nullptr);
    DisposeFormula(formula);

    // A table pointer, a field that is not there and no context give nothing.
    VRefPtr<VZqPointer> tablePointer = Adopt(VZqPointer::CreateFieldPointer(kKinds, 0));
    EXPECT_EQ(CreateDataSourceFromPointer(language.Get(), tablePointer.Get()), nullptr);
    EXPECT_EQ(CreateDataSourceFromPointer(nullptr, pointer.Get()), nullptr);
    EXPECT_EQ(CreateDataSourceFromPointer(language.Get(), nullptr), nullptr);

    fProcess->GetDBZqBaseContext()->SetLanguageContext(nullptr);
    language->SetBaseContext(nullptr);
}

}  // namespace
}  // namespace contexts_test
