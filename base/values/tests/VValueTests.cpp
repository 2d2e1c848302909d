// The value base: null and dirty flags with their hooks, the kind registry, conversions and the
// string kind's value operations and pointer form.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "StringTestSupport.h"
#include "nuxo/VDuration.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VScalars.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VString.h"
#include "nuxo/VValue.h"

using namespace nuxo;
using nuxo::test::Units;

namespace {

// Counts the hooks' calls.
class VHookedValue : public VValueSingle {
public:
    VHookedValue() { fFlags = 0; }  // neither null nor dirty
    VValue* Clone() const override { return new VHookedValue(); }
    CompareResult CompareTo(const VValueSingle&, bool) const override { return CR_EQUAL; }
    void DoNullChanged() override { ++fNullChanges; }
    void DoDirtyChanged() override { ++fDirtyChanges; }
    int fNullChanges = 0;
    int fDirtyChanges = 0;
};

constexpr ValueKind kTestKind = 4242;

class VTestValue : public VHookedValue {};

}  // namespace

TEST(VValueFlags, SetNullAndSetDirtyCallTheirHooksOncePerChange) {
    VHookedValue v;
    v.SetNull(true);
    EXPECT_TRUE(v.IsNull());
    EXPECT_TRUE(v.IsDirty());
    EXPECT_EQ(v.fNullChanges, 1);
    EXPECT_EQ(v.fDirtyChanges, 1);
    v.SetNull(true);
    EXPECT_EQ(v.fNullChanges, 1);
    EXPECT_EQ(v.fDirtyChanges, 1);
    v.SetNull(false);  // already dirty: only the null hook
    EXPECT_EQ(v.fNullChanges, 2);
    EXPECT_EQ(v.fDirtyChanges, 1);

    VHookedValue w;
    w.SetDirty(true);
    w.SetDirty(true);
    EXPECT_EQ(w.fDirtyChanges, 1);
    w.SetDirty(false);
    EXPECT_EQ(w.fDirtyChanges, 2);
    EXPECT_FALSE(w.IsDirty());
}

TEST(VValueRegistry, KindsOfTheLibrary) {
    struct Case { ValueKind kind; bool known; };
    static const Case kCases[] = {{VK_EMPTY, true}, {VK_STRING, true}, {106, false}, {7, false}, {14, false}};
    for (const auto& c : kCases) {
        VValue* v = VValue::NewValueFromValueKind(c.kind);
        EXPECT_EQ(v != nullptr, c.known) << c.kind;
        if (v != nullptr) {
            EXPECT_EQ(v->GetValueInfo()->GetKind(), c.kind);
        }
        delete v;
    }
    VValue* empty = VValue::NewValueFromValueKind(VK_EMPTY);
    EXPECT_TRUE(empty->IsNull());
    EXPECT_TRUE(empty->IsDirty());
    EXPECT_FALSE(empty->CanBeEvaluated());
    EXPECT_EQ(empty->IsVValueSingle()->CompareTo(VString("x")), CR_UNRELEVANT);
    delete empty;

    VValue* text = VValue::NewValueFromValueKind(VK_STRING);
    EXPECT_FALSE(text->IsNull());
    EXPECT_TRUE(static_cast<VString*>(text)->IsEmpty());
    delete text;

    // The bare base class's info exists once asked for.
    const VValueInfo* undefined = VEmpty().VValue::GetValueInfo();
    EXPECT_EQ(VValue::ValueInfoFromValueKind(VK_UNDEFINED), undefined);
}

TEST(VValueRegistry, LastRegistrationWinsAndEitherRemovalClearsTheKind) {
    auto* first = new VValueInfo_default<VTestValue, kTestKind>();
    EXPECT_EQ(VValue::ValueInfoFromValueKind(kTestKind), first);
    auto* second = new VValueInfo_default<VTestValue, kTestKind>();
    EXPECT_EQ(VValue::ValueInfoFromValueKind(kTestKind), second);
    delete first;
    EXPECT_EQ(VValue::ValueInfoFromValueKind(kTestKind), nullptr);
    EXPECT_EQ(VValue::NewValueFromValueKind(kTestKind), nullptr);
    delete second;  // absent kind: nothing happens
    EXPECT_EQ(VValue::ValueInfoFromValueKind(kTestKind), nullptr);
}

TEST(VValueRegistry, InvertAndJsonTypes) {
    EXPECT_EQ(VValue::InvertCompResult(CR_SMALLER), CR_BIGGER);
    EXPECT_EQ(VValue::InvertCompResult(CR_BIGGER), CR_SMALLER);
    EXPECT_EQ(VValue::InvertCompResult(CR_EQUAL), CR_EQUAL);
    EXPECT_EQ(VValue::InvertCompResult(CR_UNRELEVANT), CR_UNRELEVANT);

    struct Case { ValueKind kind; JSONType type; };
    static const Case kCases[] = {{0, kJSONNull},  {1, kJSONTrue},   {6, kJSONNumber}, {8, kJSONDate},
                                  {10, kJSONString}, {11, kJSONNull}, {200, kJSONNull}};
    for (const auto& c : kCases) EXPECT_EQ(VValueSingle::ValueKindToJsonType(c.kind), c.type) << c.kind;
}

TEST(VValueConversion, ConvertToCarriesTheNullFlag) {
    VString text("value");
    VValue* copy = text.ConvertTo(VK_STRING);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(static_cast<VString*>(copy)->EqualToUSASCIICString("value"));
    delete copy;

    VString null(true);
    VValue* nullCopy = null.ConvertTo(VK_STRING);
    ASSERT_NE(nullCopy, nullptr);
    EXPECT_TRUE(nullCopy->IsNull());
    delete nullCopy;

    EXPECT_EQ(text.ConvertTo(106), nullptr);
}

TEST(VValueConversion, BaseDefaults) {
    VEmpty empty;
    VString target("kept?");
    empty.GetString(target);
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_FALSE(empty.FromValueSameKind(&empty));
    uint64_t scratch = 0;
    EXPECT_EQ(empty.GetSpace(scratch), 0u);
    EXPECT_EQ(empty.GetJSONString(target), VE_OK);
    EXPECT_TRUE(empty.CanBeStreamed());

    VCompareOptions options;
    EXPECT_EQ(options.GetIntlManager(), nullptr);
    EXPECT_FALSE(options.IsLike());
    EXPECT_FALSE(options.IsDiacritical());
    EXPECT_FALSE(options.IsBeginsWith());
    EXPECT_DOUBLE_EQ(options.GetEpsilon(), 1e-6);

    VString dump("not cleared");
    empty.VObject::DebugDump(dump);
    EXPECT_TRUE(dump.IsEmpty());
}

TEST(VStringValue, ValueOperations) {
    VString a("abc");
    VString b;
    EXPECT_TRUE(b.FromValueSameKind(&a));
    EXPECT_TRUE(b.EqualToUSASCIICString("abc"));
    VString c;
    c.FromValue(a);
    EXPECT_TRUE(c.EqualToUSASCIICString("abc"));
    VString d;
    a.GetValue(d);
    EXPECT_TRUE(d.EqualToUSASCIICString("abc"));
    EXPECT_EQ(a.GetValueInfo(), &VString::sInfo);
    EXPECT_EQ(VValue::ValueInfoFromValueKind(VK_STRING), &VString::sInfo);
    EXPECT_TRUE(VString::sEmpty.IsEmpty());
    EXPECT_FALSE(VString::sEmpty.IsNull());

    VValue* clone = a.Clone();
    EXPECT_TRUE(static_cast<VString*>(clone)->EqualToUSASCIICString("abc"));
    delete clone;
    EXPECT_EQ(VString("a").GetSizeInStream(), 12u);
    EXPECT_EQ(VString().GetSizeInStream(), 4u);
}

TEST(VStringValue, PointerForm) {
    VString text("hello");
    uint64_t scratch = 0;
    struct Case { VSize maxBytes; int32_t count; VSize space; };
    static const Case kCases[] = {{0, 5, 14}, {10, 3, 10}, {14, 5, 14}, {100, 5, 14}, {4, 0, 4}};
    for (const auto& c : kCases) {
        EXPECT_EQ(text.GetSpace(scratch, c.maxBytes), c.space);
        std::vector<char> bytes(32, 0x55);
        char* end = static_cast<char*>(text.WriteToPtr(bytes.data(), false, c.maxBytes));
        int32_t count;
        memcpy(&count, bytes.data(), 4);
        EXPECT_EQ(count, c.count) << c.maxBytes;
        EXPECT_EQ(end, bytes.data() + 4 + 2 * c.count);

        VString loaded("previous text");
        EXPECT_EQ(loaded.LoadFromPtr(bytes.data()), end);
        EXPECT_EQ(Units(loaded), Units(text).substr(0, size_t(c.count)));
        EXPECT_EQ(VString::sInfo.GetSizeOfValueDataPtr(bytes.data()), VSize(4 + 2 * c.count));
        VValue* made = VString::sInfo.LoadFromPtr(bytes.data());
        EXPECT_TRUE(static_cast<VString*>(made)->EqualToStringRaw(loaded));
        delete made;
    }
}

TEST(VStringValue, ByteSwapOfThePointerForm) {
    // A 3-unit text written in the other byte order, followed by a guard.
    const unsigned char foreign[] = {0, 0, 0, 3, 0, 'a', 0, 'b', 0, 'c', 0xEE, 0xEE};
    unsigned char data[sizeof(foreign)];
    memcpy(data, foreign, sizeof(data));
    EXPECT_EQ(VString::sInfo.ByteSwapPtr(data, false), data + 10);
    VString loaded;
    loaded.LoadFromPtr(data);
    EXPECT_TRUE(loaded.EqualToUSASCIICString("abc"));
    EXPECT_EQ(data[10], 0xEE);

    // Back to the foreign order: the count read before swapping bounds the loop.
    EXPECT_EQ(VString::sInfo.ByteSwapPtr(data, true), data + 10);
    EXPECT_EQ(memcmp(data, foreign, sizeof(data)), 0);
}

TEST(VValueJSON, CompareOptionsCarryOnlyTheDiacriticalFlag) {
    VJSONObject* object = new VJSONObject();
    VCompareOptions options;
    options.SetDiacritical(true);
    options.SetLike(true);
    EXPECT_EQ(options.ToJSON(object), VE_OK);
    EXPECT_EQ(object->GetProperty(VString("diacritical")).GetType(), kJSONTrue);
    EXPECT_TRUE(object->GetProperty(VString("like")).IsUndefined());

    struct Case { VJSONValue value; bool before; bool after; };
    const Case kCases[] = {
        {VJSONValue(kJSONFalse), true, false},
        {VJSONValue(kJSONTrue), false, true},
        {VJSONValue(1.0), true, true},  // not a boolean: left unchanged
        {VJSONValue(1.0), false, false},
    };
    for (const auto& c : kCases) {
        object->SetProperty(VString("diacritical"), c.value);
        VCompareOptions read;
        read.SetDiacritical(c.before);
        EXPECT_EQ(read.FromJSON(object), VE_OK);
        EXPECT_EQ(read.IsDiacritical(), c.after);
    }
    object->Release();
}

TEST(VValueJSON, DefaultJSONForms) {
    VEmpty empty;
    VJSONValue json(1.0);
    EXPECT_EQ(empty.GetJSONValue(json), VE_UNIMPLEMENTED);
    EXPECT_TRUE(json.IsNull());
    EXPECT_EQ(empty.FromJSONValue(json), VE_UNIMPLEMENTED);

    struct VNoElements : VValueMultiple {
        int32_t GetCount() const override { return 0; }
    } multiple;
    EXPECT_EQ(multiple.GetJSONValue(json), VE_UNIMPLEMENTED);
    EXPECT_TRUE(json.IsUndefined());
    VString text;
    EXPECT_EQ(multiple.GetJSONString(text), VE_UNIMPLEMENTED);
    EXPECT_EQ(multiple.Clone(), nullptr);
    EXPECT_FALSE(multiple.CanBeEvaluated());
    EXPECT_EQ(multiple.CompareTo(VString("x"), false, 1), CR_UNRELEVANT);
}

TEST(VStringValue, KindComparesPointerForms) {
    auto form = [](const char* text) {
        VString s(text);
        std::vector<char> bytes(4 + 2 * size_t(s.GetLength()));
        s.WriteToPtr(bytes.data());
        return bytes;
    };
    struct Case { const char* a; const char* b; CompareResult whole; CompareResult begining; };
    static const Case kCases[] = {
        {"abc", "abd", CR_SMALLER, CR_SMALLER},
        {"abd", "abc", CR_BIGGER, CR_BIGGER},
        {"abcdef", "abc", CR_BIGGER, CR_EQUAL},  // only the first operand is cut
        {"abc", "abcdef", CR_SMALLER, CR_SMALLER},
        {"", "", CR_EQUAL, CR_EQUAL},
    };
    for (const auto& c : kCases) {
        std::vector<char> a = form(c.a), b = form(c.b);
        EXPECT_EQ(VString::sInfo.CompareTwoPtrToData(a.data(), b.data(), true), c.whole) << c.a << " " << c.b;
        EXPECT_EQ(VString::sInfo.CompareTwoPtrToDataBegining(a.data(), b.data(), true), c.begining) << c.a << " " << c.b;
    }
}

TEST(VValueJSON, ScalarsForJSON) {
    struct Case { VValueSingle* value; bool milliseconds; ValueKind kind; bool isNull; double number; };
    VDuration nullDuration(1500);
    nullDuration.SetNull(true);
    VLong number;
    number.FromLong(42);
    VDuration duration(1500);
    VString text("kept");
    const Case kCases[] = {
        {&duration, false, VK_REAL, false, 1.5},
        {&duration, true, VK_REAL, false, 1500},
        {&nullDuration, false, VK_REAL, true, 0},
        {&number, false, VK_REAL, false, 42},
        {&text, false, VK_STRING, false, 0},  // any other kind is cloned
    };
    for (const auto& c : kCases) {
        VValueSingle* scalar = VValueSingle::ConvertVValueToJSONScalar(*c.value, c.milliseconds);
        ASSERT_NE(scalar, nullptr);
        EXPECT_EQ(scalar->GetValueInfo()->GetKind(), c.kind);
        EXPECT_EQ(scalar->IsNull(), c.isNull);
        if (c.kind == VK_REAL) {
            EXPECT_DOUBLE_EQ(scalar->GetReal(), c.number);
        } else {
            EXPECT_TRUE(static_cast<VString*>(scalar)->EqualToUSASCIICString("kept"));
        }
        delete scalar;
    }
    VDuration target(7);
    VEmpty().GetDuration(target);  // the default clears the target
    EXPECT_EQ(target.GetLong8OrMilliSeconds(), 0);
}
