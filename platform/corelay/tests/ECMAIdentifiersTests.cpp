// The identifier classes of ECMA-262.
#include <gtest/gtest.h>

#include "corelay/ECMAIdentifiers.h"

using nuxo::UniChar;

TEST(ECMAIdentifiers, Classes) {
    struct Case {
        std::u16string text;
        bool start;
        bool part;
    } cases[] = {
        {u"a", true, true},     {u"$", true, true},       {u"_", true, true},       {u"\u00E9", true, true},
        {u"1", false, true},    {u"\u200C", false, true}, {u"\u200D", false, true}, {u"-", false, false},
        {u" ", false, false},   {u".", false, false},     {u"\u0301", false, true},
        // A surrogate pair is its code point: U+1D400, a letter; U+1F600, a symbol.
        {u"\U0001D400", true, true}, {u"\U0001F600", false, false},
        // A lone high surrogate is no letter.
        {std::u16string(1, char16_t(0xD835)), false, false},
    };
    for (const Case& c : cases) {
        const UniChar* units = reinterpret_cast<const UniChar*>(c.text.c_str());
        EXPECT_EQ(nuxo::IsECMAIdStart(units), c.start) << int(units[0]);
        EXPECT_EQ(nuxo::IsECMAIdContinue(units), c.part) << int(units[0]);
    }
    struct Name {
        const char16_t* text;
        bool valid;
    } names[] = {{u"abc", true}, {u"$a1", true}, {u"_x\u200D", true}, {u"1a", false}, {u"", false},
                 {u"a b", false}, {u"x\U0001D400y", true}};
    for (const Name& n : names) {
        nuxo::VString text;
        text.FromUniString(reinterpret_cast<const UniChar*>(n.text), int32_t(std::char_traits<char16_t>::length(n.text)));
        EXPECT_EQ(nuxo::IsECMAIdentifier(text), n.valid);
    }
}
