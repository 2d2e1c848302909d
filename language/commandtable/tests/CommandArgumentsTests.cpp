// The argument routines over hand-made call records: reading values of other kinds, the errors
// they raise, writing output arguments and results, and the errors of data sources.
#include <vector>

#include "CVConversions.h"
#include "CommandArguments.h"
#include "DictionaryTestSupport.h"
#include "LanguageErrors.h"
#include "VDBLanguageContext.h"
#include "VDataSource_value.h"
#include "calcblock.h"
#include "nuxo/VErrorBase.h"

namespace {

champvar Long8(int64_t v) {
    champvar c{};
    c.kind = typkind_long8;
    c.u.long8 = v;
    return c;
}
champvar Real(double v) {
    champvar c{};
    c.kind = typkind_real;
    c.u.real = v;
    return c;
}
champvar Bool(bool v) {
    champvar c{};
    c.kind = typkind_bool;
    c.u.boolean = v ? 1 : 0;
    return c;
}
champvar Long(int32_t v) {
    champvar c{};
    c.kind = typkind_longint;
    c.u.longint = v;
    return c;
}

class CommandArguments : public dictionary_test::DictionaryTest {
protected:
    // A record over the values (slot flag as given), run in a bare context.
    runtimezqLink Record(std::vector<champvar>& values, uint8_t flag = kSlotValue) {
        fSlots.clear();
        for (champvar& v : values) {
            v.flags = flag;
            fSlots.push_back(&v);
        }
        fBlock.context = &fContext;
        runtimezqLink link;
        link.block = &fBlock;
        link.result = &fResult;
        link.args = fSlots.data();
        link.argCount = int32_t(fSlots.size());
        fResult.kind = typkind_undefined;
        return link;
    }

    VDBLanguageContext fContext{VLegacyLanguage::sInstance, false};
    calcblock fBlock;
    champvar fResult{};
    std::vector<void*> fSlots;
};

}  // namespace

TEST_F(CommandArguments, LongAndShortReaders) {
    struct Case {
        champvar value;
        int32_t expected;
        int32_t error;
    };
    const Case cases[] = {
        {Real(2.5), 2, 0}, {Real(3.5), 4, 0}, {Bool(true), 0, 7}, {Long8(4294967297LL), 1, 0}, {Long(-7), -7, 0},
    };
    for (const Case& c : cases) {
        std::vector<champvar> values{c.value};
        runtimezqLink link = Record(values);
        EXPECT_EQ(GetLongParam(&link, 1), c.expected);
        EXPECT_EQ(TakeLastErrorCode(), c.error);
    }
    std::vector<champvar> values{Long(40000)};
    runtimezqLink link = Record(values);
    EXPECT_EQ(GetShortParam(&link, 1), 0);
    EXPECT_EQ(TakeLastErrorCode(), 53);
    int16_t shortValue = 5;
    EXPECT_TRUE(GetShortOptParam(&link, 1, &shortValue));
    EXPECT_EQ(shortValue, 0);
    EXPECT_EQ(TakeLastErrorCode(), 53);
    // Absent arguments read as empty values without an error; optional readers say false.
    EXPECT_EQ(GetLongParam(&link, 2), 0);
    EXPECT_EQ(GetLongParam(&link, 0), 0);
    int32_t longValue = 9;
    EXPECT_FALSE(GetLongOptParam(&link, 2, &longValue));
    EXPECT_EQ(longValue, 9);
    EXPECT_EQ(TakeLastErrorCode(), 0);
    EXPECT_EQ(GetParamKind(&link, 2), typkind_undefined);
}

TEST_F(CommandArguments, TextAndOptionalReaders) {
    champvar text{};
    VStringToCV(nuxo::VString("hello"), &text);
    std::vector<champvar> values{text, Long(2), Real(0.4)};
    runtimezqLink link = Record(values);
    int32_t number = 0;
    EXPECT_FALSE(GetLongOptParam(&link, 1, &number));
    EXPECT_EQ(TakeLastErrorCode(), 0);
    nuxo::VString read;
    EXPECT_TRUE(GetStringParam(&link, 1, read));
    EXPECT_TRUE(read.EqualToString(nuxo::VString("hello"), true));
    EXPECT_FALSE(GetStringParam(&link, 2, read));
    EXPECT_EQ(TakeLastErrorCode(), 8);
    EXPECT_TRUE(GetBoolParam(&link, 2));
    EXPECT_FALSE(GetBoolParam(&link, 3));
    EXPECT_EQ(RetainJSONObjectParam(&link, 1, true), nullptr);
    EXPECT_EQ(TakeLastErrorCode(), 0);
    EXPECT_EQ(RetainJSONObjectParam(&link, 1, false), nullptr);
    EXPECT_EQ(TakeLastErrorCode(), 54);
    DisposeCV(&values[0]);
}

TEST_F(CommandArguments, WritersAndResults) {
    // A constant cannot be written; a plug-in's fill-in value takes what the command writes, once.
    std::vector<champvar> constant{Long(5)};
    runtimezqLink link = Record(constant);
    SetLongParam(&link, 1, 8);
    EXPECT_EQ(TakeLastErrorCode(), 45);
    EXPECT_EQ(int32_t(constant[0].u.longint), 5);
    std::vector<champvar> fillIn{Long(5)};
    link = Record(fillIn, kSlotFillIn);
    SetRealParam(&link, 1, 1.5);
    EXPECT_EQ(TakeLastErrorCode(), 0);
    EXPECT_EQ(fillIn[0].kind, typkind_real);
    EXPECT_EQ(double(fillIn[0].u.real), 1.5);
    SetRealParam(&link, 1, 2.5);
    EXPECT_EQ(TakeLastErrorCode(), 45);

    // Results: an undefined result takes the kind; another kind converts or refuses.
    returnLong(&link, 7);
    EXPECT_EQ(fResult.kind, typkind_longint);
    EXPECT_EQ(int32_t(fResult.u.longint), 7);
    fResult = Real(0);
    returnLong(&link, 3);
    EXPECT_EQ(fResult.kind, typkind_real);
    EXPECT_EQ(double(fResult.u.real), 3);
    fResult = Bool(false);
    returnLong(&link, 3);
    EXPECT_EQ(TakeLastErrorCode(), 7);
    fResult.kind = typkind_undefined;
    returnString(&link, nuxo::VString());
    EXPECT_EQ(fResult.kind, typkind_text);
    EXPECT_EQ(int32_t(fResult.u.unitext.length), 0);
    DisposeCV(&fResult);
}

TEST_F(CommandArguments, DataSourceErrorsBecomeLanguageErrors) {
    struct Case {
        int32_t result;
        uint8_t kind;
        int32_t error;
    };
    const Case cases[] = {
        {0, typkind_date, 0},
        {-1, typkind_longint, 48},
        {-2, typkind_date, 32},
        {-2, typkind_longint, 7},
        {-2, typkind_collection, 54},
        {-2, typkind_arrayLongint, 73},
        {-2, typkind_arrayText, 52},
        {-2, typkind_text, 8},
        {-3, typkind_longint, -108},
        {-6, typkind_longint, 45},
        {-7, typkind_longint, 53},
        {-4, typkind_longint, -50},
    };
    calcblock block;
    block.context = &fContext;
    for (const Case& c : cases) {
        EXPECT_EQ(ReportDataSourceError(&block, c.result, c.kind), c.result == 0);
        EXPECT_EQ(TakeLastErrorCode(), c.error) << c.result << " " << int(c.kind);
    }
    // A failure whose source already pushed its error adds nothing.
    SyntaxError(&block, 99, 0);
    ReportDataSourceError(&block, -4, typkind_longint);
    EXPECT_EQ(TakeLastErrorCode(), 99);
}
