// Error objects: their texts, native code conversion, bag and JSON forms, and the push functions.
#include <gtest/gtest.h>

#include "ProcessTestSupport.h"
#include "StringTestSupport.h"
#include "nuxo/ILocalizer.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;
using nuxo_test::ProcessTest;

namespace {

std::string Text(const VString& s) {
    std::string out;
    for (int32_t i = 1; i <= s.GetLength(); ++i)
        out += char(s.GetUniChar(i));
    return out;
}

std::string ErrorString(VError code) {
    VString s;
    VErrorBase(code).GetErrorString(s);
    return Text(s);
}

// Answers one key with a text holding a placeholder.
class OneMessageLocalizer : public ILocalizer {
public:
    DialectCode GetLocalizationLanguage() override { return DC_ENGLISH_US; }
    bool LocalizeErrorMessage(VError code, VString& outText) override {
        if (code != MakeVError(MakeOsType("test"), 12))
            return false;
        outText = "Cannot open {p1}.";
        return true;
    }
    bool LocalizeStringWithKey(const VString&, VString&) override { return false; }
    bool LocalizeStringWithDotStringsKey(const VString&, VString&) override { return false; }
    const VValueBag* RetainGroupBag(const VString&) override { return nullptr; }
};

}  // namespace

TEST(VErrorBase, TextForms) {
    EXPECT_EQ(ErrorString(MakeNuxoError(600)), "Error code: 600 (nuxo)");
    EXPECT_EQ(ErrorString(MakeVError(kCarbonErrorSignature, -43)), "Error code: -43 (CARB)");

    VString location;
    VErrorBase(MakeNuxoError(600)).GetLocation(location);
    EXPECT_EQ(Text(location), "nuxokit");
    VErrorBase(MakeVError(kCarbonErrorSignature, -43)).GetLocation(location);
    EXPECT_EQ(Text(location), "component: 'CARB'");
    VErrorImported(MakeNuxoError(1), "from the peer").GetLocation(location);
    EXPECT_EQ(Text(location), "REST Imported Error");

    // Without a localizer or a description parameter the description is the error string, and a
    // dump made outside any task ends with task 0.
    VString dump;
    VErrorBase(MakeNuxoError(600)).DumpToString(dump);
    EXPECT_EQ(Text(dump), "Error code: 600 (nuxo)\nError code: 600 (nuxo)\nnuxokit\ntask 0\n");

    VErrorUserGenerated user(MakeNuxoError(7), "my own words");
    user.DumpToString(dump);
    EXPECT_EQ(Text(dump), "my own words");
}

TEST(VErrorBase, NativeDescriptionsComeFromTheSystem) {
    VString text;
    VErrorBase(MakePosixError(ENOENT)).GetErrorDescription(text);
    EXPECT_EQ(Text(text), "No such file or directory");
    // No Mach texts here: the error string stands in.
    VErrorBase(MakeVError(kMachErrorSignature, 5)).GetErrorDescription(text);
    EXPECT_EQ(Text(text), "Error code: 5 (MACH)");
}

TEST(VErrorBase, NativeCodeConversion) {
    const VError d = MakeNuxoError(999);
    struct Case { VError in; VError out; };
    const Case kCases[] = {
        {MakeVError(kCarbonErrorSignature, -43), MakeNuxoError(600)},
        {MakeVError(kCarbonErrorSignature, -1), d},
        {MakeVError(kCarbonErrorSignature, 0), 0},
        {MakeVError(kPosixErrorSignature, 2), d},
        {MakeVError(kMachErrorSignature, 0), MakeVError(kMachErrorSignature, 0)},
        {MakeNuxoError(1), d},
        {MakeNuxoError(600), MakeNuxoError(600)},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(VErrorBase::EncodedNativeErrorToVError(c.in, d), c.out) << std::hex << c.in;
    EXPECT_EQ(VErrorBase::MAC_MapCarbonErrorToVError(-9999), MakeVError(kCarbonErrorSignature, -9999));
    EXPECT_EQ(VErrorBase::MAC_MapCarbonErrorToVError(-128), MakeNuxoError(6));
}

TEST(VErrorBase, BagAndJSONForms) {
    VErrorBase error(MakeNuxoError(5));
    error.GetBag()->SetAttribute("p1", VString("x.txt"));
    auto* bag = new VValueBag;
    error.SaveToBag(*bag);

    VErrorBase loaded;
    loaded.LoadFromBag(*bag);
    EXPECT_EQ(loaded.GetError(), MakeNuxoError(5));
    VString p1;
    ASSERT_TRUE(loaded.GetBag()->GetAttribute("p1", p1));
    EXPECT_EQ(Text(p1), "x.txt");
    bag->Release();

    VJSONObject* json = error.CreateJSONObject();
    EXPECT_EQ(json->GetProperty("code").GetNumber(), 5);
    VString component;
    json->GetProperty("component").GetString(component);
    EXPECT_EQ(Text(component), "nuxo");
    json->Release();
}

TEST(VErrorBase, ThrowingWithoutAProcessKeepsNothing) {
    ASSERT_EQ(VProcess::sInstance, nullptr);
    _ThrowError(MakeNuxoError(600));
    EXPECT_EQ(VTask::GetLastError(), VE_OK);
}

TEST_F(ProcessTest, ThrownErrorsCarryTheirParametersIntoTheirTexts) {
    VString name("a.txt");
    _ThrowError(MakeNuxoError(600), &name);
    ASSERT_EQ(LastError(), MakeNuxoError(600));
    VErrorBase* error = VTask::GetErrorContext(false)->GetLast();
    error->GetBag()->SetAttribute("error_description", VString("The file {p1} is missing {p9}"));
    VString text;
    error->GetErrorDescription(text);
    EXPECT_EQ(Text(text), "The file a.txt is missing ");
    EXPECT_EQ(error->GetTaskID(), VTask::GetCurrent()->GetID());

    OneMessageLocalizer localizer;
    VErrorBase::RegisterLocalizer(MakeOsType("test"), &localizer);
    _ThrowError(MakeVError(MakeOsType("test"), 12), &name);
    VTask::GetErrorContext(false)->GetLast()->GetErrorDescription(text);
    EXPECT_EQ(Text(text), "Cannot open a.txt.");
    VErrorBase::UnregisterLocalizer(MakeOsType("test"));
    EXPECT_EQ(VErrorBase::GetLocalizer(MakeOsType("test")), nullptr);
}

TEST_F(ProcessTest, OuterErrorsGoFirstUnlessTheInnerOneIsFiltered) {
    {
        StErrorContextInstaller errors(false, false);
        _PushRetainedError(new VErrorBase(MakeNuxoError(600)), MakeNuxoError(1));
        ASSERT_EQ(errors.GetContext()->GetCount(), 2);
        EXPECT_EQ(errors.GetContext()->GetFirst()->GetError(), MakeNuxoError(1));
        EXPECT_EQ(errors.GetContext()->GetLast()->GetError(), MakeNuxoError(600));
    }
    {
        StErrorContextInstaller errors(MakeNuxoError(600), VE_OK);
        _PushRetainedError(new VErrorBase(MakeNuxoError(600)), MakeNuxoError(1));
        EXPECT_EQ(errors.GetContext()->GetCount(), 1);
    }
    {
        StErrorContextInstaller errors(false, false);
        _PushRetainedError(new VErrorBase(MakeNuxoError(600)), 0);
        EXPECT_EQ(errors.GetContext()->GetCount(), 1);
        EXPECT_EQ(vThrowUserGeneratedError(MakeNuxoError(3), "mine"), MakeNuxoError(3));
        VString text;
        errors.GetContext()->GetLast()->GetErrorDescription(text);
        EXPECT_EQ(Text(text), "mine");
    }
}
