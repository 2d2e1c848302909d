// Whole-file content: bytes read and replaced in one piece, folder chains made on write, files
// that cannot be held in memory, text round trips in every character set with marks and line
// ends, JSON files and the definition file of named file systems, and temporary files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileDesc.h"
#include "nuxo/VFileSystemNamespace.h"
#include "nuxo/VFolder.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONValue.h"

using namespace nuxo;
using nuxo::test::FileText;
using nuxo::test::PutFile;
using nuxo::test::S;
using nuxo::test::ScopedEnv;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;
using nuxo_test::ProcessTest;

#if defined(__SANITIZE_ADDRESS__)
#define ZQ_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZQ_UNDER_ASAN 1
#endif
#endif

namespace {

VRefPtr<VFile> FileAt(const ScratchFolder& dir, const std::string& name) {
    return VRefPtr<VFile>::Adopt(new VFile(dir.File(name)));
}

std::string Bytes(const VMemoryBuffer<>& buffer) {
    return std::string(static_cast<const char*>(buffer.GetDataPtr()), buffer.GetDataSize());
}

}  // namespace

class VFileContentErrors : public ProcessTest {};

TEST(VFileContent, BytesInOnePiece) {
    ScratchFolder dir;
    VMemoryBuffer<> buffer;
    EXPECT_EQ(FileAt(dir, "missing")->GetContent(buffer), VE_FILE_CANNOT_OPEN);

    PutFile(dir.Posix("f"), "hello");
    ASSERT_EQ(FileAt(dir, "f")->GetContent(buffer), VE_OK);
    EXPECT_EQ(Bytes(buffer), "hello");
    ASSERT_EQ(::symlink("f", dir.Posix("link").c_str()), 0);
    ASSERT_EQ(FileAt(dir, "link")->GetContent(buffer), VE_OK);  // a final link is followed
    EXPECT_EQ(Bytes(buffer), "hello");
    PutFile(dir.Posix("empty"), "");
    ASSERT_EQ(FileAt(dir, "empty")->GetContent(buffer), VE_OK);
    EXPECT_EQ(buffer.GetDataSize(), 0u);
    EXPECT_EQ(buffer.GetDataPtr(), nullptr);  // the block it held is freed

    // Writing makes the missing folders and cuts a longer file to the new size.
    VRefPtr<VFile> deep = FileAt(dir, "a/b/c.txt");
    EXPECT_EQ(deep->SetContent("0123456789", 10), VE_OK);
    EXPECT_EQ(deep->SetContent("abc", 3), VE_OK);
    EXPECT_EQ(FileText(dir.Posix("a/b/c.txt")), "abc");
    EXPECT_EQ(FileAt(dir, "x/appended")->AppendContent("12", 2), VE_OK);
    EXPECT_EQ(FileAt(dir, "x/appended")->AppendContent("34", 2), VE_OK);
    EXPECT_EQ(FileText(dir.Posix("x/appended")), "1234");
    EXPECT_EQ(deep->SetContent(nullptr, 0), VE_OK);
    EXPECT_EQ(FileText(dir.Posix("a/b/c.txt")), "");
}

TEST_F(VFileContentErrors, ReplaceContentSwapsTheWholeFile) {
    ScratchFolder dir;
    PutFile(dir.Posix("f"), std::string(5000, 'x'));
    ASSERT_EQ(::chmod(dir.Posix("f").c_str(), 0640), 0);
    // An open reader keeps the old bytes: the file is replaced, not rewritten in place.
    FILE* reader = std::fopen(dir.Posix("f").c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(FileAt(dir, "f")->ReplaceContent("new", 3), VE_OK);
    char first = 0;
    EXPECT_EQ(std::fread(&first, 1, 1, reader), 1u);
    EXPECT_EQ(first, 'x');
    std::fclose(reader);
    EXPECT_EQ(FileText(dir.Posix("f")), "new");
    struct stat info {};
    ASSERT_EQ(::stat(dir.Posix("f").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);  // the permissions stay
    // A new file is made with its folders; no temporary file stays behind.
    EXPECT_EQ(FileAt(dir, "a/b/new.txt")->ReplaceContent("abc", 3), VE_OK);
    EXPECT_EQ(FileText(dir.Posix("a/b/new.txt")), "abc");
    EXPECT_EQ(nuxo::test::NamesIn(dir.Posix("a/b")), std::set<std::string>{"new.txt"});
    // A place that cannot take a file: an error naming it, and nothing left.
    PutFile(dir.Posix("plain"), "p");
    StErrorContextInstaller errors(true, false);
    EXPECT_EQ(FileAt(dir, "plain/inside")->ReplaceContent("abc", 3), VE_FILE_CANNOT_WRITE);
    EXPECT_EQ(errors.GetLastError(), VE_FILE_CANNOT_WRITE);
    EXPECT_EQ(FileText(dir.Posix("plain")), "p");
}

TEST(VFileContent, AFileLargerThanMemoryFailsInsteadOfReadingEmpty) {
#ifdef ZQ_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's allocator ends the process on an allocation it cannot make";
#else
    ScratchFolder dir;
    PutFile(dir.Posix("big"), "");
    ASSERT_EQ(::truncate(dir.Posix("big").c_str(), off_t(4) << 30), 0);  // sparse: takes no room
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &old), 0);
    struct rlimit limited = old;
    limited.rlim_cur = rlim_t(2) << 30;
    if (old.rlim_max != RLIM_INFINITY && old.rlim_max < limited.rlim_cur) GTEST_SKIP();
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
    VMemoryBuffer<> buffer;
    VError err = FileAt(dir, "big")->GetContent(buffer);
    ::setrlimit(RLIMIT_AS, &old);
    EXPECT_EQ(err, VE_MEMORY_FULL);
#endif
}

TEST_F(VFileContentErrors, IsWritableAnswersWithoutLeavingErrors) {
    ScratchFolder dir;
    StErrorContextInstaller errors(true, false);
    PutFile(dir.Posix("f"), "x");
    VRefPtr<VFile> file = FileAt(dir, "f");
    EXPECT_TRUE(file->IsWritable());
    EXPECT_FALSE(FileAt(dir, "missing")->IsWritable());
    EXPECT_FALSE(FileAt(dir, "missing")->Exists());  // asking made nothing
    VFileDesc* desc = nullptr;
    ASSERT_EQ(file->Open(FA_READ_WRITE, &desc), VE_OK);
    EXPECT_FALSE(file->IsWritable());  // held for writing elsewhere
    delete desc;
    EXPECT_TRUE(file->IsWritable());
    // The refused opens concern nobody: the caller's context holds nothing.
    EXPECT_EQ(errors.GetContext()->GetCount(), 0);
}

TEST(VFileContent, TextRoundTripsInEveryCharacterSet) {
    ScratchFolder dir;
    VRefPtr<VFile> file = FileAt(dir, "t.txt");
    const VString latin = S("Caf\xC3\xA9 cr\xC3\xA8me, na\xC3\xAFve\nline two\n");
    const VString wide = S("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80 \xD0\x9C\xD0\xB8\xD1\x80\n");
    struct Case { CharSet set; const VString* text; };
    const Case kCases[] = {
        {VTC_UTF_8, &wide},          {VTC_UTF_16, &wide},        {VTC_UTF_16_BIGENDIAN, &wide},
        {VTC_UTF_32, &wide},         {VTC_UTF_32_BIGENDIAN, &wide}, {VTC_ISO_8859_1, &latin},
        {VTC_ISO_8859_15, &latin},   {VTC_WIN_ROMAN, &latin},    {VTC_MAC_ROMAN, &latin},
        {VTC_SYSTEM, &latin},
    };
    for (const Case& c : kCases) {
        for (bool mark : {false, true}) {
            ASSERT_EQ(file->SetContentAsString(*c.text, c.set, eCRM_NONE, mark), VE_OK) << c.set;
            VString back;
            EXPECT_EQ(file->GetContentAsString(back, c.set), VE_OK) << c.set;
            EXPECT_TRUE(back.EqualToStringRaw(*c.text)) << c.set << " mark " << mark << ": " << U8(back);
        }
    }
    const VString cyrillic = S("\xD0\x9C\xD0\xB8\xD1\x80 \xD0\xB4\xD0\xBE\xD0\xBC\n");
    const VString japanese = S("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE3\x81\x99\n");
    const VString czech = S("P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88\n");
    const Case kNational[] = {
        {VTC_ISO_8859_2, &czech},      {VTC_WIN_CENTRAL_EUROPE, &czech},
        {VTC_WIN_CYRILLIC, &cyrillic}, {VTC_KOI8_R, &cyrillic}, {VTC_ISO_8859_5, &cyrillic},
        {VTC_SHIFT_JIS, &japanese},    {VTC_EUC_KR, &cyrillic},  {VTC_WIN_SIMPLIFIED_CHINESE, &japanese},
    };
    for (const Case& c : kNational) {
        ASSERT_EQ(file->SetContentAsString(*c.text, c.set), VE_OK) << c.set;
        VString back;
        EXPECT_EQ(file->GetContentAsString(back, c.set), VE_OK) << c.set;
        EXPECT_TRUE(back.EqualToStringRaw(*c.text)) << c.set << ": " << U8(back);
    }
}

TEST(VFileContent, MarksAndLineEnds) {
    ScratchFolder dir;
    VRefPtr<VFile> file = FileAt(dir, "t.txt");
    EXPECT_EQ(file->SetContentAsString(S("a\nb"), VTC_UTF_8, eCRM_CRLF, true), VE_OK);
    EXPECT_EQ(FileText(dir.Posix("t.txt")), "\xEF\xBB\xBF" "a\r\nb");
    EXPECT_EQ(file->SetContentAsString(S(""), VTC_UTF_8, eCRM_NONE, true), VE_OK);
    EXPECT_EQ(FileText(dir.Posix("t.txt")), "");  // no mark on an empty text

    // A mark names the set whatever the caller says; line ends are converted on reading.
    PutFile(dir.Posix("t.txt"), std::string("\xFF\xFE" "a\0\r\0\n\0b\0\r\0", 12));
    VString text;
    EXPECT_EQ(file->GetContentAsString(text, VTC_ISO_8859_1, eCRM_LF), VE_OK);
    EXPECT_EQ(U8(text), "a\nb\n");
    EXPECT_EQ(file->GetContentAsString(text, VTC_ISO_8859_1, eCRM_NONE), VE_OK);
    EXPECT_EQ(U8(text), "a\r\nb\r");

    // A set without converter reads and writes nothing.
    PutFile(dir.Posix("t.txt"), "keep");
    EXPECT_EQ(file->SetContentAsString(S("x"), CharSet(4242)), VE_STREAM_NO_TEXT_CONVERTER);
    EXPECT_EQ(FileText(dir.Posix("t.txt")), "keep");
    text = S("stale");
    EXPECT_EQ(file->GetContentAsString(text, CharSet(4242)), VE_STREAM_NO_TEXT_CONVERTER);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(FileAt(dir, "missing")->GetContentAsString(text), VE_FILE_CANNOT_OPEN);
}

TEST(VFileContent, JSONFilesAndDefinitions) {
    ScratchFolder dir;
    VRefPtr<VFile> file = FileAt(dir, "v.json");
    VJSONValue value;
    ASSERT_EQ(VJSONImporter::ParseString(S("{\"a\": [1, \"\xC3\xA9\", true]}"), value), VE_OK);
    EXPECT_EQ(file->SetContentAsJSON(value, VTC_UTF_16, eCRM_NONE, true), VE_OK);
    VJSONValue back;
    EXPECT_EQ(file->GetContentAsJSON(back), VE_OK);  // the mark tells UTF-16
    VString text;
    back.Stringify(text, 1);
    EXPECT_EQ(U8(text), "{\"a\":[1,\"\xC3\xA9\",true]}");
    EXPECT_EQ(VJSONImporter::ParseFile(nullptr, back), VE_OK);
    EXPECT_TRUE(back.IsUndefined());
    EXPECT_EQ(VJSONImporter::ParseFile(FileAt(dir, "missing").Get(), back), VE_FILE_CANNOT_OPEN);

    ASSERT_EQ(::mkdir(dir.Posix("root").c_str(), 0755), 0);
    struct Case { const char* content; VError result; bool registers; };
    const std::string array = "[{\"name\": \"R\", \"path\": \"" + dir.Posix("root") + "\"}]";
    const Case kCases[] = {
        {array.c_str(), VE_OK, true},
        {"{\"name\": \"R\", \"path\": \"/tmp/\"}", VE_OK, false},  // not an array: nothing
        {"[{\"name\": \"R\",", VE_MALFORMED_JSON, false},
    };
    for (const Case& c : kCases) {
        PutFile(dir.Posix("fileSystems.json"), c.content);
        VRefPtr<VFileSystemNamespace> ns = VRefPtr<VFileSystemNamespace>::Adopt(new VFileSystemNamespace());
        EXPECT_EQ(ns->LoadFromDefinitionFile(FileAt(dir, "fileSystems.json").Get()), c.result) << c.content;
        VRefPtr<VFileSystem> fs = VRefPtr<VFileSystem>::Adopt(ns->RetainFileSystem(S("R"), 0));
        EXPECT_EQ(fs.Get() != nullptr, c.registers) << c.content;
    }
    VRefPtr<VFileSystemNamespace> ns = VRefPtr<VFileSystemNamespace>::Adopt(new VFileSystemNamespace());
    EXPECT_EQ(ns->LoadFromDefinitionFile(nullptr), VE_UNKNOWN_ERROR);
}

TEST(VFileContent, TemporaryFilesArePrivate) {
    ScratchFolder dir;
    ScopedEnv tmp("TMPDIR", dir.Posix());
    VRefPtr<VFile> first = VRefPtr<VFile>::Adopt(VFile::CreateTemporaryFile());
    VRefPtr<VFile> second = VRefPtr<VFile>::Adopt(VFile::CreateTemporaryFile());
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->IsSameFile(second.Get()));
    VString name;
    first->GetName(name);
    std::string text = U8(name);
    ASSERT_EQ(text.size(), 36u) << text;
    EXPECT_EQ(text.substr(0, 4), "nxq_");
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF", 4), std::string::npos) << text;
    VString posix;
    first->GetPlatformPath(posix, FPS_POSIX);
    EXPECT_EQ(U8(posix), dir.Posix(text));
    struct stat st;
    ASSERT_EQ(::stat(dir.Posix(text).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ScopedEnv nowhere("TMPDIR", dir.Posix("missing"));
    EXPECT_EQ(VFile::CreateTemporaryFile(), nullptr);
}
