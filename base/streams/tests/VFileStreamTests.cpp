// The file stream over real files in a scratch folder: buffering, sizes and positions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "FileTestSupport.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileStream.h"

using namespace nuxo;
using nuxo::test::ScratchFolder;

namespace {

void WriteFile(const std::string& inPosix, const std::string& inBytes) {
    std::ofstream out(inPosix, std::ios::binary);
    out << inBytes;
}

std::string ReadFile(const std::string& inPosix) {
    std::ifstream in(inPosix, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A file object released at the end of the scope.
struct FileRef {
    explicit FileRef(const VFilePath& inPath) : fFile(new VFile(inPath)) {}
    ~FileRef() { fFile->Release(); }
    VFile* fFile;
};

}  // namespace

TEST(VFileStream, SmallFileReadsWithABufferOfItsSize) {
    ScratchFolder scratch;
    WriteFile(scratch.Posix("ten"), "0123456789");
    FileRef file(scratch.File("ten"));
    VFileStream s(file.fFile);
    ASSERT_EQ(s.OpenReading(), VE_OK);
    EXPECT_EQ(s.GetBufferSize(), 10u);
    EXPECT_EQ(s.GetSize(), 10);
    char buf[20] = {};
    VSize count = 0;
    EXPECT_EQ(s.GetData(buf, 20, &count), VE_STREAM_EOF);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(s.CloseReading(), VE_STREAM_EOF);
}

TEST(VFileStream, ReadsThroughTheBufferAndAroundIt) {
    ScratchFolder scratch;
    std::string bytes(100000, 0);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 31 + i / 7);
    WriteFile(scratch.Posix("big"), bytes);
    FileRef file(scratch.File("big"));
    VFileStream s(file.fFile);
    s.SetBufferSize(1000);
    ASSERT_EQ(s.OpenReading(), VE_OK);
    std::string got;
    // Mixed request sizes: inside the buffer, across its end, larger than it.
    static const VSize kSizes[] = {1, 10, 999, 500, 4000, 7, 1000, 3};
    for (size_t i = 0; got.size() < bytes.size(); ++i) {
        char chunk[4000];
        VSize count = 0;
        s.GetData(chunk, kSizes[i % 8], &count);
        got.append(chunk, count);
        if (s.GetLastError() != VE_OK) break;
    }
    EXPECT_EQ(got, bytes);
    // Reopened, a move back reads the same bytes again.
    s.CloseReading();
    ASSERT_EQ(s.OpenReading(), VE_OK);
    ASSERT_EQ(s.SetPos(50000), VE_OK);
    char c = 0;
    EXPECT_EQ(s.Get(c), VE_OK);
    EXPECT_EQ(c, bytes[50000]);
    EXPECT_EQ(s.SetPos(100001), VE_STREAM_EOF);
}

TEST(VFileStream, WritingOverAnExistingFile) {
    ScratchFolder scratch;
    struct Case {
        const char* what;
        bool setSize;
        std::string expected;
    };
    const std::string old(100, '.');
    const Case kCases[] = {
        {"keeps the rest", true, "hello" + old.substr(5)},
        {"without the size flag too", false, "hello" + old.substr(5)},
    };
    for (const auto& c : kCases) {
        WriteFile(scratch.Posix("f"), old);
        FileRef file(scratch.File("f"));
        VFileStream s(file.fFile);
        ASSERT_EQ(s.OpenWriting(), VE_OK);
        ASSERT_EQ(s.PutData("hello", 5), VE_OK);
        EXPECT_EQ(s.CloseWriting(c.setSize), VE_OK);
        EXPECT_EQ(ReadFile(scratch.Posix("f")), c.expected) << c.what;
    }
    // SetSize shortens the stream and, with the size flag, the file.
    FileRef file(scratch.File("f"));
    VFileStream s(file.fFile);
    ASSERT_EQ(s.OpenWriting(), VE_OK);
    ASSERT_EQ(s.PutData("abc", 3), VE_OK);
    ASSERT_EQ(s.SetSize(2), VE_OK);
    EXPECT_EQ(s.GetPos(), 2);
    EXPECT_EQ(s.CloseWriting(true), VE_OK);
    EXPECT_EQ(ReadFile(scratch.Posix("f")), "ab");
}

TEST(VFileStream, BufferedWritesLandWhereTheyWereMade) {
    ScratchFolder scratch;
    FileRef file(scratch.File("w"));
    VFileStream s(file.fFile, FO_CreateIfNotFound);
    ASSERT_EQ(s.OpenWriting(), VE_OK);
    ASSERT_EQ(s.PutData("AAAA", 4), VE_OK);
    std::string hundred(100, 'b');
    ASSERT_EQ(s.PutData(hundred.data(), 100), VE_OK);
    ASSERT_EQ(s.SetPos(0), VE_OK);
    ASSERT_EQ(s.PutData("CCCC", 4), VE_OK);
    EXPECT_EQ(s.GetSize(), 104);
    // A large write bypasses the buffer; a later jump flushes what is buffered.
    std::string big(40000, 'x');
    ASSERT_EQ(s.SetPos(104), VE_OK);
    ASSERT_EQ(s.PutData(big.data(), big.size()), VE_OK);
    ASSERT_EQ(s.SetPos(2), VE_OK);
    ASSERT_EQ(s.PutData("dd", 2), VE_OK);
    ASSERT_EQ(s.CloseWriting(true), VE_OK);
    EXPECT_EQ(ReadFile(scratch.Posix("w")), "CCdd" + hundred + big);
}

TEST(VFileStream, MovingPastTheEndWhileWritingGrowsTheFileAtOnce) {
    ScratchFolder scratch;
    WriteFile(scratch.Posix("g"), "0123456789");
    FileRef file(scratch.File("g"));
    VFileStream s(file.fFile);
    ASSERT_EQ(s.OpenWriting(), VE_OK);
    ASSERT_EQ(s.SetPos(1000), VE_OK);
    EXPECT_EQ(ReadFile(scratch.Posix("g")).size(), 1000u);
    EXPECT_EQ(s.GetSize(), 1000);
    ASSERT_EQ(s.CloseWriting(), VE_OK);
}

TEST(VFileStream, OpeningFailures) {
    VFileStream none(nullptr);
    EXPECT_EQ(none.OpenReading(), VE_STREAM_NO_FILE);
    EXPECT_EQ(none.OpenWriting(), VE_STREAM_NO_FILE);
    EXPECT_FALSE(none.IsReading());
    EXPECT_EQ(none.GetLastError(), VE_STREAM_NO_FILE);

    ScratchFolder scratch;
    FileRef missing(scratch.File("missing"));
    VFileStream s(missing.fFile);
    EXPECT_NE(s.OpenReading(), VE_OK);
    EXPECT_FALSE(s.IsReading());
    EXPECT_NE(s.OpenWriting(), VE_OK);  // not created without the option
}

TEST(VFileStream, ChangingTheBufferWhileWritingKeepsTheBytes) {
    ScratchFolder scratch;
    FileRef file(scratch.File("b"));
    VFileStream s(file.fFile, FO_CreateIfNotFound);
    ASSERT_EQ(s.OpenWriting(), VE_OK);
    ASSERT_EQ(s.PutData("first", 5), VE_OK);
    s.SetBufferSize(16);
    EXPECT_EQ(s.GetBufferSize(), 16u);
    ASSERT_EQ(s.PutData("second", 6), VE_OK);
    ASSERT_EQ(s.CloseWriting(), VE_OK);
    EXPECT_EQ(ReadFile(scratch.Posix("b")), "firstsecond");
}
