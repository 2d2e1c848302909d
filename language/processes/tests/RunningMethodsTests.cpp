// Project methods stored as text and run by name through the language context: the error handler,
// the headless report, the system variables and the binding of declared parameters.
#include "MethodTestSupport.h"

#include <algorithm>
#include <cstring>

#include "CVConversions.h"
#include "CommandArguments.h"
#include "InterpreterOperands.h"
#include "calculLink.h"
#include "runtimezqLink.h"
#include "LegacyServices.h"
#include "VErrorZq.h"
#include "VZqVariables.h"
#include "cctLink.h"
#include "nuxo/VErrorContext.h"

using method_test::MethodTest;
using method_test::StValue;

namespace {

// Declaration command numbers.
constexpr int32_t kLongint = 282, kReal = 285, kText = 284;

std::string Text(const champvar* value) {
    nuxo::VString text;
    CVToString(value, text);
    return token_test::ToUTF8(text);
}

}  // namespace

TEST_F(MethodTest, TheHandlerSeesTheFailingLineAndTheMethodGoesOn) {
    Store("Handler", "seen:=Error\rhandled:=1");
    Store("Main", "before:=1\r$r:=+5\rafter:=2");
    fContext->SetOnErrorCallback(nuxo::VString("Handler"));
    fContext->SetOnErrorCallbackEnabled(true);
    EXPECT_EQ(Run("Main"), 0);
    EXPECT_EQ(Real("seen"), 50);
    EXPECT_EQ(Real("handled"), 1);
    EXPECT_EQ(Real("Error line"), 2);
    EXPECT_EQ(Real("after"), 2);
    StValue method;
    ASSERT_TRUE(GetVariable("Error method", method));
    EXPECT_EQ(Text(method.get()), "Main");
    StValue formula;
    ASSERT_TRUE(GetVariable("Error formula", formula));
    EXPECT_NE(Text(formula.get()).find("+5"), std::string::npos) << Text(formula.get());
    // The handler is enabled again and no error is left for the caller.
    EXPECT_TRUE(fContext->IsOnErrorCallbackEnabled());
    EXPECT_FALSE(fContext->IsExecutingOnErrorCallback());
    EXPECT_EQ(fContext->GetError(), 0);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(MethodTest, HeadlessWithoutHandlerTheErrorIsLoggedAndTheProcessAborted) {
    VZqApplication::SetHeadLess(true);
    Store("Main", "before:=1\r$r:=+5\rafter:=2");
    EXPECT_EQ(Run("Main"), -1000);
    EXPECT_TRUE(fContext->IsAborting());
    StValue after;
    EXPECT_FALSE(GetVariable("after", after));
    auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].level, nuxo::EML_Error);
    EXPECT_EQ(reports[0].signature, uint32_t(nuxo::MakeOsType("HDLS")));
    // No texts are installed here: the description falls back to the empty system text.
    nuxo::VString description;
    VSyntaxErrorZq(50, 0, nullptr, nullptr, -1).GetErrorDescription(description);
    EXPECT_EQ(reports[0].text, "(Error: #50 " + token_test::ToUTF8(description) +
                                   ")[{\"type\":\"projectMethod\",\"name\":\"Main\",\"line\":2,\"database\":\"Catalogue\"}]");

    // A handler that cannot be found: -10508 for it, then -10532 naming it, reported at once.
    fContext->CancelAbort();
    fContext->SetOnErrorCallback(nuxo::VString("Missing"));
    fContext->SetOnErrorCallbackEnabled(true);
    EXPECT_EQ(Run("Main"), -1000);
    reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text.rfind("(Error: #-10532 ", 0), 0u) << reports[0].text;
    EXPECT_NE(reports[0].text.find("Missing"), std::string::npos);
}

TEST_F(MethodTest, SystemVariablesExistFrozenWithTheirValues) {
    struct Case {
        const char* name;
        uint8_t kind;
        double value;
    } cases[] = {{"OK", typkind_longint, 0},         {"FldDelimit", typkind_longint, 9},
                 {"RecDelimit", typkind_longint, 13}, {"Error", typkind_longint, 0},
                 {"FLDdelimit", typkind_longint, 9}};  // names compare without case
    for (const Case& c : cases) {
        StValue value;
        uint32_t attributes = 0;
        ASSERT_TRUE(fContext->GetVariable(kVariableProcess, method_test::TokenName(c.name).data(), 0, value.get(),
                                          &attributes))
            << c.name;
        EXPECT_EQ(value->kind, c.kind) << c.name;
        EXPECT_EQ(int32_t(value->u.longint), c.value) << c.name;
        EXPECT_EQ(attributes & 1, 1u) << c.name;  // frozen
    }
    StValue document;
    uint32_t attributes = 0;
    ASSERT_TRUE(fContext->GetVariable(kVariableProcess, method_test::TokenName("Document").data(), 0, document.get(),
                                      &attributes));
    EXPECT_EQ(document->kind, typkind_text);
    EXPECT_EQ(Text(document.get()), "");
    EXPECT_EQ(attributes & 1, 1u);

    // Frozen: a real stored in OK becomes a longint; the OK data source reads it.
    Store("Set", "OK:=1.6\rFldDelimit:=300\rDocument:=\"a.txt\"");
    EXPECT_EQ(Run("Set"), 0);
    StValue ok;
    ASSERT_TRUE(GetVariable("OK", ok));
    EXPECT_EQ(ok->kind, typkind_longint);
    EXPECT_EQ(fContext->GetOKVariable(), 1);
    fContext->SetOKVariable(false);
    EXPECT_EQ(Real("OK"), 0);
    uint16_t field = 0, record = 0;
    fContext->GetImportDelimiters(&field, &record);
    EXPECT_EQ(field, 44);  // the low byte of 300
    EXPECT_EQ(record, 13);
    fContext->SetDocumentVariable(nuxo::VString("b.txt"));
    StValue written;
    ASSERT_TRUE(GetVariable("Document", written));
    EXPECT_EQ(Text(written.get()), "b.txt");
}

TEST_F(MethodTest, DeclaredParametersBindToLocals) {
    // A named result with no values passed still returns; what the caller preset is disposed of.
    Store("Result", "$r:=7", {{nuxo::VString("r"), kReal, nuxo::VString()}});
    StValue result;
    VStringToCV(nuxo::VString("preset"), result.get());
    champvar* params[1] = {result.get()};
    EXPECT_EQ(Run("Result", 0, params), 0);
    EXPECT_EQ(params[0], result.get());
    ASSERT_EQ(result->kind, typkind_real);
    EXPECT_EQ(double(result->u.real), 7);

    // An unnamed declared result becomes an empty value of its kind.
    Store("Unnamed", "x:=1", {{nuxo::VString(), kText, nuxo::VString()}});
    StValue unnamed;
    champvar* unnamedParams[1] = {unnamed.get()};
    EXPECT_EQ(Run("Unnamed", 0, unnamedParams), 0);
    EXPECT_EQ(unnamed->kind, typkind_text);
    EXPECT_EQ(unnamed->flags, 1);

    // An array passed to a typed parameter raises 54 on the caller; the others still bind. A
    // declared parameter beyond the values passed is not bound.
    Store("Params", "gotB:=$b\rgotC:=$c",
          {{nuxo::VString(), 0, nuxo::VString()},
           {nuxo::VString("a"), kLongint, nuxo::VString()},
           {nuxo::VString("b"), kReal, nuxo::VString()},
           {nuxo::VString("c"), kReal, nuxo::VString()}});
    fContext->SetOnErrorCallback(nuxo::VString("Nothing"));
    fContext->SetOnErrorCallbackEnabled(true);  // errors copied, not shown
    StValue none, array, real;
    BuildEmptyCV(typkind_arrayLongint, 0, array.get());
    real->kind = typkind_real;
    real->u.real = 2.5;
    champvar* values[3] = {none.get(), array.get(), real.get()};
    EXPECT_EQ(Run("Params", 2, values), 0);
    EXPECT_EQ(GetErrorZqFromErrorContext(fContext->GetLastErrors()), 54);
    EXPECT_EQ(Real("gotB"), 2.5);
    StValue gotC;
    EXPECT_FALSE(GetVariable("gotC", gotC));
    // The caller's slots are its own again: the array stayed, the real moved into the local.
    EXPECT_EQ(values[1], array.get());
    EXPECT_EQ(values[2], real.get());
    EXPECT_EQ(array->kind, typkind_arrayLongint);
    EXPECT_EQ(real->kind, typkind_undefined);
}

TEST_F(MethodTest, AFormulaEvaluatedInAnEarlierFrameSeesThatFramesLocals) {
    fRoot->SetFormulaCacheSize(4);
    calcrec** formula = fContext->GetCachedFormula(nullptr, nuxo::VString("$x*10"), false);
    ASSERT_NE(formula, nullptr);
    // Two frames, the outer one first, each with its own $x.
    calcblock outerBlock(fContext, nullptr, -1, nullptr), innerBlock(fContext, nullptr, -1, nullptr);
    cctLink outer, inner, gone;
    outer.context = inner.context = gone.context = fContext;
    outer.block = &outerBlock;
    inner.block = &innerBlock;
    gone.block = &innerBlock;
    auto* outerLocals = new VZqVariables(true);
    auto* innerLocals = new VZqVariables(true);
    const std::vector<uint8_t> name = method_test::TokenName("x");  // locals are named without "$"
    fContext->PushCctLink(&outer, outerLocals, nullptr, nullptr);
    champvar value{};
    value.kind = typkind_real;
    value.u.real = 1;
    ASSERT_EQ(fContext->SetContextVariable(kVariableLocal, name.data(), 0, &value, 0, nullptr), 0);
    fContext->PushCctLink(&inner, innerLocals, nullptr, nullptr);
    value.u.real = 2;
    ASSERT_EQ(fContext->SetContextVariable(kVariableLocal, name.data(), 0, &value, 0, nullptr), 0);
    const uint32_t innerStamp = fContext->GetCurrentStackStamp();

    StValue result;
    EXPECT_EQ(fContext->ExecuteFormulaInArbitraryStackFrame(&outer, formula, result.get()), 0);
    EXPECT_EQ(int(result->kind), typkind_real);
    EXPECT_EQ(double(result->u.real), 10);
    effcv(result.get());
    EXPECT_EQ(fContext->ExecuteFormulaInArbitraryStackFrame(&inner, formula, result.get()), 0);
    EXPECT_EQ(double(result->u.real), 20);
    // A frame no longer on the stack: nothing is evaluated and the stack stays as it was.
    effcv(result.get());
    EXPECT_EQ(fContext->ExecuteFormulaInArbitraryStackFrame(&gone, formula, result.get()), 0);
    EXPECT_EQ(int(result->kind), typkind_undefined);
    EXPECT_EQ(fContext->GetStack()->GetCount(), 2);
    EXPECT_EQ(fContext->GetCurrentStackStamp(), innerStamp);

    fContext->PopCctLink(&inner);
    fContext->PopCctLink(&outer);
    innerLocals->Release();
    outerLocals->Release();
}

TEST_F(MethodTest, AMethodNameArgumentNamesARunnableMethodOfTheDatabase) {
    Store("DoIt", "x:=1");
    champvar name{}, other{}, number{};
    VStringToCV(nuxo::VString("doit"), &name);
    VStringToCV(nuxo::VString("Missing"), &other);
    number.kind = typkind_longint;
    number.u.longint = 3;
    champvar* values[] = {&name, &other, &number};
    void* slots[] = {values[0], values[1], values[2]};
    calcblock block(fContext, nullptr, -1, nullptr);
    runtimezqLink link;
    link.block = &block;
    link.args = slots;
    link.argCount = 3;
    auto lastError = [] {
        int16_t code = GetLanguageErrorCode(nuxo::VTask::GetLastError());
        nuxo::VTask::FlushErrors();
        return code;
    };
    ILanguageMethod* method = RetainMethodInfoParam(&link, 1, false);
    ASSERT_NE(method, nullptr);
    nuxo::VString found;
    method->GetName(found);
    EXPECT_EQ(token_test::ToUTF8(found), "DoIt");
    method->Release();
    EXPECT_EQ(lastError(), 0);
    // Another name, a number or an absent argument: -10728, unless optional.
    for (int32_t index : {2, 3, 4}) {
        EXPECT_EQ(RetainMethodInfoParam(&link, index, false), nullptr);
        EXPECT_EQ(lastError(), -10728) << index;
        EXPECT_EQ(RetainMethodInfoParam(&link, index, true), nullptr);
        EXPECT_EQ(lastError(), 0);
    }
    fContext->SetError(0);
    effcv(&name);
    effcv(&other);
}

TEST_F(MethodTest, DeclarationsGiveVariablesAndParametersTheirKind) {
    // A variable named by a run-time token, then by a plain process-variable token.
    champoper_runtime variable{};
    variable.type = tokenVariable;
    variable.payload[0] = kVariableProcess;
    const std::vector<uint8_t> name = method_test::TokenName("count");
    std::memcpy(variable.payload + 14, name.data(), name.size());
    calcblock block(fContext, nullptr, -1, nullptr);
    EXPECT_EQ(DefineVariable(&variable, &block, fContext, typkind_longint, 0), 0);
    StValue value;
    ASSERT_TRUE(GetVariable("count", value));
    EXPECT_EQ(int(value->kind), typkind_longint);
    champoper_runtime plain{};
    plain.type = variab;
    const std::vector<uint8_t> other = method_test::TokenName("label");
    std::memcpy(plain.payload, other.data(), other.size());
    EXPECT_EQ(DefineVariable(&plain, &block, fContext, typkind_text, 0), 0);
    StValue label;
    ASSERT_TRUE(GetVariable("label", label));
    EXPECT_EQ(int(label->kind), typkind_text);

    // Parameter 1 alone, then every parameter from 2 on (-2); the result (0) stays as it was.
    champvar values[4];
    for (champvar& v : values) {
        v.kind = typkind_real;
        v.flags = 0;
        v.u.real = 2;
    }
    champvar* params[] = {&values[0], &values[1], &values[2], &values[3]};
    calcblock method(fContext, nullptr, 3, params);
    champoper_runtime parameter{};
    parameter.type = parametre;
    const struct {
        int16_t number;
        std::vector<uint8_t> longints;  // which of the four are longints afterwards
    } cases[] = {{1, {0, 1, 0, 0}}, {-2, {0, 1, 1, 1}}, {-9, {0, 1, 1, 1}}};
    for (const auto& c : cases) {
        WriteTokenInt16(parameter.payload, c.number);
        EXPECT_EQ(DefineVariable(&parameter, &method, fContext, typkind_longint, 0), 0);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(values[i].kind == typkind_longint, c.longints[i] != 0) << c.number << " " << i;
            if (values[i].kind == typkind_longint) {
                EXPECT_EQ(int32_t(values[i].u.longint), 2);
            }
        }
    }
}

TEST_F(MethodTest, CommandsFindTheHostDatabaseThroughTheRoots) {
    method_test::CatalogueDatabase component;
    VDBLanguageRoot_interpreted* componentRoot = VDBLanguageRoot_interpreted::Create(&component, fRoot);
    VDBLanguageContext* componentContext = componentRoot->CreateContext(fContext, fIntl);
    ASSERT_NE(componentContext, nullptr);
    fDatabase.fRemote = true;
    for (VDBLanguageContext* context : {static_cast<VDBLanguageContext*>(fContext), componentContext}) {
        calcblock block(context, nullptr, -1, nullptr);
        runtimezqLink link;
        link.block = &block;
        EXPECT_EQ(link.GetHostDatabase(), &fDatabase);
        EXPECT_EQ(link.IsHostDatabaseRemote(), context == fContext);
    }
    runtimezqLink outside;
    EXPECT_EQ(outside.GetHostDatabase(), nullptr);
    EXPECT_FALSE(outside.IsHostDatabaseRemote());
    componentContext->Release();
    componentRoot->Release();
}

TEST_F(MethodTest, ArgumentValuesComeFromTheContextsPool) {
    std::vector<champvar*> freed;
    for (int i = 0; i < 21; ++i) freed.push_back(fContext->AllocateChampvar());
    for (champvar* value : freed) fContext->FreeChampvar(value);
    fContext->FreeChampvar(nullptr);
    // The last block freed comes back first; the pool keeps 20, the 21st went back to the heap.
    std::vector<champvar*> again;
    for (int i = 0; i < 20; ++i) again.push_back(fContext->AllocateChampvar());
    EXPECT_EQ(again[0], freed[19]);
    for (champvar* value : again) EXPECT_NE(std::find(freed.begin(), freed.begin() + 20, value), freed.begin() + 20);
    for (champvar* value : again) fContext->FreeChampvar(value);
    // Command calls take their argument values from it and give them back.
    fContext->SetLanguage(*sEnglish);
    Store("Lengths", "n:=Length(\"abc\")+Length(\"de\")");
    EXPECT_EQ(Run("Lengths"), 0);
    EXPECT_EQ(Real("n"), 5);
}
