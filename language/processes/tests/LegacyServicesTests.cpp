// Colours, copy numbering and localized strings of the small legacy services.
#include <gtest/gtest.h>

#include "LegacyServices.h"
#include "ZqDates.h"
#include "nuxo/VLocalizationManager.h"

TEST(LegacyServices, Colours) {
    EXPECT_EQ(RGB2Long(RGBColor{0x1234, 0xABFF, 0xFF00}), 0x12ABFFu);
    struct Case {
        int32_t foreground, background, outForeground, outBackground;
    };
    const Case cases[] = {
        {0, 0, 0x000000, 0xFFFFFF}, {1, 1, 0xFFFFFF, 0x000000}, {2, 3, 0xDD0806, 0x008011},
        {1000, 1001, -1, -2},       {256, 257, 0xFFFFFF, 0xFFFF00}, {271, 9999, 0x000000, 0x000000},
    };
    for (const Case& c : cases) {
        int32_t f = 7, b = 7;
        OldCol2New(c.foreground, c.background, &f, &b);
        EXPECT_EQ(f, c.outForeground) << c.foreground;
        EXPECT_EQ(b, c.outBackground) << c.background;
    }
    int32_t f = 0;
    OldCol2New(300, 0, &f, nullptr);
    EXPECT_EQ(uint32_t(f), RGB2Long(GetGlobalPalette().entries[44]));
    EXPECT_EQ(RGB2Long(GetGlobalPalette().entries[255]), 0u);
}

TEST(LegacyServices, ExtractLastNumericValue) {
    struct Case {
        const char16_t* text;
        int32_t value;
        const char16_t* prefix;
        int32_t digits;
    };
    const Case cases[] = {
        {u"Copy 12", 12, u"Copy ", 2}, {u"Copy", 0, u"Copy", 0}, {u"Form3", 3, u"Form", 1},
        {u"Form00", 0, u"Form00", 0},  {u"007", 7, u"", 3},       {u"", 0, u"", 0},
        {u"x99999999999", 0, u"x99999999999", 0},
    };
    for (const Case& c : cases) {
        nuxo::VString prefix;
        int32_t digits = -1;
        EXPECT_EQ(ExtractLastNumericValueFromString(nuxo::VString(c.text), prefix, &digits), c.value);
        EXPECT_TRUE(prefix.EqualToStringRaw(nuxo::VString(c.text == nullptr ? u"" : c.prefix)));
        EXPECT_EQ(digits, c.digits);
    }
}

TEST(LegacyServices, LocalizedStringLists) {
    nuxo::VString text(u"stale");
    VZqStringLocalization::SetManager(nullptr);
    gs(text, 50, 7);
    EXPECT_TRUE(text.IsEmpty());
    uint8_t pascal[256] = {5};
    gs(pascal, 50, 7);
    EXPECT_EQ(pascal[0], 0);
    EXPECT_TRUE(gs(nuxo::VString(u"missing.key"), "fallback").EqualToStringRaw(nuxo::VString(u"fallback")));

    auto* manager = new nuxo::VLocalizationManager(1033);
    manager->_InsertSTRSharpCodeAndString(nuxo::STRSharpCodes(50, 7), nuxo::VString(u"True"), true);
    VZqStringLocalization::SetManager(manager);
    manager->Release();
    EXPECT_TRUE(gs(50, 7).EqualToStringRaw(nuxo::VString(u"True")));
    EXPECT_TRUE(gs(50, 8).IsEmpty());
    VZqStringLocalization::SetManager(nullptr);
}

TEST(LegacyServices, DatesCountAndCompare) {
    struct Case {
        datum date;
        double days;
    };
    const Case cases[] = {
        {{1, 1, 1904}, 0}, {{2, 1, 1904}, 1}, {{31, 12, 1903}, -1}, {{1, 3, 1904}, 60}, {{1, 1, 2000}, 35064},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertDateToDays(c.date), c.days) << c.date.year;
    EXPECT_LT(ConvertDateToDays(datum{0, 0, 0}), -600000);

    const datum empty{0, 0, 0}, a{5, 3, 2020}, b{6, 3, 2020}, c{1, 1, 2021};
    EXPECT_TRUE(egald(empty, empty));
    EXPECT_TRUE(infstrictd(empty, a));
    EXPECT_TRUE(infstrictd(a, b) && infstrictd(b, c));
    EXPECT_TRUE(supd(b, b) && infd(b, b) && !supstrictd(b, b));
    EXPECT_TRUE(supstrictd(c, a) && !egald(a, b));
}
