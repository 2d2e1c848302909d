// Statements run from method text: assignments by the kinds of their targets, the statement
// loop's error hand-off and abort, constants by text mode, and the stack guard.
#include <gtest/gtest.h>

#include <string>

#include "CVConversions.h"
#include "InterpreterTestSupport.h"
#include "LanguageErrors.h"
#include "VUniToMacConverter.h"
#include "VZqVariables.h"
#include "calculLink.h"
#include "nuxo/VString.h"
#include "nuxo/VTask.h"

using interpreter_test::MethodTest;
using interpreter_test::Name;
using interpreter_test::StMethod;
using interpreter_test::TestContext;

namespace {

std::string Utf8(const champvar& v) {
    nuxo::VString s;
    if (!CVToString(&v, s)) return "<not a text>";
    return token_test::ToUTF8(s);
}

champvar Kind(uint8_t kind) {
    champvar v;
    v.kind = kind;
    v.flags = 0;
    return v;
}

// The legacy character set as the program ships it, before any test converts a text: a script
// whose file is not found stays without a converter for the life of the program.
class StagedConverters : public ::testing::Environment {
public:
    void SetUp() override {
        VUniToMacConverter::SetLanguageSupportFolder(std::string(ZQ_STAGED_RESOURCES) + "Language Support/");
        SetDefaultScript(0);
    }
};
::testing::Environment* const sStagedConverters = ::testing::AddGlobalTestEnvironment(new StagedConverters);

}  // namespace

using Assignments = MethodTest;
using StatementLoop = MethodTest;

TEST_F(Assignments, TakeTheKindOfANewOrUntypedVariable) {
    EXPECT_EQ(Run(u"$x:=3\r$h:=0x5\r$t:=\"a\"+\"b\""), 0);
    champvar x = Get("$x");
    EXPECT_EQ(x.kind, typkind_real);
    champvar h = Get("$h");
    EXPECT_EQ(h.kind, typkind_longint);
    champvar t = Get("$t");
    EXPECT_EQ(Utf8(t), "ab");
    DisposeCV(&t);

    // An untyped longint receiving a real becomes a real.
    EXPECT_EQ(Run(u"$h:=2.5"), 0);
    h = Get("$h");
    EXPECT_EQ(h.kind, typkind_real);
    EXPECT_EQ(double(h.u.real), 2.5);

    // An undefined value creates nothing.
    EXPECT_EQ(Run(u"$new:=$never"), 0);
    EXPECT_FALSE(fContext->Store(0)->GetValue(nullptr, Name("new").data(), nullptr, nullptr, nullptr));

    // An integer 64 bits arrives as a real.
    champvar result = Kind(typkind_undefined);
    champvar big = Kind(typkind_long8);
    big.u.long8 = int64_t(1) << 40;
    champvar* params[] = {&result, &big};
    EXPECT_EQ(Run(u"$big:=$1", 1, params), 0);
    champvar got = Get("$big");
    EXPECT_EQ(got.kind, typkind_real);
    EXPECT_EQ(double(got.u.real), 1099511627776.0);

    // The process and interprocess scopes have stores of their own.
    EXPECT_EQ(Run(u"counter:=1\r<>shared:=2\r$r:=counter+<>shared"), 0);
    got = Get("$r");
    EXPECT_EQ(double(got.u.real), 3.0);
    EXPECT_EQ(fContext->Store(1)->CountVariables(), 1);
    EXPECT_EQ(fContext->Store(2)->CountVariables(), 1);
}

TEST_F(Assignments, ATypedVariableKeepsItsKind) {
    auto* collator = fContext->GetCollator();
    ASSERT_EQ(fContext->Store(0)->DefineVariable(collator, Name("l").data(), typkind_longint, 0), 0);
    for (auto [text, expected] : {std::pair{u"$l:=2.5", 2}, std::pair{u"$l:=3.5", 4}, std::pair{u"$l:=-2.5", -2}}) {
        EXPECT_EQ(Run(text), 0);
        champvar l = Get("$l");
        ASSERT_EQ(l.kind, typkind_longint);
        EXPECT_EQ(int32_t(l.u.longint), expected);
    }
    // A value that cannot take the kind: 54, and the variable keeps its value.
    EXPECT_EQ(Run(u"$l:=\"x\""), 54);
    champvar l = Get("$l");
    EXPECT_EQ(int32_t(l.u.longint), -2);

    // Null goes only where a variable can hold it.
    champvar result = Kind(typkind_undefined);
    champvar null = Kind(typkind_null);
    champvar* params[] = {&result, &null};
    EXPECT_EQ(Run(u"$text:=\"a\"\r$text:=$1", 1, params), -10718);
    champvar text = Get("$text");
    EXPECT_EQ(Utf8(text), "a");
    DisposeCV(&text);
    EXPECT_EQ(Run(u"$fresh:=$1", 1, params), -10718);
}

TEST_F(Assignments, ArraysElementsCharactersAndParameters) {
    auto* collator = fContext->GetCollator();
    champvar array;
    BuildEmptyCV(typkind_arrayLongint, 0, &array);
    ASSERT_EQ(SetArrayCVElem(&array, 5, -1, nullptr, 0), eDS_BadIndex);  // an empty array: no element 5
    ASSERT_EQ(fContext->Store(0)->ReplaceValue(collator, Name("arr").data(), &array), 0);
    // A number selects an element; anything else is refused.
    EXPECT_EQ(Run(u"$arr:=3"), 0);
    VZqAttributedValue* record = fContext->Store(0)->GetVariableAttributedValue(collator, Name("arr").data());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(int16_t(record->value.u.array.current), 3);
    EXPECT_EQ(Run(u"$arr:=\"x\""), 54);
    EXPECT_EQ(Run(u"$r:=$arr"), 0);  // read whole: the selected element's number
    champvar r = Get("$r");
    EXPECT_EQ(double(r.u.real), 3.0);
    // An element index on a variable that is neither an array nor a blob: 52.
    EXPECT_EQ(Run(u"$n:=1\r$n{1}:=2"), 52);

    EXPECT_EQ(Run(u"$t:=\"hello\"\r$t[[2]]:=\"A\"\r$c:=$t[[5]]"), 0);
    champvar t = Get("$t");
    EXPECT_EQ(Utf8(t), "hAllo");
    DisposeCV(&t);
    champvar c = Get("$c");
    EXPECT_EQ(Utf8(c), "o");
    DisposeCV(&c);
    EXPECT_EQ(Run(u"$c:=$t[[9]]"), 53);
    EXPECT_EQ(Run(u"$c:=$t[[0]]"), 53);
    EXPECT_EQ(Run(u"$c:=$n[[1]]"), 8);

    // Parameters: the result and a typed parameter; one beyond those passed reads undefined and
    // takes nothing.
    champvar result = Kind(typkind_undefined);
    champvar typed = Kind(typkind_longint);
    typed.u.longint = 0;
    typed.flags = 1;
    champvar* params[] = {&result, &typed};
    EXPECT_EQ(Run(u"$0:=$1+5\r$1:=2.5\r$2:=9\r$u:=$2", 1, params), 0);
    EXPECT_EQ(result.kind, typkind_real);
    EXPECT_EQ(double(result.u.real), 5.0);
    EXPECT_EQ(typed.kind, typkind_longint);
    EXPECT_EQ(int32_t(typed.u.longint), 2);
    EXPECT_EQ(typed.flags, 1);
    EXPECT_FALSE(fContext->Store(0)->GetValue(collator, Name("u").data(), nullptr, nullptr, nullptr));
    // The computed form.
    EXPECT_EQ(Run(u"${1}:=7\r$v:=${0+1}", 1, params), 0);
    champvar v = Get("$v");
    EXPECT_EQ(v.kind, typkind_longint);
    EXPECT_EQ(int32_t(v.u.longint), 7);
}

TEST_F(Assignments, BlobBytesAndPointerChains) {
    auto* collator = fContext->GetCollator();
    champvar blob;
    BuildEmptyCV(typkind_blob, 0, &blob);
    blob.u.blob.handle = nouvhandle(2);
    blob.u.blob.size = 2;
    (*blob.u.blob.handle)[0] = 7;
    (*blob.u.blob.handle)[1] = 9;
    ASSERT_EQ(fContext->Store(0)->ReplaceValue(collator, Name("b").data(), &blob), 0);
    // A byte reads as a longint; an index at the size is outside.
    EXPECT_EQ(Run(u"$x:=$b{0}\r$b{1}:=300"), 0);
    champvar x = Get("$x");
    EXPECT_EQ(x.kind, typkind_longint);
    EXPECT_EQ(int32_t(x.u.longint), 7);
    VZqAttributedValue* record = fContext->Store(0)->GetVariableAttributedValue(collator, Name("b").data());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(uint8_t((*record->value.u.blob.handle)[1]), 300 % 256);
    EXPECT_EQ(Run(u"$x:=$b{2}"), 53);
    EXPECT_EQ(Run(u"$b{2}:=1"), 53);

    // A pointer to a pointer followed by "->" twice reaches the variable, to read and to write.
    EXPECT_EQ(Run(u"$v:=1\r$p:=->$v\r$pp:=->$p\r$r:=$pp->->\r$pp->->:=5"), 0);
    EXPECT_EQ(double(Get("$r").u.real), 1.0);
    EXPECT_EQ(double(Get("$v").u.real), 5.0);
    champvar pp = Get("$pp");
    EXPECT_EQ(pp.kind, typkind_pointer);
    DisposeCV(&pp);
}

TEST_F(Assignments, LinesThatAssignNothing) {
    EXPECT_EQ(Run(u"$x"), 37);
    EXPECT_EQ(Run(u"$x:=1:=2"), 49);
    EXPECT_EQ(Run(u"(1+2)"), 0);  // evaluated by no one: runs nothing
}

TEST_F(StatementLoop, RunsLinesInOrderAndSkipsEmptyOnes) {
    StMethod empty;
    calcblock block(fContext, nullptr, -1, nullptr);
    cctLink none(fContext, &block, empty.Get());
    fContext->SetError(12);
    EXPECT_EQ(cct_interpreted(none), 0);  // no lines: nothing runs, and the code starts cleared

    EXPECT_EQ(Run(u"// a comment\r\r$a:=1\r$a:=$a+1  // two\r$b:=$a*10"), 0);
    champvar b = Get("$b");
    EXPECT_EQ(double(b.u.real), 20.0);
    EXPECT_EQ(Run(u"$a:=2\rIf ($a=2)\r$a:=3\rEnd if"), 0);
    EXPECT_EQ(double(Get("$a").u.real), 3.0);
}

TEST_F(StatementLoop, HandsAFailingLineToTheErrorHandler) {
    fContext->fHandlerEnabled = true;
    EXPECT_EQ(Run(u"$a:=1\r$r:=+5\r$b:=2"), 0);
    ASSERT_EQ(fContext->fHandled.size(), 1u);
    EXPECT_EQ(fContext->fHandled[0].first, 50);
    EXPECT_EQ(fContext->fHandled[0].second, 2);  // the handler sees the failing line
    champvar b = Get("$b");
    EXPECT_EQ(double(b.u.real), 2.0);

    // Without a handler the method stops at the failing line.
    fContext->fHandlerEnabled = false;
    EXPECT_EQ(Run(u"$c:=1\r$r:=+5\r$d:=2"), 50);
    EXPECT_EQ(Get("$d").kind, typkind_undefined);

    // A handler that aborts the process: the method ends with -1000.
    fContext->fHandlerEnabled = true;
    fContext->fAbortInHandler = true;
    EXPECT_EQ(Run(u"$r:=+5\r$e:=2"), -1000);
    EXPECT_EQ(Get("$e").kind, typkind_undefined);
}

TEST_F(StatementLoop, StopsWhenTheProcessAborts) {
    fContext->fAbortAtLine = 2;
    fContext->fHandlerEnabled = true;  // an abort never goes to the handler
    EXPECT_EQ(Run(u"$a:=1\r$b:=2\r$c:=3"), -1000);
    EXPECT_EQ(Get("$b").kind, typkind_real);  // the line that noticed ran first
    EXPECT_EQ(Get("$c").kind, typkind_undefined);
    EXPECT_TRUE(fContext->fHandled.empty());
}

TEST_F(StatementLoop, StringConstantsFollowTheTextMode) {
    TestContext legacy(*sEnglish, false);
    struct StSwap {
        TestContext*& slot;
        TestContext* saved;
        ~StSwap() { slot = saved; }
    } swap{fContext, fContext};
    fContext = &legacy;
    EXPECT_EQ(Run(u"$s:=\"abc\"\r$e:=\"\u00e9\""), 0);
    champvar s = Get("$s");
    ASSERT_EQ(s.kind, typkind_string);
    EXPECT_EQ(int16_t(s.u.string.width), 255);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.u.string.text + 1), s.u.string.text[0]), "abc");
    champvar e = Get("$e");
    ASSERT_EQ(e.kind, typkind_string);
    ASSERT_EQ(e.u.string.text[0], 1);
    EXPECT_EQ(e.u.string.text[1], 0x8E);  // Mac Roman
    fContext = swap.saved;

    EXPECT_EQ(Run(u"$s:=\"abc\""), 0);
    s = Get("$s");
    EXPECT_EQ(s.kind, typkind_text);
    DisposeCV(&s);
}

TEST_F(StatementLoop, NestingPastTheStackMarginEndsInAnError) {
    std::u16string text = u"$r:=";
    text += std::u16string(3000, u'(') + u"1" + std::u16string(3000, u')');
    int16_t code = 0;
    champvar r = Kind(typkind_undefined);
    // A task with a small stack, so that the margin is reached long before the line ends.
    auto* task = new nuxo::VTask(256 * 1024, nuxo::eTaskStylePreemptive, [&] {
        code = Run(text);
        r = Get("$r");
    });
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(task->WaitForDeath(60000));
    task->Release();
    EXPECT_EQ(code, -9996);
    EXPECT_EQ(r.kind, typkind_undefined);

    // Within the margin the same nesting evaluates.
    EXPECT_EQ(Run(u"$r:=" + std::u16string(50, u'(') + u"1" + std::u16string(50, u')')), 0);
    r = Get("$r");
    EXPECT_EQ(double(r.u.real), 1.0);
}

TEST_F(StatementLoop, ADeclaredResultReachesTheCallersSlot) {
    // What a #DECLARE line does to the frame: its parameters become a copy whose element 0 is the
    // declared result. Here the copy is swapped in before the first line.
    champvar preset;
    preset.kind = typkind_undefined;
    VStringToCV(nuxo::VString("preset by the caller"), &preset);
    champvar declared;
    declared.kind = typkind_undefined;
    VStringToCV(nuxo::VString("declared result"), &declared);
    champvar* entry[] = {&preset};
    champvar* copy[] = {&declared};
    fContext->fOnLine = [&](cctLink& frame) {
        if (frame.line == 1) frame.params = copy;
    };
    EXPECT_EQ(Run(u"$a:=1", 0, entry), 0);
    EXPECT_EQ(Utf8(preset), "declared result");  // the preset text was disposed, not leaked
    EXPECT_EQ(declared.kind, typkind_undefined);  // moved, not copied
    DisposeCV(&preset);
}
