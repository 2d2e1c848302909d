// Whole-file writes under crashes: every writer that replaces a file (bytes, text as JSON, bags as
// XML, a file stream opened with truncation) leaves the old content or the new one whole, whatever
// the moment a SIGKILL comes; the replaced file keeps its mode, its links and its lock.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>

#include "FileTestSupport.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileDesc.h"
#include "nuxo/VFileStream.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VValueBag.h"
#include "nuxo/VXMLBagHandler.h"
#include "nuxo/VXMLParser.h"

using namespace nuxo;
using nuxo::test::ReadAll;
using nuxo::test::S;
using nuxo::test::ScratchFolder;
using nuxo::test::WriteAll;

namespace {

// Two contents of different sizes, each recognisable whole.
std::string Content(char inMark, size_t inSize) {
    std::string text = "{\"mark\":\"";
    text += std::string(inSize, inMark);
    text += "\"}";
    return text;
}

// The writers under test, each writing one of two contents (0 or 1) to the file.
using Writer = std::function<bool(const VFile& file, int which)>;

struct WriterCase {
    const char* name;
    Writer write;
    std::string contents[2];
};

std::vector<WriterCase> Writers() {
    const std::string a = Content('a', 20000), b = Content('b', 7000);
    std::vector<WriterCase> cases;
    cases.push_back({"SetContent",
                     [a, b](const VFile& file, int which) {
                         const std::string& text = which == 0 ? a : b;
                         return file.SetContent(text.data(), text.size()) == VE_OK;
                     },
                     {a, b}});
    cases.push_back({"SetContentAsJSON",
                     [a, b](const VFile& file, int which) {
                         VJSONValue value;
                         value.ParseFromString(S(which == 0 ? a : b));
                         return file.SetContentAsJSON(value) == VE_OK;
                     },
                     {a, b}});
    // The bag's text as the XML writer puts it, computed once in the parent.
    auto bagText = [](char mark, size_t size) {
        VValueBag bag;
        bag.SetAttribute(StPackedDictionaryKey(S("mark")), S(std::string(size, mark)));
        VString text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        bag.DumpXML(text, S("settings"), true);
        return nuxo::test::U8(text);
    };
    cases.push_back({"WriteBagToFileInXML",
                     [](const VFile& file, int which) {
                         VValueBag bag;
                         bag.SetAttribute(StPackedDictionaryKey(S("mark")),
                                       S(std::string(which == 0 ? 20000 : 7000, which == 0 ? 'a' : 'b')));
                         return WriteBagToFileInXML(bag, S("settings"), &file, true) == VE_OK;
                     },
                     {bagText('a', 20000), bagText('b', 7000)}});
    cases.push_back({"VFileStream",
                     [a, b](const VFile& file, int which) {
                         const std::string& text = which == 0 ? a : b;
                         VFileStream stream(&file, FO_CreateIfNotFound | FO_Overwrite);
                         if (stream.OpenWriting() != VE_OK) return false;
                         // In pieces, so that a kill may come between them.
                         for (size_t at = 0; at < text.size(); at += 8192)
                             stream.PutData(text.data() + at, std::min<size_t>(8192, text.size() - at));
                         return stream.CloseWriting() == VE_OK;
                     },
                     {a, b}});
    return cases;
}

}  // namespace

class VFileReplacement : public ::testing::Test {
protected:
    static void SetUpTestSuite() { VXMLParser::Init(); }
};

// A child writes the two contents in turn for as long as it lives; it is killed at a random moment,
// and the file must then hold one of the two whole. Each writer is killed 50 times. The child
// only writes: forked from a process with threads, it must not need what they may hold.
TEST_F(VFileReplacement, KilledWritersLeaveOldOrNewContentWhole) {
    ScratchFolder scratch;
    std::mt19937 random(20261217);
    for (const WriterCase& c : Writers()) {
        const std::string path = scratch.Posix(std::string(c.name) + ".txt");
        VFile file(S(path), FPS_POSIX);
        // One write's time sets the span the kills fall in: a write and a half from the child's start.
        auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(c.write(file, 0)) << c.name;
        auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        ASSERT_EQ(ReadAll(path), c.contents[0]) << c.name;
        std::uniform_int_distribution<long> moment(0, 3 * std::max<long>(span.count(), 500) / 2);
        for (int kill = 0; kill < 50; ++kill) {
            // The child reports each finished write; every other kill waits for the first report,
            // so that kills fall after a finished write as well as before one, whatever the load.
            int finished[2];
            ASSERT_EQ(::pipe(finished), 0);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(finished[0]);
                for (int which = 1;; which ^= 1) {
                    if (!c.write(file, which)) _exit(3);
                    char done = 1;
                    if (::write(finished[1], &done, 1) != 1) _exit(4);
                }
            }
            ::close(finished[1]);
            if (kill % 2 == 1) {
                char done = 0;
                EXPECT_EQ(::read(finished[0], &done, 1), 1) << c.name;
            }
            long micros = moment(random);
            timespec pause{micros / 1000000, (micros % 1000000) * 1000};
            nanosleep(&pause, nullptr);
            ::kill(child, SIGKILL);
            ::close(finished[0]);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << c.name << ": the writer failed with " << WEXITSTATUS(status);
            std::string now = ReadAll(path);
            bool whole = now == c.contents[0] || now == c.contents[1];
            ASSERT_TRUE(whole) << c.name << ": kill " << kill << " left " << now.size() << " bytes";
        }
    }
}

TEST_F(VFileReplacement, ReplacedFileKeepsModeLinkAndFolder) {
    ScratchFolder scratch;
    const std::string path = scratch.Posix("kept.txt");
    WriteAll(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("kept.txt", scratch.Posix("link.txt").c_str()), 0);

    VFile link(S(scratch.Posix("link.txt")), FPS_POSIX);
    ASSERT_EQ(link.SetContent("new", 3), VE_OK);
    struct stat st;
    ASSERT_EQ(::lstat(scratch.Posix("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is replaced, not followed";
    EXPECT_EQ(ReadAll(path), "new");
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Nothing is left beside the file.
    std::set<std::string> names;
    if (DIR* dir = opendir(scratch.Posix().c_str())) {
        while (dirent* entry = readdir(dir)) names.insert(entry->d_name);
        closedir(dir);
    }
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "kept.txt", "link.txt"}));
}

TEST_F(VFileReplacement, RefusedOrAbandonedReplacementLeavesTheFile) {
    ScratchFolder scratch;
    const std::string path = scratch.Posix("data.txt");
    WriteAll(path, "old");
    VFile file(S(path), FPS_POSIX);
    StErrorContextInstaller quiet(false, true);

    // A file opened for writing elsewhere keeps its lock: the replacement is refused.
    {
        VFileDesc* holder = nullptr;
        ASSERT_EQ(file.Open(FA_READ_WRITE, &holder), VE_OK);
        EXPECT_NE(file.SetContent("new", 3), VE_OK);
        delete holder;
    }
    EXPECT_EQ(ReadAll(path), "old");

    // A stream never closed, or closed after a failure, leaves the old content.
    {
        VFileStream stream(&file, FO_Overwrite);
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        stream.PutData("new", 3);
    }
    EXPECT_EQ(ReadAll(path), "old");
    {
        VFileStream stream(&file, FO_Overwrite);
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        stream.PutData("new", 3);
        stream.SetError(VE_STREAM_CANNOT_WRITE);
        EXPECT_NE(stream.CloseWriting(), VE_OK);
    }
    EXPECT_EQ(ReadAll(path), "old");

    // A file that is not there is created only when asked.
    VFile missing(S(scratch.Posix("missing.txt")), FPS_POSIX);
    VFileStream stream(&missing, FO_Overwrite);
    EXPECT_NE(stream.OpenWriting(), VE_OK);
    EXPECT_FALSE(missing.Exists());

    // A stream without truncation still writes in place.
    {
        VFileStream inPlace(&file, 0);
        ASSERT_EQ(inPlace.OpenWriting(), VE_OK);
        inPlace.PutData("N", 1);
        EXPECT_EQ(inPlace.CloseWriting(), VE_OK);
    }
    EXPECT_EQ(ReadAll(path), "Nld");
}
