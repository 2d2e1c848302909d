// Log event from method text: the base logger's entry with its level and signature, the standard
// streams written as given, and the outputs that have nowhere to write on this system.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "MethodTestSupport.h"
#include "SystemCommands.h"

using method_test::MethodTest;

namespace {

class LogEvent : public MethodTest {
protected:
    static void SetUpTestSuite() {
        InstallSystemCommands();
        MethodTest::SetUpTestSuite();
    }
    void SetUp() override {
        MethodTest::SetUp();
        fContext->SetLanguage(*sEnglish);
    }
    static std::vector<method_test::LogCollector::Entry> Entries() {
        sProcess->GetLogger()->Flush();
        return sLog->Take();
    }
};

// The bytes a run writes to a standard stream (1 or 2).
template <class F>
std::string Captured(int inStream, F inRun) {
    std::fflush(nullptr);
    char path[] = "/tmp/zq-logevent-XXXXXX";
    const int file = mkstemp(path);
    const int saved = dup(inStream);
    dup2(file, inStream);
    inRun();
    std::fflush(nullptr);
    dup2(saved, inStream);
    close(saved);
    std::string text;
    char buffer[256];
    lseek(file, 0, SEEK_SET);
    for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(file);
    unlink(path);
    return text;
}

}  // namespace

TEST_F(LogEvent, TheBaseLoggerGetsTheMessageWithItsLevel) {
    Entries();
    Store("M", "Log event(5;\"started\")\rLog event(5;\"careful\";1)\rLog event(4;\"broken\";2)");
    EXPECT_EQ(Run("M"), 0);
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 3u);
    const struct {
        const char* text;
        uint32_t level;
    } expected[] = {{"started", nuxo::EML_Information}, {"careful", nuxo::EML_Warning}, {"broken", nuxo::EML_Error}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].text, expected[i].text);
        EXPECT_EQ(entries[i].level, expected[i].level);
        EXPECT_EQ(entries[i].signature, nuxo::MakeOsType("APPL"));
    }
}

TEST_F(LogEvent, TheStandardStreamsGetTheTextAsGiven) {
    Store("Err", "Log event(6;\"50%\";2)");
    Store("Out", "Log event(6;\"a%sb\")");
    std::string out;
    const std::string err = Captured(2, [&] { out = Captured(1, [&] { EXPECT_EQ(Run("Err"), 0); }); });
    EXPECT_EQ(err, "50%");
    EXPECT_EQ(out, "");
    EXPECT_EQ(Captured(1, [&] { EXPECT_EQ(Run("Out"), 0); }), "a%sb");
}

TEST_F(LogEvent, OutputsWithNowhereToWriteWriteNothing) {
    Entries();
    // A single argument goes to the platform's event log, which this system does not have.
    Store("M", "Log event(\"hello\")\rLog event(2;\"request\")\rLog event(3;\"calls\")\rLog event(9;\"none\")");
    std::string err;
    const std::string out = Captured(1, [&] { err = Captured(2, [&] { EXPECT_EQ(Run("M"), 0); }); });
    EXPECT_EQ(out + err, "");
    EXPECT_TRUE(Entries().empty());
}
