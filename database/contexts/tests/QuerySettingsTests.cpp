// The process's query settings and a table's query lines.
#include <gtest/gtest.h>

#include "CVConversions.h"
#include "ProcessTestSupport.h"
#include "VQuerySettings.h"
#include "VZqPointer.h"
#include "calculs.h"
#include "nuxo/VValue.h"

using namespace nuxo;

namespace {

class QueryLinesTest : public nuxo_test::ProcessTest {};

TEST_F(QueryLinesTest, DestinationsKeepTheirNameOnlyWhereItCounts) {
    VQuerySettings settings;
    VString name("old");
    VZqPointer* variable = reinterpret_cast<VZqPointer*>(1);
    EXPECT_EQ(settings.GetDestination(&variable, &name), VQuerySettings::kCurrentSelection);
    EXPECT_EQ(variable, nullptr);
    EXPECT_TRUE(name.IsEmpty());
    settings.SetContainerSet(VString("found"));
    EXPECT_EQ(settings.GetStamp(), 1);
    EXPECT_EQ(settings.GetDestination(nullptr, &name), VQuerySettings::kNamedSet);
    EXPECT_TRUE(name.EqualToStringRaw(VString("found")));
    settings.SetLimit(10);
    settings.SetLock(true);
    settings.SetMode(1);
    EXPECT_TRUE(settings.QueryProduceEmptySelection(nullptr));
    // A copy starts its own stamp.
    VQuerySettings copy(settings);
    EXPECT_EQ(copy.GetStamp(), 0);
    EXPECT_EQ(copy.GetLimit(), 10);
    // The defaults come back, the old set name stays but is not given out.
    settings.RestoreDefaults();
    EXPECT_EQ(settings.GetLimit(), 0);
    EXPECT_FALSE(settings.GetLock());
    EXPECT_FALSE(settings.QueryProduceEmptySelection(nullptr));
    name = VString("x");
    EXPECT_EQ(settings.GetDestination(nullptr, &name), VQuerySettings::kCurrentSelection);
    EXPECT_TRUE(name.IsEmpty());
    // A variable destination holds its pointer.
    static const uint8_t kName[] = {1, 'v'};
    VZqPointer* pointer = VZqPointer::CreateVariablePointer(1, kName, -1, -1, nullptr);
    ASSERT_NE(pointer, nullptr);
    settings.SetContainerVariable(pointer);
    pointer->Release();
    EXPECT_EQ(settings.GetDestination(&variable, nullptr), VQuerySettings::kVariable);
    EXPECT_EQ(variable, pointer);
}

TEST_F(QueryLinesTest, LinesAndFormulaExcludeEachOther) {
    VQueryLines lines;
    champvar five{};
    five.kind = typkind_longint;
    five.u.longint = 5;
    ASSERT_TRUE(lines.Add(nullptr, 2, 1, 0, five, nullptr));
    std::vector<VString> path{VString("a"), VString("b")};
    ASSERT_TRUE(lines.Add(nullptr, 3, 3, 2, five, &path));
    EXPECT_EQ(lines.GetCount(), 2);
    for (int32_t n : {0, 3}) EXPECT_FALSE(lines.GetNth(n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) << n;
    int16_t field = 0;
    uint8_t comparison = 0, conjunction = 0;
    std::vector<VString> readPath;
    VValueSingle* value = nullptr;
    ASSERT_TRUE(lines.GetNth(2, nullptr, &field, &comparison, &conjunction, &readPath, &value));
    EXPECT_EQ(field, 3);
    EXPECT_EQ(comparison, 3);
    EXPECT_EQ(conjunction, 2);
    EXPECT_EQ(readPath.size(), 2u);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetLong(), 5);
    delete value;
    // A null object asks for null values.
    champvar null{};
    null.kind = typkind_object;
    null.u.object = nullptr;
    ASSERT_TRUE(lines.Add(nullptr, 4, 1, 1, null, nullptr));
    ASSERT_TRUE(lines.GetNth(3, nullptr, nullptr, nullptr, nullptr, nullptr, &value));
    ASSERT_NE(value, nullptr);
    delete value;
    lines.Kill();
    EXPECT_EQ(lines.GetCount(), 0);
    EXPECT_EQ(lines.GetFormula(), nullptr);
}

}  // namespace
