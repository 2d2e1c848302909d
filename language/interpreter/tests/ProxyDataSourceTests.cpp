// The proxy and blob working copies: loading once, byte operations, the write-back, standalone
// values and the sources made from run-time tokens.
#include <cstring>
#include <functional>
#include <string>

#include "InterpreterTestSupport.h"
#include "LegacyHandles.h"
#include "VDataSource_proxy.h"
#include "VDataSource_variable.h"
#include "calculLink.h"

namespace interpreter_test {
namespace {

class ProxyDataSourceTest : public MethodTest {
protected:
    // A process variable holding a blob of the bytes.
    void SetBlobVariable(const std::string& name, const std::string& bytes) {
        VDataSource_variable source(fContext, 1, Name(name).data(), kDataSourceAdapt);
        ASSERT_EQ(source.SetBlobData(bytes.data(), bytes.size()), 0);
    }
    std::string BlobOf(const std::string& name) {
        champvar value = Get(name);
        std::string bytes;
        if (value.kind == typkind_blob && value.u.blob.handle != nullptr)
            bytes.assign(HandleData(value.u.blob.handle), size_t(GetHandleSize(value.u.blob.handle)));
        DisposeCV(&value);
        return bytes;
    }
    uint32_t StampOf(const std::string& name) {
        return VDataSource_variable(fContext, 1, Name(name).data(), 0).GetStamp();
    }
    nuxo::VRefPtr<VDataSource> Variable(const std::string& name) {
        return nuxo::VRefPtr<VDataSource>::Adopt(new VDataSource_variable(fContext, 1, Name(name).data(), kDataSourceAdapt));
    }
};

TEST_F(ProxyDataSourceTest, ByteOperationsWriteBackOnce) {
    SetBlobVariable("b", "abcde");
    const uint32_t stamp = StampOf("b");
    {
        VDataSource_blob blob(Variable("b").Get());
        EXPECT_EQ(blob.GetSize(), 5u);  // not loaded: the source's size
        EXPECT_EQ(blob.SetBytes(10, "WXYZ", 4), 0);
        EXPECT_EQ(blob.GetSize(), 14u);
        char bytes[14];
        EXPECT_EQ(blob.GetBytes(0, bytes, 14), 0);
        EXPECT_EQ(std::string(bytes, 14), std::string("abcde\0\0\0\0\0WXYZ", 14));
        EXPECT_EQ(StampOf("b"), stamp);  // nothing stored yet
    }
    EXPECT_EQ(BlobOf("b"), std::string("abcde\0\0\0\0\0WXYZ", 14));
    EXPECT_NE(StampOf("b"), stamp);

    SetBlobVariable("b", "abcde");
    {
        VDataSource_blob blob(Variable("b").Get());
        char byte = 0;
        EXPECT_EQ(blob.GetBytes(5, &byte, 1), kDataSourceNotAllowed);
        EXPECT_EQ(blob.GetBytes(4, &byte, 1), 0);
        EXPECT_EQ(byte, 'e');
        EXPECT_EQ(blob.RemoveBytes(5, 3), 0);
        EXPECT_EQ(blob.GetSize(), 5u);
        EXPECT_EQ(blob.RemoveBytes(1, 2), 0);  // "ade"
        EXPECT_EQ(blob.InsertSpaces(1, 2), 0);
        EXPECT_EQ(blob.FillBytes(1, '-', 2), 0);
        EXPECT_EQ(blob.AppendBytes("!", 1), 0);
        EXPECT_EQ(blob.Flush(), 0);
        EXPECT_EQ(BlobOf("b"), "a--de!");
        EXPECT_EQ(blob.RemoveBytes(2, 100), 0);
    }
    EXPECT_EQ(BlobOf("b"), "a-");
}

TEST_F(ProxyDataSourceTest, SizesBeyondTheLargestBlobChangeNothing) {
    SetBlobVariable("b", "abcde");
    VDataSource_blob blob(Variable("b").Get());
    const size_t kLast = size_t(INT32_MAX);
    struct Case {
        const char* what;
        std::function<int32_t()> run;
    };
    const Case cases[] = {
        {"SetBytes", [&] { return blob.SetBytes(kLast, "xy", 2); }},
        {"FillBytes", [&] { return blob.FillBytes(kLast - 1, 0, 2); }},
        {"InsertSpaces", [&] { return blob.InsertSpaces(2, kLast); }},
        {"AppendBytes", [&] { return blob.AppendBytes("x", kLast - 4); }},
        {"SetSize", [&] { return blob.SetSize(kLast + 1, false, 0); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(), eDS_Memory) << c.what;
        EXPECT_EQ(blob.GetSize(), 5u) << c.what;
    }
    EXPECT_EQ(blob.Flush(), 0);
    EXPECT_EQ(BlobOf("b"), "abcde");
}

TEST_F(ProxyDataSourceTest, AHandleGivenBackIsStoredOnceWithItsNewSize) {
    SetBlobVariable("b", "abc");
    VDataSource_blob blob(Variable("b").Get());
    Handle handle = nullptr;
    ASSERT_EQ(blob.GetBlob(&handle), 0);
    ASSERT_NE(handle, nullptr);
    const uint32_t stamp = StampOf("b");
    ASSERT_EQ(sethsize(handle, 5), 0);
    std::memcpy(HandleData(handle) + 3, "de", 2);
    EXPECT_EQ(blob.SetBlob(handle, false), 0);
    EXPECT_EQ(BlobOf("b"), "abcde");
    EXPECT_EQ(StampOf("b"), stamp + 1);
    EXPECT_FALSE(blob.IsLoaded());

    // Another handle replaces the blob; Clear empties it.
    Handle other = nouvhandle(2);
    std::memcpy(HandleData(other), "zz", 2);
    EXPECT_EQ(blob.SetBlob(other, true), 0);
    EXPECT_EQ(BlobOf("b"), "zz");
    EXPECT_EQ(blob.Clear(), 0);
    EXPECT_EQ(BlobOf("b"), "");
    EXPECT_EQ(blob.GetSize(), 0u);

    // Not a blob: the byte operations refuse.
    VDataSource_variable number(fContext, 1, Name("n").data(), kDataSourceAdapt);
    ASSERT_EQ(number.SetLong(3), 0);
    VDataSource_blob wrong(Variable("n").Get());
    EXPECT_EQ(wrong.SetBytes(0, "a", 1), kDataSourceKindMismatch);
    EXPECT_EQ(wrong.GetBlob(&handle), kDataSourceKindMismatch);
    EXPECT_EQ(handle, nullptr);
    VDataSource_blob none(nullptr);
    EXPECT_EQ(none.RemoveBytes(0, 1), kDataSourceKindMismatch);
    EXPECT_EQ(none.Clear(), kDataSourceNoValue);
}

TEST_F(ProxyDataSourceTest, StandaloneValuesAreHandedOutOnce) {
    VDataSource_proxy standalone(typkind_arrayText, 0);
    EXPECT_TRUE(standalone.IsStandalone());
    int16_t kind = 0;
    standalone.GetValueKind(&kind);
    EXPECT_EQ(kind, typkind_arrayText);
    champvar value;
    ASSERT_EQ(standalone.ForgetOwnedValue(&value), 0);
    EXPECT_EQ(value.kind, typkind_arrayText);
    DisposeCV(&value);
    ASSERT_EQ(standalone.ForgetOwnedValue(&value), 0);
    EXPECT_EQ(value.kind, typkind_undefined);

    VDataSource_proxy overVariable(fContext, 1, Name("v").data());
    EXPECT_EQ(overVariable.ForgetOwnedValue(&value), kDataSourceNotAllowed);

}

TEST_F(ProxyDataSourceTest, SourcesFromRunTimeTokens) {
    // A temporary value carried by the token: the flag is reset and the value is the source's.
    champvar carried;
    carried.kind = typkind_longint;
    carried.flags = 4;
    carried.u.longint = 9;
    {
        VDataSource_proxy proxy(fContext, reinterpret_cast<champoper_runtime*>(&carried));
        EXPECT_EQ(carried.flags, 0);
        ASSERT_NE(proxy.GetSource(), nullptr);
        EXPECT_TRUE(proxy.CanChangeKind());
        champvar view;
        ASSERT_EQ(proxy.GetValue(&view), 0);
        EXPECT_EQ(int32_t(view.u.longint), 9);
    }

    // A variable token reads the variable.
    ASSERT_EQ(Run(u"vToken:=4"), 0);
    champoper_runtime token = {};
    token.type = tokenVariable;
    token.payload[0] = 1;
    const int32_t none = -1;
    std::memcpy(token.payload + 2, &none, 4);
    std::memcpy(token.payload + 6, &none, 4);
    const std::vector<uint8_t> name = Name("vToken");
    std::memcpy(token.payload + 14, name.data(), name.size());
    VDataSource_proxy fromToken(fContext, &token);
    champvar view;
    ASSERT_EQ(fromToken.GetValue(&view), 0);
    EXPECT_EQ(view.kind, typkind_real);
    EXPECT_EQ(double(view.u.real), 4.0);

    // Anything else gives no source.
    champoper_runtime other = {};
    other.type = 1;
    VDataSource_proxy nothing(fContext, &other);
    EXPECT_EQ(nothing.GetSource(), nullptr);
    EXPECT_EQ(nothing.GetValue(&view), kDataSourceNoValue);
}

}  // namespace
}  // namespace interpreter_test
