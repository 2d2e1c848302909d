// The named variable store: finding names whatever their written form, the change counter, typed
// and variant variables, declarations by text mode, and removal by prefix.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CVAdjustCopy.h"
#include "CVConversions.h"
#include "InterpreterTestSupport.h"
#include "VZqVariables.h"
#include "nuxo/VCollator.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VString.h"

using interpreter_test::Name;

namespace {

champvar Real(double r) {
    champvar v;
    v.kind = typkind_real;
    v.flags = 0;
    v.u.real = r;
    return v;
}

champvar Text(const char* s) {
    champvar v;
    v.kind = typkind_undefined;
    VStringToCV(nuxo::VString(s), &v);
    return v;
}

class VariableStore : public token_test::EnglishDictionaryTest {
protected:
    void SetUp() override {
        EnglishDictionaryTest::SetUp();
        nuxo::VIntlMgr* intl = nuxo::VIntlMgr::GetDefaultMgr();
        ASSERT_NE(intl, nullptr);
        fCollator = intl->GetCollator();
        ASSERT_NE(fCollator, nullptr);
    }

    // The counter of a variable, 0 when missing.
    uint32_t Counter(VZqVariables& store, const std::string& name) {
        uint32_t counter = 0;
        store.GetValue(fCollator, Name(name).data(), nullptr, nullptr, &counter);
        return counter;
    }

    nuxo::VCollator* fCollator = nullptr;
};

}  // namespace

TEST_F(VariableStore, FindsANameWhateverItsWrittenForm) {
    VZqVariables store(true);
    champvar v = Real(7);
    ASSERT_EQ(store.SetValue(fCollator, Name("Total").data(), &v, kSetValueGive), 0);
    // UTF-8 of "Tötal" with a diaeresis: found without diacritics.
    for (const char* form : {"Total", "TOTAL", "total", "T\xC3\xB6tal"}) {
        SCOPED_TRACE(form);
        champvar got;
        uint32_t attributes = 99;
        ASSERT_TRUE(store.GetValue(fCollator, Name(form).data(), &got, &attributes, nullptr));
        EXPECT_EQ(got.kind, typkind_real);
        EXPECT_EQ(double(got.u.real), 7.0);
        EXPECT_EQ(attributes, 0u);
    }
    // Another written form sets the same variable: no second one is made.
    champvar w = Real(8);
    ASSERT_EQ(store.SetValue(fCollator, Name("TOTAL").data(), &w, 0), 0);
    EXPECT_EQ(store.CountVariables(), 1);
    std::vector<nuxo::VString> names;
    store.GetVariableNames(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(token_test::ToUTF8(names[0]), "Total");

    champvar missing;
    uint32_t attributes = 5;
    uint32_t counter = 5;
    EXPECT_FALSE(store.GetValue(fCollator, Name("Totals").data(), &missing, &attributes, &counter));
    EXPECT_EQ(missing.kind, typkind_undefined);
    EXPECT_EQ(attributes, 0u);
    EXPECT_EQ(counter, 0u);

    // Long names that hash alike are told apart by their bytes.
    champvar a = Real(1);
    champvar b = Real(2);
    store.SetValue(fCollator, Name("abcdefgh_middle_one_12345678").data(), &a, 0);
    store.SetValue(fCollator, Name("abcdefgh_middle_two_12345678").data(), &b, 0);
    champvar got;
    ASSERT_TRUE(store.GetValue(fCollator, Name("abcdefgh_middle_two_12345678").data(), &got, nullptr, nullptr));
    EXPECT_EQ(double(got.u.real), 2.0);
}

TEST_F(VariableStore, CountsChangesOfValue) {
    VZqVariables store(true);
    const auto x = Name("x");
    champvar v = Real(1);
    store.SetValue(fCollator, x.data(), &v, 0);
    EXPECT_EQ(Counter(store, "x"), 1u);
    store.SetValue(fCollator, x.data(), &v, 0);
    EXPECT_EQ(Counter(store, "x"), 1u);  // the same value leaves the counter
    store.SetValue(fCollator, x.data(), &v, kSetVariableCountChange);
    EXPECT_EQ(Counter(store, "x"), 2u);  // unless asked to count it
    champvar two = Real(2);
    store.SetValue(fCollator, x.data(), &two, 0);
    EXPECT_EQ(Counter(store, "x"), 3u);
    champvar nan = Real(std::nan(""));
    store.SetValue(fCollator, x.data(), &nan, 0);
    store.SetValue(fCollator, x.data(), &nan, 0);
    EXPECT_EQ(Counter(store, "x"), 5u);  // a NaN differs from everything, itself included
    champvar t = Text("a");
    store.SetValue(fCollator, x.data(), &t, 0);
    store.SetValue(fCollator, x.data(), &t, 0);
    EXPECT_EQ(Counter(store, "x"), 7u);  // texts always count
    DisposeCV(&t);

    // Without a value only the counter moves; a given counter is taken as it is.
    EXPECT_EQ(store.SetValue(fCollator, x.data(), nullptr, kSetVariableCountChange), 0);
    EXPECT_EQ(Counter(store, "x"), 8u);
    uint32_t forced = 100;
    EXPECT_EQ(store.SetValue(fCollator, x.data(), nullptr, 0, &forced), 0);
    EXPECT_EQ(Counter(store, "x"), 100u);
    EXPECT_EQ(store.SetValue(fCollator, Name("none").data(), nullptr, 0), -1);

    // Replacing always counts.
    champvar r = Real(100);
    EXPECT_EQ(store.ReplaceValue(fCollator, x.data(), &r), 0);
    EXPECT_EQ(Counter(store, "x"), 101u);
}

TEST_F(VariableStore, TypedAndVariantVariables) {
    VZqVariables store(true);
    const auto n = Name("n");
    ASSERT_EQ(store.DefineVariable(fCollator, n.data(), typkind_longint, 0), 0);
    uint32_t attributes = 0;
    champvar got;
    ASSERT_TRUE(store.GetValue(fCollator, n.data(), &got, &attributes, nullptr));
    EXPECT_EQ(got.kind, typkind_longint);
    EXPECT_EQ(attributes, kVariableIsFrozen);

    // A typed variable converts what it is given when asked to adapt, else refuses another kind;
    // a text never becomes a number.
    champvar real = Real(3.5);
    EXPECT_EQ(store.SetValue(fCollator, n.data(), &real, 0), eDS_BadKind);
    EXPECT_EQ(store.SetValue(fCollator, n.data(), &real, kSetValueAdapt), 0);
    store.GetValue(fCollator, n.data(), &got, nullptr, nullptr);
    EXPECT_EQ(got.kind, typkind_longint);
    EXPECT_EQ(int32_t(got.u.longint), 4);
    champvar text = Text("12");
    EXPECT_EQ(store.SetValue(fCollator, n.data(), &text, kSetValueAdapt), eDS_BadKind);
    DisposeCV(&text);
    store.GetValue(fCollator, n.data(), &got, nullptr, nullptr);
    EXPECT_EQ(int32_t(got.u.longint), 4);  // a refused value changes nothing

    // A variant takes any kind but an array.
    const auto any = Name("any");
    ASSERT_EQ(store.DefineVariable(fCollator, any.data(), typkind_variant, 0), 0);
    store.GetValue(fCollator, any.data(), nullptr, &attributes, nullptr);
    EXPECT_EQ(attributes, kVariableIsFrozen | kVariableIsVariant);
    champvar word = Text("word");
    EXPECT_EQ(store.SetValue(fCollator, any.data(), &word, 0), 0);
    store.GetValue(fCollator, any.data(), &got, nullptr, nullptr);
    EXPECT_EQ(got.kind, typkind_text);
    DisposeCV(&got);
    DisposeCV(&word);
    champvar array;
    BuildEmptyCV(typkind_arrayLongint, 0, &array);
    EXPECT_EQ(store.SetValue(fCollator, any.data(), &array, 0), -2);
    DisposeCV(&array);

    // A plain variable takes the kind of each value.
    const auto plain = Name("plain");
    champvar one = Real(1);
    store.SetValue(fCollator, plain.data(), &one, 0);
    champvar again = Text("now a text");
    EXPECT_EQ(store.SetValue(fCollator, plain.data(), &again, 0), 0);
    store.GetValue(fCollator, plain.data(), &got, nullptr, nullptr);
    EXPECT_EQ(got.kind, typkind_text);
    DisposeCV(&got);
    DisposeCV(&again);
}

TEST_F(VariableStore, DeclarationsFollowTheTextMode) {
    VZqVariables unicode(true);
    VZqVariables legacy(false);
    const auto v = Name("v");
    EXPECT_EQ(unicode.DefineVariable(fCollator, v.data(), typkind_alpha, 20), -5);
    EXPECT_EQ(unicode.DefineVariable(fCollator, v.data(), typkind_legacyText, 0), -5);
    EXPECT_EQ(unicode.DefineVariable(fCollator, v.data(), typkind_arrayReal, 0), -5);
    EXPECT_EQ(legacy.DefineVariable(fCollator, v.data(), typkind_text, 0), -5);
    EXPECT_EQ(unicode.CountVariables() + legacy.CountVariables(), 0);

    // Re-declaring converts the value, and counts a change.
    const auto w = Name("w");
    champvar three = Real(3);
    legacy.SetValue(fCollator, w.data(), &three, 0);
    ASSERT_EQ(legacy.DefineVariable(fCollator, w.data(), typkind_string, 10), 0);
    champvar got;
    uint32_t counter = 0;
    legacy.GetValue(fCollator, w.data(), &got, nullptr, &counter);
    EXPECT_EQ(got.kind, typkind_string);
    EXPECT_EQ(int16_t(got.u.string.width), 10);
    EXPECT_EQ(counter, 2u);

    // A text given to a Unicode store becomes Unicode text, and legacy text outside it.
    champvar legacyText;
    legacyText.kind = typkind_legacyText;
    legacyText.flags = 0;
    legacyText.u.text = ccrecord{0, nullptr};
    ASSERT_TRUE(legacyText.u.text.Assign("ab", 2));
    ASSERT_EQ(unicode.SetValue(fCollator, Name("t").data(), &legacyText, kSetValueGive), 0);
    unicode.GetValue(fCollator, Name("t").data(), &got, nullptr, nullptr);
    EXPECT_EQ(got.kind, typkind_text);
    DisposeCV(&got);
    champvar unicodeText = Text("cd");
    ASSERT_EQ(legacy.SetValue(fCollator, Name("t").data(), &unicodeText, 0), 0);
    legacy.GetValue(fCollator, Name("t").data(), &got, nullptr, nullptr);
    EXPECT_EQ(got.kind, typkind_legacyText);
    DisposeCV(&got);
    DisposeCV(&unicodeText);

    // Declaring with a value: a new name only.
    int32_t error = 1;
    champvar five = Real(5);
    VZqVariable* made = unicode.DefineAndSetValue(fCollator, Name("d").data(), typkind_longint, &five,
                                                  kSetValueAdapt, &error);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(made->GetAttributedValue()->value.kind, typkind_longint);
    EXPECT_EQ(int32_t(made->GetAttributedValue()->value.u.longint), 5);
    EXPECT_EQ(unicode.DefineAndSetValue(fCollator, Name("D").data(), typkind_real, &five, 0, &error), made);
    EXPECT_EQ(error, -5);
}

TEST_F(VariableStore, RemovesTheTemporaryVariablesOfOneForm) {
    VZqVariables store(true);
    for (const char* name : {"$form_1A_1", "$form_1A_2", "$form_1B_x", "$form_1a_3", "kept"}) {
        champvar v = Real(1);
        store.SetValue(fCollator, Name(name).data(), &v, 0);
    }
    store.RemoveVariablesWithPrefix(fCollator, nuxo::VString("$form_1A_"));
    std::vector<nuxo::VString> names;
    store.GetVariableNames(names);
    std::vector<std::string> left;
    for (const auto& name : names) left.push_back(token_test::ToUTF8(name));
    EXPECT_EQ(left, (std::vector<std::string>{"$form_1a_3", "$form_1B_x", "kept"}));
    // The removed ones are gone from the hash too; a new one of the same name starts afresh.
    EXPECT_FALSE(store.GetValue(fCollator, Name("$form_1A_1").data(), nullptr, nullptr, nullptr));
    champvar v = Real(2);
    store.SetValue(fCollator, Name("$form_1A_1").data(), &v, 0);
    EXPECT_EQ(Counter(store, "$form_1A_1"), 1u);
}
