// Binary JSON: round trips of every kind of value, the exact form of references, native objects
// through the factory, the Base64 fallback of text, and corrupt or hostile input that must fail
// cleanly (run under the sanitizers) without allocating what it claims.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ProcessTestSupport.h"
#include "JSONTestSupport.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONBinary.h"
#include "nuxo/VJSONClass.h"
#include "nuxo/VJSONClassStore.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTime.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;
using nuxo::test::Std;

namespace {

using Bytes = std::vector<uint8_t>;

VJSONValue Parse(const std::string& text) {
    VJSONValue value;
    EXPECT_EQ(VJSONImporter::ParseString(VString(text.c_str()), value), VE_OK) << text;
    return value;
}

std::string Text(const VJSONValue& value) {
    VString text;
    value.Stringify(text, kJSONWriteQuoted);
    return Std(text);
}

Bytes Write(const VJSONValue& value) {
    VMemoryBuffer<> buffer;
    VJSONBinaryWriter writer;
    EXPECT_EQ(writer.StreamValue(value, buffer), VE_OK);
    const uint8_t* data = static_cast<const uint8_t*>(buffer.GetDataPtr());
    return Bytes(data, data + buffer.GetDataSize());
}

VError Read(const Bytes& bytes, VJSONValue& outValue) {
    VJSONBinaryImporter importer(bytes.data(), bytes.size());
    return importer.GetValue(outValue);
}

// Little-endian pieces of a hand-made form.
struct Form {
    Bytes fBytes;
    Form& Tag(uint8_t t) { fBytes.push_back(t); return *this; }
    template <class T>
    Form& Raw(T v) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        fBytes.insert(fBytes.end(), p, p + sizeof v);
        return *this;
    }
    Form& I16(int16_t v) { return Raw(v); }
    Form& I32(int32_t v) { return Raw(v); }
    Form& U32(uint32_t v) { return Raw(v); }
    Form& I64(int64_t v) { return Raw(v); }
    Form& Units(const char* ascii) {
        for (const char* p = ascii; *p; ++p) Raw(uint16_t(*p));
        return *this;
    }
    Form& Name(const char* ascii) { return I16(int16_t(strlen(ascii))).Units(ascii); }
    Form& String(const char* ascii) { return Tag(3).I32(int32_t(strlen(ascii))).Units(ascii); }
};

class JSONBinaryTest : public nuxo_test::ProcessTest {};

}  // namespace

TEST_F(JSONBinaryTest, TextBinaryTextRoundTrips) {
    static const char* const kTexts[] = {
        "null", "true", "false", "0", "-12.5", "1E+300", "\"\"", "\"plain\"", "\"caf\\u00e9 \\ud83d\\ude00\"",
        "[]", "{}", "[1,\"two\",null,true,false,[[]],{}]",
        R"({"a":1,"b":{"c":[1,2,{"d":"e"}],"":"empty name"},"f~/g":[{}]})",
    };
    for (const char* text : kTexts) {
        VJSONValue value = Parse(text);
        Bytes bytes = Write(value);
        VJSONValue back;
        ASSERT_EQ(Read(bytes, back), VE_OK) << text;
        EXPECT_EQ(Text(back), Text(value)) << text;
        EXPECT_EQ(back.GetType(), value.GetType()) << text;
    }
}

TEST_F(JSONBinaryTest, ValuesThatTextCannotCarry) {
    // Undefined stays undefined; a date stays a date (text would make it a string).
    VJSONValue date;
    date.SetDate(2024, 2, 29);
    VJSONValue holder = Parse(R"({"x":1})");
    holder.GetObject()->SetProperty(VString("when"), date);
    VJSONArray* list = new VJSONArray();
    list->Push(VJSONValue());
    holder.GetObject()->SetProperty(VString("list"), VJSONValue(list));
    list->Release();
    VJSONValue back;
    ASSERT_EQ(Read(Write(holder), back), VE_OK);
    VJSONValue when = back.GetProperty(VString("when"));
    ASSERT_TRUE(when.IsDate());
    int16_t y = 0, m = 0, d = 0;
    when.GetDate(&y, &m, &d);
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{2024, 2, 29}));
    VJSONArray* listBack = back.GetProperty(VString("list")).GetArray();
    ASSERT_NE(listBack, nullptr);
    ASSERT_EQ(listBack->GetCount(), 1u);
    EXPECT_TRUE(listBack->GetAt(0).IsUndefined());

    VJSONValue undefinedBack = VJSONValue::sNull;
    ASSERT_EQ(Read(Write(VJSONValue()), undefinedBack), VE_OK);
    EXPECT_TRUE(undefinedBack.IsUndefined());

    // No data at all reads as undefined.
    VJSONBinaryImporter empty(nullptr, 0);
    VJSONValue none = VJSONValue::sNull;
    EXPECT_EQ(empty.GetValue(none), VE_OK);
    EXPECT_TRUE(none.IsUndefined());
}

TEST_F(JSONBinaryTest, ContainersMetAgainAreReferences) {
    // An array that holds itself: tag 6, count 1, then a reference to "#".
    VJSONArray* self = new VJSONArray();
    self->Push(VJSONValue(self));
    Bytes bytes = Write(VJSONValue(self));
    EXPECT_EQ(bytes, Form().Tag(6).I32(1).Tag(255).I32(1).Units("#").fBytes);
    self->Resize(0);
    self->Release();
    VJSONValue back;
    ASSERT_EQ(Read(bytes, back), VE_OK);
    ASSERT_TRUE(back.IsArray());
    ASSERT_EQ(back.GetArray()->GetCount(), 1u);
    EXPECT_EQ(back.GetArray()->GetAt(0).GetArray(), back.GetArray());
    back.GetArray()->Resize(0);

    // One object under two names, with names that need escaping in the pointer.
    VJSONValue shared = Parse(R"({"k":1})");
    VJSONValue top = Parse(R"({"a/b~":{}})");
    top.GetProperty(VString("a/b~")).GetObject()->SetProperty(VString("first"), shared);
    top.GetObject()->SetProperty(VString("second"), shared);
    bytes = Write(top);
    Form tail;
    tail.Name("second").Tag(255).I32(int32_t(strlen("#/a~1b~0/first"))).Units("#/a~1b~0/first").I16(-1);
    ASSERT_GE(bytes.size(), tail.fBytes.size());
    EXPECT_TRUE(std::equal(tail.fBytes.begin(), tail.fBytes.end(), bytes.end() - tail.fBytes.size()));
    ASSERT_EQ(Read(bytes, back), VE_OK);
    VJSONObject* first = back.GetProperty(VString("a/b~")).GetProperty(VString("first")).GetObject();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(back.GetProperty(VString("second")).GetObject(), first);
    EXPECT_EQ(Text(back), R"({"a/b~":{"first":{"k":1}},"second":{"k":1}})");

    // StreamObject writes a self-holding top once more below the top before referring to it.
    VJSONObject* loop = new VJSONObject();
    loop->SetProperty(VString("me"), VJSONValue(loop));
    VMemoryBuffer<> buffer;
    VJSONBinaryWriter writer;
    ASSERT_EQ(writer.StreamObject(loop, buffer), VE_OK);
    Bytes expected = Form().Tag(5).Name("me").Tag(5).Name("me").Tag(255).I32(4).Units("#/me").I16(-1).I16(-1).fBytes;
    const uint8_t* data = static_cast<const uint8_t*>(buffer.GetDataPtr());
    EXPECT_EQ(Bytes(data, data + buffer.GetDataSize()), expected);
    loop->RemoveOwnProperty(VString("me"));
    loop->Release();
}

TEST_F(JSONBinaryTest, ReaderOnlyFormsAndUnknownTags) {
    // An unknown tag with its length is passed over: the element stays empty, the next reads.
    Bytes unknown = Form().Tag(6).I32(2).Tag(42).U32(7).Tag(1).Tag(2).Tag(3).Tag(0).fBytes;
    VJSONValue back;
    ASSERT_EQ(Read(unknown, back), VE_OK);
    ASSERT_TRUE(back.IsArray());
    ASSERT_EQ(back.GetArray()->GetCount(), 2u);
    EXPECT_TRUE(back.GetArray()->GetAt(0).IsUndefined());
    EXPECT_TRUE(back.GetArray()->GetAt(1).IsNull());

    // An array counted -2 and an object starting with -2 read as undefined; entries below 0 other
    // than -1 and -3 inside an object are passed over.
    EXPECT_EQ(Read(Form().Tag(6).I32(-2).fBytes, back), VE_OK);
    EXPECT_TRUE(back.IsUndefined());
    EXPECT_EQ(Read(Form().Tag(5).I16(-2).fBytes, back), VE_OK);
    EXPECT_TRUE(back.IsUndefined());
    ASSERT_EQ(Read(Form().Tag(5).I16(-7).Name("x").Tag(2).I16(-1).fBytes, back), VE_OK);
    EXPECT_EQ(Text(back), R"({"x":true})");
}

TEST_F(JSONBinaryTest, CorruptFormsFailCleanly) {
    Bytes deep;
    for (int i = 0; i < 600; ++i) deep.insert(deep.end(), {6, 1, 0, 0, 0});
    Bytes deepObjects;
    for (int i = 0; i < 600; ++i) {
        Form f = Form().Tag(5).Name("o");
        deepObjects.insert(deepObjects.end(), f.fBytes.begin(), f.fBytes.end());
    }
    struct Case {
        const char* what;
        Bytes bytes;
        VError error;
    };
    const Case kCases[] = {
        {"string count past the end", Form().Tag(3).I32(0x7FFFFFFF).Units("ab").fBytes, VE_STREAM_EOF},
        {"negative string count", Form().Tag(3).I32(-5).fBytes, VE_STREAM_EOF},
        {"huge array count", Form().Tag(6).I32(0x7FFFFFFF).Tag(0).fBytes, VE_STREAM_EOF},
        {"array count above the bytes left", Form().Tag(6).I32(3).Tag(0).Tag(0).fBytes, VE_STREAM_EOF},
        {"negative array count", Form().Tag(6).I32(-3).fBytes, VE_STREAM_EOF},
        {"reference count past the end", Form().Tag(6).I32(2).Tag(0).Tag(255).I32(0x40000000).fBytes, VE_STREAM_EOF},
        {"name count past the end", Form().Tag(5).I16(0x7FFF).Units("a").fBytes, VE_STREAM_EOF},
        {"short unknown tag length", Form().Tag(9).U32(3).Tag(0).fBytes, VE_STREAM_EOF},
        {"zero unknown tag length", Form().Tag(9).U32(0).fBytes, VE_STREAM_EOF},
        {"unknown tag length past the end", Form().Tag(9).U32(0xFFFFFFFF).fBytes, VE_STREAM_EOF},
        {"unknown tag cut inside its length", Form().Tag(9).Tag(5).Tag(0).fBytes, VE_STREAM_EOF},
        {"object block size past the end", Form().Tag(5).I16(-3).U32(0x41424344).I64(INT64_MAX).fBytes, VE_STREAM_EOF},
        {"negative object block size", Form().Tag(5).I16(-3).U32(0x41424344).I64(-1).fBytes, VE_STREAM_EOF},
        {"class block size past the end", Form().Tag(5).I16(-3).U32(0x2A2A2A2A).I64(1000).I16(1).fBytes, VE_STREAM_EOF},
        {"number cut short", Form().Tag(4).I32(0).fBytes, VE_STREAM_EOF},
        {"date cut short", Form().Tag(8).I16(0).fBytes, VE_STREAM_EOF},
        {"object without end", Form().Tag(5).Name("a").Tag(1).fBytes, VE_STREAM_EOF},
        {"nested arrays past the depth limit", deep, VE_JSON_TOO_DEEP},
        {"nested objects past the depth limit", deepObjects, VE_JSON_TOO_DEEP},
    };
    for (const Case& c : kCases) {
        StErrorContextInstaller quiet(false, true);
        VJSONValue value;
        EXPECT_EQ(Read(c.bytes, value), c.error) << c.what;
    }
    // Dates at the ends of the 64-bit range are read as some date, not as undefined behaviour.
    for (int64_t milliseconds : {INT64_MAX, INT64_MIN, int64_t(0)}) {
        VJSONValue value;
        EXPECT_EQ(Read(Form().Tag(8).I64(milliseconds).fBytes, value), VE_OK) << milliseconds;
        EXPECT_TRUE(value.IsDate() || value.IsNull()) << milliseconds;
    }
    // A value cut anywhere reads with 200.
    VJSONValue whole = Parse(R"({"a":[1,"two",{"b":null}],"c":"text"})");
    whole.GetObject()->SetProperty(VString("d"), whole.GetProperty(VString("a")));
    Bytes bytes = Write(whole);
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        StErrorContextInstaller quiet(false, true);
        VJSONValue value;
        EXPECT_EQ(Read(Bytes(bytes.begin(), bytes.begin() + cut), value), VE_STREAM_EOF) << "cut at " << cut;
    }
}

TEST_F(JSONBinaryTest, WriterRefusesWhatCannotBeReadBack) {
    VJSONObject* object = new VJSONObject();
    std::u16string longName(32768, u'n');
    object->SetProperty(VString(longName.c_str()), VJSONValue(1.0));
    VMemoryBuffer<> buffer;
    VJSONBinaryWriter writer;
    {
        StErrorContextInstaller quiet(false, true);
        EXPECT_EQ(writer.StreamObject(object, buffer), VE_INVALID_PARAMETER);
    }
    object->Release();

    // 32,767 units is the longest name, and it reads back.
    VJSONObject* longest = new VJSONObject();
    longName.pop_back();
    longest->SetProperty(VString(longName.c_str()), VJSONValue(2.0));
    VJSONValue back;
    ASSERT_EQ(Read(Write(VJSONValue(longest)), back), VE_OK);
    EXPECT_EQ(back.GetObject()->GetPropertyCount(), 1u);
    longest->Release();
}

namespace {

// A native object that writes one 32-bit number of its own after its signature.
class NumberDelegate : public IJSONObject {
public:
    explicit NumberDelegate(uint32_t inNumber) : fNumber(inNumber) {}
    OsType IJSON_GetBinarySignature() const override { return MakeOsType("tNum"); }
    EJSONStatus IJSON_WriteToBuffer(VMemoryBuffer<>& ioBuffer, VError&) const override {
        int64_t size = sizeof fNumber;
        VSize used = ioBuffer.GetDataSize();
        ioBuffer._EnlargeAmortized(used + sizeof size + sizeof fNumber);
        memcpy(static_cast<uint8_t*>(ioBuffer.GetDataPtr()) + used, &size, sizeof size);
        memcpy(static_cast<uint8_t*>(ioBuffer.GetDataPtr()) + used + sizeof size, &fNumber, sizeof fNumber);
        ioBuffer.SetDataSize(used + sizeof size + sizeof fNumber);
        return kJSONDone;
    }
    EJSONStatus IJSON_GetPropertyNames(std::vector<VString>& outNames) const override {
        outNames.push_back(VString("listed"));
        return kJSONDone;
    }
    uint32_t fNumber;
};

}  // namespace

TEST_F(JSONBinaryTest, NativeObjectsThroughTheFactory) {
    const uint32_t signature = MakeOsType("tNum");
    NumberDelegate* delegate = new NumberDelegate(0xC0FFEE);
    VJSONObject* native = new VJSONObject(nullptr, delegate);
    delegate->Release();
    native->SetProperty(VString("own"), VJSONValue(VString("kept")));
    VJSONValue value(native);
    native->Release();
    Bytes bytes = Write(value);

    // Without a creator the object comes back plain, with its own properties only.
    VJSONValue back;
    ASSERT_EQ(Read(bytes, back), VE_OK);
    EXPECT_EQ(back.GetObject()->GetDelegate(), nullptr);
    EXPECT_EQ(Text(back), R"({"own":"kept"})");

    uint32_t seen = 0;
    VJSONObjectFactory::Get()->RegisterSignature(
        signature, [&seen](VJSONObject*, uint32_t, const void* data, VSize size, VRefPtr<VJSONObject>&, VError*) -> IJSONObject* {
            if (size != sizeof(uint32_t)) return nullptr;
            memcpy(&seen, data, sizeof seen);
            return new NumberDelegate(seen);
        });
    EXPECT_TRUE(VJSONObjectFactory::Get()->IsSignatureSupported(signature));
    ASSERT_EQ(Read(bytes, back), VE_OK);
    EXPECT_EQ(seen, 0xC0FFEEu);
    auto* restored = dynamic_cast<NumberDelegate*>(back.GetObject()->GetDelegate());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->fNumber, 0xC0FFEEu);
    VJSONObjectFactory::Get()->UnRegisterSignature(signature);
    EXPECT_FALSE(VJSONObjectFactory::Get()->IsSignatureSupported(signature));

    // A native object without a binary form of its own fails the write with its error.
    class Silent : public IJSONObject {
        OsType IJSON_GetBinarySignature() const override { return MakeOsType("tSil"); }
    };
    Silent* silent = new Silent();
    VJSONObject* refusing = new VJSONObject(nullptr, silent);
    silent->Release();
    VMemoryBuffer<> buffer;
    VJSONBinaryWriter writer;
    {
        StErrorContextInstaller quiet(false, true);
        EXPECT_EQ(writer.StreamObject(refusing, buffer), VE_FILE_CANNOT_WRITE);
    }
    refusing->Release();
}

TEST_F(JSONBinaryTest, TextFallsBackToBinaryForWhatItCannotCarry) {
    VJSONObject* loop = new VJSONObject();
    loop->SetProperty(VString("name"), VJSONValue(VString("loop")));
    loop->SetProperty(VString("me"), VJSONValue(loop));
    VJSONValue value(loop);
    loop->Release();

    VString plain;
    {
        StErrorContextInstaller quiet(false, true);
        EXPECT_EQ(value.Stringify(plain, kJSONWriteQuoted), VE_JSON_CYCLE);
    }
    VString text;
    ASSERT_EQ(value.Stringify(text, kJSONWriteQuoted | kJSONWriteBinaryFallback), VE_OK);
    EXPECT_TRUE(text.BeginsWith(VString("{\"__PRIVATE_BINARY_OBJECT\":\""))) << Std(text);

    // Read as the system's own text, it turns back into the object that holds itself.
    VJSONValue back;
    ASSERT_EQ(VJSONImporter::ParseString(text, back, kJSONParseTrusted), VE_OK);
    ASSERT_TRUE(back.IsObject());
    EXPECT_EQ(back.GetProperty(VString("me")).GetObject(), back.GetObject());
    EXPECT_EQ(Text(back.GetProperty(VString("name"))), "\"loop\"");
    back.GetObject()->RemoveOwnProperty(VString("me"));
    loop->RemoveOwnProperty(VString("me"));

    // Plain data stays text.
    VJSONValue data = Parse(R"({"a":[1,2]})");
    ASSERT_EQ(data.Stringify(text, kJSONWriteQuoted | kJSONWriteBinaryFallback), VE_OK);
    EXPECT_EQ(Std(text), R"({"a":[1,2]})");

    // Bags read the embedded value as their content.
    VJSONValue inner = Parse(R"({"x":"y"})");
    VMemoryBuffer<> buffer;
    VJSONBinaryWriter writer;
    ASSERT_EQ(writer.StreamValue(inner, buffer), VE_OK);
    VString base64;
    ASSERT_TRUE(base64.EncodeBase64(buffer.GetDataPtr(), buffer.GetDataSize(), false));
    VString json("{\"__PRIVATE_BINARY_OBJECT\":\"");
    json.AppendString(base64);
    json.AppendCString("\"}");
    VValueBag bag;
    ASSERT_EQ(bag.FromJSONString(json, kJSONParseTrusted), VE_OK);
    VString attribute;
    EXPECT_TRUE(bag.GetAttribute(StPackedDictionaryKey(VString("x")), attribute));
    EXPECT_EQ(Std(attribute), "y");

    // From any other text the marker is a plain property, in values and in bags alike.
    VJSONValue plainBack;
    ASSERT_EQ(VJSONImporter::ParseString(json, plainBack), VE_OK);
    ASSERT_TRUE(plainBack.IsObject());
    EXPECT_TRUE(plainBack.GetProperty(VString("__PRIVATE_BINARY_OBJECT")).IsString());
    EXPECT_TRUE(plainBack.GetProperty(VString("x")).IsUndefined());
    VValueBag plainBag;
    ASSERT_EQ(plainBag.FromJSONString(json), VE_OK);
    EXPECT_FALSE(plainBag.GetAttribute(StPackedDictionaryKey(VString("x")), attribute));
    EXPECT_TRUE(plainBag.GetAttribute(StPackedDictionaryKey(VString("__PRIVATE_BINARY_OBJECT")), attribute));
}

namespace {

// A class of the process's store "zq" (when inAdd) with one instance holding x = 1.
VRefPtr<VJSONObject> MakeInstance(nuxo::VProcess* inProcess, const char* inClassName, bool inAdd) {
    VRefPtr<VJSONObject> classObject;
    VJSONClass* theClass = VJSONClass::Create(classObject, VString(inClassName), nullptr, nullptr, VString("zq"), 0);
    theClass->SetFunctions(VJSONClass::FunctionPairs(), nullptr, &VJSONClass::GenericInstantiator);
    theClass->Release();
    if (inAdd) inProcess->GetClassStore()->AddClass(classObject.Get(), 0);
    auto instance = VRefPtr<VJSONObject>::Adopt(VJSONClass::CreateInstance(classObject.Get(), nullptr));
    if (instance) instance->SetProperty(VString("x"), VJSONValue(1.0));
    return instance;
}

}  // namespace

TEST_F(JSONBinaryTest, ObjectsKeepTheirClass) {
    VRefPtr<VJSONObject> point = MakeInstance(fProcess, "Point", true);
    ASSERT_TRUE(point);
    Bytes bytes = Write(VJSONValue(point.Get()));
    Bytes block = Form().I16(-3).U32(0x2A2A2A2A).I64(2 * (2 + 5) + 4).Name("zq").Name("Point").fBytes;
    ASSERT_GE(bytes.size(), block.size());
    EXPECT_TRUE(std::equal(block.begin(), block.end(), bytes.end() - block.size()));

    VJSONValue back;
    ASSERT_EQ(Read(bytes, back), VE_OK);
    ASSERT_NE(back.GetObject()->GetClass(), nullptr);
    EXPECT_EQ(back.GetObject()->GetClassObject(), point->GetClassObject());
    EXPECT_EQ(back.GetObject()->GetConstructionLevel(), point->GetClass()->GetDepth());
    EXPECT_EQ(Text(back), R"({"x":1})");

    // Text refuses the instance of a class: Stringify falls back to the binary form, which keeps it.
    VString text;
    ASSERT_EQ(VJSONValue(point.Get()).Stringify(text, kJSONWriteQuoted | kJSONWriteBinaryFallback), VE_OK);
    VJSONValue parsed;
    ASSERT_EQ(VJSONImporter::ParseString(text, parsed, kJSONParseTrusted), VE_OK);
    EXPECT_EQ(parsed.GetObject()->GetClassObject(), point->GetClassObject());

    // A class that the reading process does not know leaves a plain object with its properties.
    VRefPtr<VJSONObject> stranger = MakeInstance(fProcess, "Stranger", false);
    ASSERT_TRUE(stranger);
    ASSERT_EQ(Read(Write(VJSONValue(stranger.Get())), back), VE_OK);
    EXPECT_TRUE(back.GetObject()->IsGenericObject());
    EXPECT_EQ(Text(back), R"({"x":1})");
}

TEST_F(JSONBinaryTest, DatesOfEveryYearSurviveTheRoundTrip) {
    // Day numbers count from late -4713: years before 0 (which a time stamp refuses) and days
    // before day 0 (negative counts) stay dates, as do the empty date and ordinary ones.
    struct Case { int16_t year, month, day; int64_t milliseconds; } cases[] = {
        {2024, 2, 29, int64_t(2460369) * 86400000},
        {-1, 12, 31, int64_t(1721058) * 86400000},
        {-4713, 11, 24, -86400000},            // day -1
        {-4713, 11, 23, -2 * int64_t(86400000)},
        {-5000, 1, 1, int64_t(VTime::ComputeJulianDay(-5000, 1, 1)) * 86400000},
        {0, 0, 0, 0},                          // the empty date
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        VJSONValue date;
        date.SetDate(c.year, c.month, c.day);
        Bytes bytes = Write(date);
        EXPECT_EQ(bytes, Form().Tag(8).I64(c.milliseconds).fBytes);
        VJSONValue back;
        ASSERT_EQ(Read(bytes, back), VE_OK);
        ASSERT_TRUE(back.IsDate());
        int16_t y = 1, m = 1, d = 1;
        back.GetDate(&y, &m, &d);
        EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{c.year, c.month, c.day}));
    }
    // A count inside a day (written by a time stamp with a time of day) gives the day that holds
    // it, also before day 0: -1 is the last millisecond of day -1, not a null time.
    for (int64_t milliseconds : {int64_t(-1), int64_t(-86400000), int64_t(1)}) {
        VJSONValue back;
        ASSERT_EQ(Read(Form().Tag(8).I64(milliseconds).fBytes, back), VE_OK);
        ASSERT_TRUE(back.IsDate()) << milliseconds;
        int16_t y = 0, m = 0, d = 0;
        back.GetDate(&y, &m, &d);
        EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{-4713, 11, milliseconds > 0 ? 25 : 24})) << milliseconds;
    }
}
