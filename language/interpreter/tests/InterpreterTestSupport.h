// Running method text in the interpreter's tests: a language context holding a store per scope,
// an error-handler hook and an abort switch, and a fixture that tokenizes text (lines separated
// by CR) with the line parser and runs it through the statement loop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CParser.h"
#include "EnglishDictionaryTestSupport.h"
#include "FakeLanguageDatabase.h"
#include "VDBLanguageContext.h"
#include "VZqTokenStringMap.h"
#include "VZqTokens.h"
#include "VZqVariables.h"
#include "calcblock.h"
#include "cctLink.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VTask.h"

namespace interpreter_test {

// A token string of a name.
inline std::vector<uint8_t> Name(const std::string& name) {
    std::vector<uint8_t> t(name.size() + 1);
    t[0] = uint8_t(name.size());
    for (size_t i = 0; i < name.size(); ++i) t[i + 1] = uint8_t(name[i]);
    return t;
}

class TestContext : public VDBLanguageContext {
public:
    explicit TestContext(const VLegacyLanguage& language, bool unicode = true)
        : VDBLanguageContext(language, false), fUnicode(unicode) {
        for (auto& store : fStores) store = new VZqVariables(unicode);
    }
    ~TestContext() override {
        for (auto* store : fStores) store->Release();
    }

    VZqVariables* Store(uint8_t scope) const { return scope < 3 ? fStores[scope] : nullptr; }

    bool IsAborting() const override { return fAborting; }
    bool IsOnErrorCallbackEnabled() const override { return fHandlerEnabled; }
    void ExecuteOnErrorCallback(int16_t code) override {
        fHandled.push_back({code, fFrame == nullptr ? 0 : fFrame->line});
        if (fAbortInHandler) fAborting = true;
    }
    void CheckTaskThingsToDo() override {
        if (fOnLine && fFrame != nullptr) fOnLine(*fFrame);
        ++fLinesStarted;
        if (fAbortAtLine > 0 && fLinesStarted >= fAbortAtLine) fAborting = true;
    }
    bool IsUnicode() const override { return fUnicode; }
    VZqTokenStringMap* GetTokenStringMap() override { return &fStrings; }

    bool GetContextVariable(uint8_t scope, const uint8_t* name, uint32_t, champvar* outValue, uint32_t* outAttributes,
                            uint32_t* outCounter) override {
        VZqVariables* store = Store(scope);
        if (store == nullptr)
            return VDBLanguageContext::GetContextVariable(scope, name, 0, outValue, outAttributes, outCounter);
        return store->GetValue(GetCollator(), name, outValue, outAttributes, outCounter);
    }
    int32_t SetContextVariable(uint8_t scope, const uint8_t* name, uint32_t, champvar* value, uint32_t options,
                               const uint32_t* counter) override {
        VZqVariables* store = Store(scope);
        return store == nullptr ? -1 : store->SetValue(GetCollator(), name, value, options, counter);
    }
    int32_t ReplaceContextVariable(uint8_t scope, const uint8_t* name, uint32_t, champvar* value) override {
        VZqVariables* store = Store(scope);
        return store == nullptr ? -1 : store->ReplaceValue(GetCollator(), name, value);
    }
    VZqAttributedValue* GetContextVariableAttributedValue(uint8_t scope, const uint8_t* name, uint32_t) override {
        VZqVariables* store = Store(scope);
        return store == nullptr ? nullptr : store->GetVariableAttributedValue(GetCollator(), name);
    }

    bool fAborting = false;
    bool fAbortInHandler = false;
    bool fHandlerEnabled = false;
    int32_t fAbortAtLine = 0;
    int32_t fLinesStarted = 0;
    // The codes handed to the error handler and the line the handler saw.
    std::vector<std::pair<int16_t, int32_t>> fHandled;
    cctLink* fFrame = nullptr;
    // Called before each line with the running frame.
    std::function<void(cctLink&)> fOnLine;

private:
    bool fUnicode;
    VZqVariables* fStores[3] = {};
    VZqTokenStringMap fStrings;
};

// Tokenized method text, freed at the end of the test.
class StMethod {
public:
    StMethod() : fTokens(VZqTokens::Create()) {}
    ~StMethod() { fTokens->Release(); }
    StMethod(const StMethod&) = delete;
    StMethod& operator=(const StMethod&) = delete;
    VZqTokens* Get() const { return fTokens; }

private:
    VZqTokens* fTokens;
};

class MethodTest : public token_test::EnglishDictionaryTest {
protected:
    void SetUp() override {
        EnglishDictionaryTest::SetUp();
        fContext = new TestContext(*sEnglish);
    }
    void TearDown() override {
        // Errors a test left pending would pass to the next one.
        if (nuxo::VErrorTaskContext* errors = nuxo::VTask::GetErrorContext(false))
            if (nuxo::VErrorContext* top = errors->GetTop()) top->Flush();
        delete fContext;
    }

    // Adds the tokens of each line of the text (lines separated by CR) to the method.
    void Tokenize(const std::u16string& text, StMethod& method) {
        CParser parser(false, &fDatabase, false, sEnglish);
        size_t start = 0;
        for (;;) {
            size_t end = text.find(u'\r', start);
            std::u16string line = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
            nuxo::VString lineText;
            for (char16_t c : line) lineText.AppendUniChar(c);
            parser.Parse(nullptr, lineText, false, nullptr);
            calcrec** formula = parser.CreateCalc();
            ASSERT_NE(formula, nullptr);
            ASSERT_TRUE(method.Get()->AddLine(formula));
            if (end == std::u16string::npos) break;
            start = end + 1;
        }
    }

    // Runs the text as a method with the parameters (element 0 the result) and answers its code.
    int16_t Run(const std::u16string& text, int32_t paramCount = -1, champvar** params = nullptr) {
        StMethod method;
        Tokenize(text, method);
        calcblock block(fContext, nullptr, paramCount, params);
        cctLink frame(fContext, &block, method.Get());
        fContext->fFrame = &frame;
        int16_t code = cct_interpreted(frame);
        fContext->fFrame = nullptr;
        EXPECT_EQ(frame.params, params);
        return code;
    }

    // The value of a variable (local when the name starts with "$", interprocess with "<>"); the
    // caller disposes it.
    champvar Get(const std::string& name) {
        uint8_t scope = 1;
        std::string bare = name;
        if (name.rfind("$", 0) == 0) {
            scope = 0;
            bare = name.substr(1);
        } else if (name.rfind("<>", 0) == 0) {
            scope = 2;
            bare = name.substr(2);
        }
        champvar value;
        value.kind = typkind_undefined;
        fContext->GetVariable(scope, Name(bare).data(), 0, &value);
        return value;
    }

    token_test::FakeLanguageDatabase fDatabase;
    TestContext* fContext = nullptr;
};

}  // namespace interpreter_test
