// File errors name the file; the reserved-character codec makes any text a file name and back.
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VFileError.h"
#include "nuxo/VFolder.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"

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

TEST_F(ProcessTest, FileErrorsNameTheFileInTheirParameters) {
    VFilePath path(S("Root:tmp:report.txt"));
    VRefPtr<VFileError> error = VRefPtr<VFileError>::Adopt(new VFileError(path, VE_FILE_CANNOT_OPEN));
    error->AddParam(VFileError::Param("access", int32_t(1)));
    error->AddParam(VFileError::Param("offset", int64_t(1) << 40));
    error->AddParam(VFileError::Param("destination", S("Root:b")));
    const VValueBag* bag = error->GetBag();
    VString text;
    ASSERT_TRUE(bag->GetAttribute("name", text));
    EXPECT_EQ(U8(text), "report.txt");
    ASSERT_TRUE(bag->GetAttribute("path", text));
    EXPECT_EQ(U8(text), "Root:tmp:report.txt");
    ASSERT_TRUE(bag->GetAttribute("destination", text));
    EXPECT_EQ(U8(text), "Root:b");
    // Integers keep their width: 32 bits for counts and modes, 64 for offsets and sizes.
    VString name;
    for (VIndex i = 1; i <= bag->GetAttributesCount(); ++i) {
        const VValueSingle* value = bag->GetNthAttribute(i, &name);
        if (U8(name) == "access") {
            EXPECT_EQ(value->GetValueInfo()->GetKind(), VK_LONG);
        }
        if (U8(name) == "offset") {
            EXPECT_EQ(value->GetValueInfo()->GetKind(), VK_LONG8);
            EXPECT_EQ(value->GetLong8(), int64_t(1) << 40);
        }
    }
    EXPECT_EQ(error->GetError(), VE_FILE_CANNOT_OPEN);
    EXPECT_EQ(error->GetPath().GetPath().EqualToStringRaw(path.GetPath()), true);

    // A folder names itself the same way: its last name without the final ':'.
    VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(new VFolder(VFilePath(S("Root:tmp:reports:"))));
    VFileError folderError(*folder, VE_FOLDER_CANNOT_DELETE);
    ASSERT_TRUE(folderError.GetBag()->GetAttribute("name", text));
    EXPECT_EQ(U8(text), "reports");
}

TEST_F(ProcessTest, WrappedNativeCodesPushTheCauseThenTheFileError) {
    VFilePath path(S("Root:tmp:report.txt"));
    struct Case { VError result; VError returned; int pushed; };
    static const Case kCases[] = {
        {VE_OK, VE_OK, 0},
        {MakePosixError(EACCES), VE_FILE_CANNOT_OPEN, 2},
        {MakeVError(kCarbonErrorSignature, -43), VE_FILE_NOT_FOUND, 2},  // a Carbon code with a code of its own
        {MakeVError(kCarbonErrorSignature, -5000), VE_FILE_CANNOT_OPEN, 2},
        {VE_STREAM_EOF, VE_STREAM_EOF, 0},  // the library's own codes pass unchanged
        {MakeVError(kPosixErrorSignature, 0), MakeVError(kPosixErrorSignature, 0), 0},
    };
    for (const auto& c : kCases) {
        StErrorContextInstaller errors(false, true);
        EXPECT_EQ(VFileError::Wrap(c.result, path, VE_FILE_CANNOT_OPEN, {VFileError::Param("access", int32_t(1))}),
                  c.returned);
        const VErrorContext* context = errors.GetContext();
        ASSERT_EQ(context->GetCount(), c.pushed);
        if (c.pushed == 0) continue;
        EXPECT_EQ(context->GetFirst()->GetError(), c.result);
        auto* fileError = dynamic_cast<VFileError*>(context->GetLast());
        ASSERT_NE(fileError, nullptr);
        EXPECT_EQ(fileError->GetError(), c.returned);
        VString name;
        ASSERT_TRUE(fileError->GetBag()->GetAttribute("name", name));
        EXPECT_EQ(U8(name), "report.txt");
        VLong access;
        ASSERT_TRUE(fileError->GetBag()->GetAttribute("access", access));
        EXPECT_EQ(access.GetLong(), 1);
    }

    // A failure the operation found itself: the file error alone unless a cause is given.
    StErrorContextInstaller errors(false, true);
    EXPECT_EQ(VFileError::Throw(path, VE_FILE_CANNOT_COPY, VE_OK), VE_FILE_CANNOT_COPY);
    EXPECT_EQ(errors.GetContext()->GetCount(), 1);
}

TEST(VFileError, WithoutProcessNothingIsPushedButTheCodeIsReturned) {
    EXPECT_EQ(VFileError::Wrap(MakePosixError(ENOENT), VFilePath(S("Root:x")), VE_FILE_CANNOT_OPEN),
              VE_FILE_CANNOT_OPEN);
}
