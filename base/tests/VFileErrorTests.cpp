// File errors name the file; the reserved-character codec makes any text a file name and back.
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VFileError.h"

using namespace nuxo;
using nuxo::test::S;
using nuxo::test::U8;
using nuxo_test::ProcessTest;

TEST(VFileError, ReservedCharactersEncodeAndDecode) {
    struct Case { const char* text; const char* encoded; };
    static const Case kCases[] = {
        {"a:b", "a%3Ab"}, {"100%", "100%25"}, {"a\tb", "a%09b"}, {"x/y", "x%2Fy"},
        {"\"*<>?\\|", "%22%2A%3C%3E%3F%5C%7C"},
        {"plain text 09 \xC3\xA9\x7F", "plain text 09 \xC3\xA9\x7F"},  // letters, spaces, accents and DEL stay
        {"", ""},
    };
    for (const auto& c : kCases) {
        VString encoded = EncodeReservedFileCharacters(S(c.text));
        EXPECT_EQ(U8(encoded), c.encoded) << c.text;
        EXPECT_EQ(U8(DecodeReservedFileCharacters(encoded)), c.text) << c.text;
    }
    struct Decode { const char* text; const char* decoded; };
    static const Decode kDecode[] = {
        {"%3a", ":"}, {"end%", "end%"}, {"end%4", "end%4"}, {"%zz", "%zz"}, {"%3A%3", ":%3"},
    };
    for (const auto& c : kDecode) EXPECT_EQ(U8(DecodeReservedFileCharacters(S(c.text))), c.decoded) << c.text;
}

TEST(VFileError, NamesTheFileAndWrapsNativeCodes) {
    VFilePath path(S("Root:tmp:report.txt"));
    VFileError error(path, VE_FILE_CANNOT_OPEN);
    error.AddParam(VFileError::Param("access", int64_t(1)));
    const auto& params = error.GetParams();
    ASSERT_EQ(params.size(), 3u);
    EXPECT_STREQ(params[0].fName, "name");
    EXPECT_EQ(U8(params[0].fText), "report.txt");
    EXPECT_STREQ(params[1].fName, "path");
    EXPECT_EQ(U8(params[1].fText), "Root:tmp:report.txt");
    EXPECT_EQ(params[2].fNumber, 1);

    struct Case { VError result; VError wrapped; };
    static const Case kCases[] = {
        {VE_OK, VE_OK},
        {MakePosixError(EACCES), VE_FILE_CANNOT_OPEN},
        {MakeVError(kCarbonErrorSignature, -43), VE_FILE_CANNOT_OPEN},
        {VE_STREAM_EOF, VE_STREAM_EOF},  // the library's own codes pass unchanged
        {MakeVError(kPosixErrorSignature, 0), MakeVError(kPosixErrorSignature, 0)},
    };
    for (const auto& c : kCases) EXPECT_EQ(VFileError::Wrap(c.result, path, VE_FILE_CANNOT_OPEN), c.wrapped);
}

TEST_F(ProcessTest, PushedFileErrorsFollowTheirNativeCauseAndNameTheFile) {
    VFilePath path(S("Root:tmp:report.txt"));
    StErrorContextInstaller errors(false, true);
    EXPECT_EQ(VFileError(path, VE_FILE_CANNOT_OPEN).Push(MakePosixError(ENOENT)), VE_FILE_CANNOT_OPEN);
    const VErrorContext* context = errors.GetContext();
    ASSERT_EQ(context->GetCount(), 2);
    EXPECT_EQ(context->GetFirst()->GetError(), MakePosixError(ENOENT));
    EXPECT_EQ(context->GetLast()->GetError(), VE_FILE_CANNOT_OPEN);
    VString name;
    ASSERT_TRUE(context->GetLast()->GetBag()->GetAttribute("p1", name));
    EXPECT_EQ(U8(name), "report.txt");
}
