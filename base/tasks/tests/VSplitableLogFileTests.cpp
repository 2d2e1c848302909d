// Split log files and the file logger: names, the 10 MiB split and the files kept, where Start
// continues, the line format, and many writing tasks losing no line.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VFolder.h"
#include "nuxo/VScalars.h"
#include "nuxo/VSplitableLogFile.h"

using namespace nuxo;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;
using nuxo_test::ProcessTest;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void Touch(const std::string& path, const std::string& text = std::string()) { std::ofstream(path) << text; }

// Makes the open file look as long as inBytes without writing them.
void Grow(const VSplitableLogFile& file, const std::string& path, off_t inBytes) {
    std::fflush(file.GetFile());
    ASSERT_EQ(truncate(path.c_str(), inBytes), 0);
}

VTask* StartTask(std::function<void()> inProcedure) {
    auto* task = new VTask(0, eTaskStylePreemptive, std::move(inProcedure));
    EXPECT_TRUE(task->Run());
    return task;
}

}  // namespace

TEST(VSplitableLogFile, FileNames) {
    VString name;
    VSplitableLogFile::BuildLogFileName("server", 1, name);
    EXPECT_EQ(U8(name), "server_1.txt");
    VSplitableLogFile::BuildLogFileNameWithExt("server", 12, ".log", name);
    EXPECT_EQ(U8(name), "server_12.log");
    VSplitableLogFile::BuildLogFileNameWithExt("server", 3, VString(), name);
    EXPECT_EQ(U8(name), "server_3.txt");
}

TEST(VSplitableLogFile, SplitsOnlyPast10MiB) {
    ScratchFolder scratch;
    VFolder folder(scratch.Folder());
    VSplitableLogFile log(folder, "log", 1, false);
    ASSERT_TRUE(log.Open(true, false));
    log.AppendString("a");
    Grow(log, scratch.Posix("log_1.txt"), 10485760);
    log.AppendString("b");  // at exactly 10 MiB: still file 1, which now passes it
    EXPECT_EQ(log.GetLogNumber(), 1);
    log.AppendString("c");  // the split happens before this one
    EXPECT_EQ(log.GetLogNumber(), 2);
    log.Close();
    EXPECT_EQ(ReadAll(scratch.Posix("log_2.txt")), "c");
    EXPECT_EQ(ReadAll(scratch.Posix("log_1.txt")).back(), 'b');
}

TEST(VSplitableLogFile, KeepsAtMostTheMaximumNumberOfFiles) {
    for (int32_t maximum : {3, 0}) {
        ScratchFolder scratch;
        VFolder folder(scratch.Folder());
        VSplitableLogFile log(folder, "log", 1, false);
        log.SetMaxLogsToKeep(maximum);
        ASSERT_TRUE(log.Open(true, false));
        for (int32_t n = 1; n <= 3; ++n) {
            log.AppendString("x");
            Grow(log, scratch.Posix("log_" + std::to_string(n) + ".txt"), 10485761);
        }
        log.AppendString("y");  // from file 3 to file 4
        EXPECT_EQ(log.GetLogNumber(), 4);
        EXPECT_EQ(Exists(scratch.Posix("log_1.txt")), maximum == 0) << maximum;
        EXPECT_TRUE(Exists(scratch.Posix("log_2.txt")));
        EXPECT_EQ(VSplitableLogFile::sDefaultMaxLogsToKeep, 50);
    }
}

TEST(VSplitableLogFile, HeaderFooterAndEndOfLine) {
    ScratchFolder scratch;
    VFolder folder(scratch.Folder());
    {
        VSplitableLogFile log(folder, "log", 1, false);
        log.SetExtension(".log");
        log.SetHeader("<head>");
        log.SetFooter("<foot>");
        log.SetEndOfLine("|");
        ASSERT_TRUE(log.Open(true, false));
        log.AppendString("one");
        log.AppendFormattedString("%d", 2);
        log.AppendString(VString("three"));
    }
    EXPECT_EQ(ReadAll(scratch.Posix("log_1.log")), "<head>one|2|three<foot>");
    // Appending to the existing file, and finding a free number.
    VSplitableLogFile again(folder, "log", 1, false);
    again.SetExtension(".log");
    ASSERT_TRUE(again.Open(false, false));
    again.AppendString("!");
    again.Close();
    EXPECT_EQ(ReadAll(scratch.Posix("log_1.log")), "<head>one|2|three<foot>!");
    ASSERT_TRUE(again.Open(false, true));
    EXPECT_EQ(again.GetLogNumber(), 2);
}

TEST(VSplitableLogFile, AFileThatCannotBeOpenedTakesNothing) {
    ScratchFolder scratch;
    Touch(scratch.Posix("blocker"));
    VFolder folder(scratch.Folder("blocker/inside"));  // a file stands where the folder should be
    VSplitableLogFile log(folder, "log", 1, false);
    EXPECT_FALSE(log.Open(true, false));
    log.AppendString("lost");
    EXPECT_FALSE(log.IsOpen());
}

TEST(VLog4jMsgFileLogger, StartContinuesTheLastFileOfTheRun) {
    struct Case { std::vector<int> existing; int expected; };
    const Case kCases[] = {{{}, 1}, {{1, 2}, 2}, {{2}, 1}, {{1, 2, 3, 5}, 3}};
    for (const Case& c : kCases) {
        ScratchFolder scratch;
        for (int n : c.existing)
            Touch(scratch.Posix("app_" + std::to_string(n) + ".txt"), "old\n");
        VFolder folder(scratch.Folder());
        VLog4jMsgFileLogger logger(folder, "app");
        logger.Start();
        EXPECT_TRUE(logger.IsStarted());
        EXPECT_TRUE(logger._IsStarted());
        EXPECT_EQ(logger.GetLogMaxNumberToKeep(), 50);
        logger.Stop();
        EXPECT_FALSE(logger.IsStarted());
        // Started on the expected file: that one exists, and nothing else was made.
        EXPECT_TRUE(Exists(scratch.Posix("app_" + std::to_string(c.expected) + ".txt"))) << c.expected;
        std::set<int> after(c.existing.begin(), c.existing.end());
        after.insert(c.expected);
        int files = 0;
        for (int n = 1; n <= 6; ++n)
            files += Exists(scratch.Posix("app_" + std::to_string(n) + ".txt"));
        EXPECT_EQ(files, int(after.size()));
    }
}

TEST(VLog4jMsgFileLogger, LinePartsFromBags) {
    auto* bag = new VValueBag;
    VLong8 code;
    code.FromLong8(int64_t(MakeNuxoError(600)));
    bag->SetAttribute(ILoggerBagKeys::error_code, code);
    bag->SetAttribute(ILoggerBagKeys::source, VString("db"));
    bag->SetAttribute(ILoggerBagKeys::message, VString("missing"));
    VLong number;
    number.FromLong(7);
    bag->SetAttribute(ILoggerBagKeys::task_id, number);
    bag->SetAttribute(ILoggerBagKeys::stack_crawl, VString("a\nb"));
    VString source, message;
    uint32_t level = 0;
    VLog4jMsgFileLogger::GetLogInfosFromBag(bag, source, level, message);
    EXPECT_EQ(U8(source), "db.nuxo");
    EXPECT_EQ(U8(message), "[600] missing (task=7, stackCrawl=a ; b)");
    EXPECT_EQ(level, uint32_t(EML_Information));
    bag->Release();

    bag = new VValueBag;
    bag->SetAttribute(ILoggerBagKeys::message, VString("plain"));
    VLog4jMsgFileLogger::GetLogInfosFromBag(bag, source, level, message);
    EXPECT_EQ(U8(message), "plain ()");
    bag->Release();
    EXPECT_STREQ(GetLogLevelName(9), "INFO");
    EXPECT_STREQ(GetLogLevelName(EML_Warning), "WARN");
}

class FileLoggerTest : public ProcessTest {
protected:
    uint32_t InitFlags() const override { return VProcess::kWithLogger; }
};

TEST_F(FileLoggerTest, LinesHaveTheLog4jLayout) {
    ScratchFolder scratch;
    VFolder folder(scratch.Folder("logs"));
    auto* fileLogger = new VLog4jMsgFileLogger(folder, "zq");
    fileLogger->Start();
    ASSERT_TRUE(fileLogger->IsStarted());
    fProcess->GetLogger()->LogMessage(EML_Warning, "hello", "src");
    fProcess->GetLogger()->LogMessage(EML_Information, "again", "");
    delete fileLogger;  // writes what is still queued
    const std::string text = ReadAll(scratch.Posix("logs/zq_1.txt"));
    const std::regex line(R"((\d+) \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} \[src\] WARN - hello \(\)
(\d+) \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} \[\] INFO - again \(\)
)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, line)) << text;
    EXPECT_LT(std::stoull(match[1]), std::stoull(match[2]));
}

TEST_F(FileLoggerTest, ManyWritingTasksLoseNoLine) {
    ScratchFolder scratch;
    VFolder folder(scratch.Folder());
    auto* fileLogger = new VLog4jMsgFileLogger(folder, "many");
    fileLogger->Start();
    constexpr int kTasks = 8;
    constexpr int kLines = 100;  // together fewer than the ring holds between two deliveries
    std::vector<VTask*> tasks;
    for (int t = 0; t < kTasks; ++t) {
        tasks.push_back(StartTask([t] {
            for (int i = 0; i < kLines; ++i) {
                VString message;
                message.Printf("task %d line %d", t, i);
                VProcess::Get()->GetLogger()->LogMessage(EML_Error, message, "w");
            }
        }));
    }
    for (VTask* task : tasks) {
        EXPECT_TRUE(task->WaitForDeath(60000));
        task->Release();
    }
    delete fileLogger;
    std::ifstream file(scratch.Posix("many_1.txt"));
    std::set<std::string> seen;
    std::set<unsigned long long> sequences;
    for (std::string text; std::getline(file, text);) {
        std::istringstream fields(text);
        unsigned long long sequence;
        fields >> sequence;
        sequences.insert(sequence);
        seen.insert(text.substr(text.find(" - ") + 3));
    }
    EXPECT_EQ(seen.size(), size_t(kTasks * kLines));
    EXPECT_EQ(sequences.size(), size_t(kTasks * kLines));
    EXPECT_FALSE(fProcess->GetLogger()->HasOverflowed());
}
