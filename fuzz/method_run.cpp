// Method text run as a project method: arbitrary UTF-8 text (lines separated by CR or LF) stored in
// a method catalogue, tokenized by the line parser and run by name through an interpreted language
// context, which the run aborts after a fixed number of lines. Headless, so that errors are logged
// instead of shown. The run ends, its code is one the statement loop gives, and nothing is left on
// the call chain or the error stack.
#include <unistd.h>

#include <climits>
#include <string>

#include "FakeLanguageDatabase.h"
#include "FuzzSupport.h"
#include "VCodeDescriptor.h"
#include "VDBLanguageContext_interpreted.h"
#include "VLegacyLanguage.h"
#include "VZqApplication.h"
#include "VZqTokens.h"
#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VTask.h"
#include "FuzzLanguage.h"

namespace {

constexpr int32_t kLineBudget = 200;

// A context that aborts itself once the budget of lines is spent.
class BudgetContext : public VDBLanguageContext_interpreted {
public:
    BudgetContext(VDBLanguageRoot_interpreted* root, VDBLanguageContext* parent, VDBLanguageContext* owner)
        : VDBLanguageContext_interpreted(root, parent, owner) {}
    void CheckTaskThingsToDo() override {
        if (++fLines == kLineBudget) Abort(false);
    }
    int32_t fLines = 0;
};

class BudgetRoot : public VDBLanguageRoot_interpreted {
public:
    explicit BudgetRoot(ILanguageDatabase* database) : VDBLanguageRoot_interpreted(database, nullptr, true) {}

protected:
    VDBLanguageContext* DoCreateContext(VDBLanguageContext* parent, VDBLanguageContext* owner) override {
        return new BudgetContext(this, parent, owner);
    }
};

class Method : public token_test::FakeMethod {
public:
    Method(ILanguageDatabase* database) : token_test::FakeMethod("Fuzzed"), fDatabase(database) {}
    int32_t GetID() const override { return 1; }
    ILanguageDatabase* GetDatabase() const override { return fDatabase; }

private:
    ILanguageDatabase* fDatabase;
};

// One method, "Fuzzed".
class Catalogue : public token_test::FakeLanguageDatabase {
public:
    VZqTokens* fTokens = nullptr;
    ILanguageMethod* RetainRunnableMethodInfo(const nuxo::VString& name) const override {
        return name.EqualToString(nuxo::VString("Fuzzed")) ? new Method(const_cast<Catalogue*>(this)) : nullptr;
    }
    int16_t LoadMethod(const VCodeDescriptor&, VZqTokens** outTokens, VParameters** outParameters) override {
        *outParameters = nullptr;
        *outTokens = fTokens;
        if (fTokens != nullptr) fTokens->Retain();
        return fTokens != nullptr ? 0 : -43;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nuxo::fuzz::EnsureProcess();
    nuxo::StErrorContextInstaller errors(false, true);
    const VLegacyLanguage* dictionary = nuxo::fuzz::EnglishDictionary();
    VZqApplication::SetHeadLess(true);
    if (size > 4096) size = 4096;
    nuxo::VString text;
    text.FromBlock(data, nuxo::VSize(size), nuxo::VTC_UTF_8);

    Catalogue database;
    database.fTokens = VZqTokens::CreateTokens(&database, dictionary, false, nullptr, text);
    if (database.fTokens == nullptr) return 0;
    static nuxo::VIntlMgr* intl = nuxo::VIntlMgr::Create(1033);
    auto* root = new BudgetRoot(&database);
    auto* context = static_cast<BudgetContext*>(root->CreateContext(nullptr, intl));
    FUZZ_CHECK(context != nullptr, "no context");
    int32_t code = context->ExecuteRunnableProjectMethod(nuxo::VString("Fuzzed"), 0, nullptr);
    FUZZ_CHECK(context->fLines <= kLineBudget + 1, "%d lines ran past the budget", int(context->fLines));
    FUZZ_CHECK(code == 0 || code == -1000 || context->GetError() == code, "code %d, error %d", int(code),
               int(context->GetError()));
    FUZZ_CHECK(context->GetStack()->GetCount() == 0, "%d frames left", int(context->GetStack()->GetCount()));
    FUZZ_CHECK(context->GetCurrentCalcBlock() != nullptr, "no current block");
    context->Release();
    root->Release();
    database.fTokens->Release();
    return 0;
}
