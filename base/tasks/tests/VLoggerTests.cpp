// The process logger: levels, the ring, listeners, delivery at shutdown, the bags made from
// errors and assertions, and stack crawls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ProcessTestSupport.h"
#include "nuxo/StStringConverter.h"
#include "nuxo/VLogger.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"
#include "nuxo/XMacStackCrawl.h"

using namespace nuxo;
using nuxo_test::ProcessTest;
using nuxo_test::RecordingListener;

namespace {

std::string UTF8(const VString& text) {
    StStringConverter<char> bytes(text, VTC_UTF_8);
    return std::string(bytes.GetCPointer(), bytes.GetLength());
}

std::string Attribute(const VValueBag* bag, const char* key) {
    VString text;
    bag->GetAttribute(key, text);
    return UTF8(text);
}

VValueBag* NewBag(uint32_t level) {
    auto* bag = new VValueBag;
    ILoggerBagKeys::SetLevel(*bag, level);
    return bag;
}

// Records its name in a shared journal at each batch.
class NamedListener : public ILogListener {
public:
    NamedListener(std::string name, std::vector<std::string>& journal) : fName(std::move(name)), fJournal(journal) {}
    void Put(std::vector<const VValueBag*>&) override { fJournal.push_back(fName); }
    std::string fName;
    std::vector<std::string>& fJournal;
};

}  // namespace

TEST(VLogger, LevelsFilterWhatIsQueued) {
    auto* logger = new VLogger;
    auto* listener = new RecordingListener;
    std::vector<const VValueBag*> read;
    VValueBag* info = NewBag(EML_Information);
    logger->LogBag(info);
    EXPECT_EQ(logger->Read(read, false), 0) << "not started";
    logger->Start();
    VValueBag* dump = NewBag(EML_Dump);
    VValueBag* trace = NewBag(EML_Trace);
    logger->LogBag(dump);
    logger->LogBag(trace);
    logger->LogBag(info);
    EXPECT_EQ(logger->Read(read, false), 1);
    for (const VValueBag* bag : read) bag->Release();
    EXPECT_FALSE(logger->WithDump(true));
    EXPECT_FALSE(logger->WithTrace(true));
    logger->LogBag(dump);
    logger->LogBag(trace);
    EXPECT_EQ(logger->Read(read, false), 2);
    for (const VValueBag* bag : read) bag->Release();
    EXPECT_TRUE(logger->WithError(false));
    EXPECT_FALSE(logger->WithError(false));
    EXPECT_FALSE(logger->ShouldLog(EML_Error));
    EXPECT_FALSE(logger->ShouldLog(EML_Error + 32)) << "levels are taken modulo 32";
    info->Release();
    dump->Release();
    trace->Release();
    listener->Release();
    logger->Release();
}

TEST(VLogger, TheRingHolds999Bags) {
    auto* logger = new VLogger;
    logger->Start();
    VValueBag* bag = NewBag(EML_Warning);
    for (int i = 0; i < 999; ++i)
        logger->LogBag(bag);
    EXPECT_FALSE(logger->HasOverflowed());
    logger->LogBag(bag);
    EXPECT_TRUE(logger->HasOverflowed());
    EXPECT_EQ(bag->GetRefCount(), 1 + 999);
    logger->Flush();  // no listener: the bags are released all the same
    EXPECT_EQ(bag->GetRefCount(), 1);
    for (int i = 0; i < 999; ++i)
        logger->LogBag(bag);
    EXPECT_EQ(bag->GetRefCount(), 1 + 999);
    logger->Release();  // releases what is left in the ring
    EXPECT_EQ(bag->GetRefCount(), 1);
    bag->Release();
}

TEST(VLogger, MessagesBecomeBags) {
    auto* logger = new VLogger;
    logger->Start();
    logger->LogMessage(EML_Information, "hello", "src");
    logger->LogMessage(EML_Warning, "careful", "src");
    std::vector<const VValueBag*> bags;
    ASSERT_EQ(logger->Read(bags, false), 2);
    EXPECT_FALSE(bags[0]->AttributeExists(ILoggerBagKeys::level));
    EXPECT_EQ(ILoggerBagKeys::GetLevel(*bags[1]), uint32_t(EML_Warning));
    EXPECT_EQ(Attribute(bags[1], ILoggerBagKeys::message), "careful");
    EXPECT_EQ(Attribute(bags[1], ILoggerBagKeys::source), "src");
    for (const VValueBag* bag : bags) bag->Release();

    // Assertions keep only the file's last component.
    logger->LogAssertIfNecessary("x > 0", "/src/base/Thing.cpp", 12);
    logger->LogAssertIfNecessary("y", "Other.cpp", 3);
    ASSERT_EQ(logger->Read(bags, false), 2);
    EXPECT_EQ(Attribute(bags[0], ILoggerBagKeys::file_name), "Thing.cpp");
    EXPECT_EQ(Attribute(bags[1], ILoggerBagKeys::file_name), "Other.cpp");
    EXPECT_EQ(ILoggerBagKeys::GetLevel(*bags[0]), uint32_t(EML_Assert));
    EXPECT_EQ(Attribute(bags[0], ILoggerBagKeys::line_number), "12");
    for (const VValueBag* bag : bags) bag->Release();
    logger->Release();
}

TEST(VLogger, ListenersAreCalledNewestFirstAndOnlyOnce) {
    auto* logger = new VLogger;
    logger->Start();
    std::vector<std::string> journal;
    auto* a = new NamedListener("a", journal);
    auto* b = new NamedListener("b", journal);
    EXPECT_TRUE(logger->AddLogListener(a));
    EXPECT_FALSE(logger->AddLogListener(a));
    EXPECT_TRUE(logger->AddLogListener(b));
    EXPECT_EQ(logger->GetReaderTask(), nullptr) << "no task manager, no reader";
    logger->LogMessage(EML_Error, "x", "s");
    logger->Flush();
    EXPECT_EQ(journal, (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(logger->RemoveLogListener(a));
    EXPECT_FALSE(logger->RemoveLogListener(a));
    a->Release();
    b->Release();
    logger->Release();
}

TEST(VLogger, StopDeliversWhatIsQueued) {
    // The reader task needs the task manager.
    ASSERT_TRUE(VTaskMgr::Init(nullptr, false));
    auto* logger = new VLogger;
    logger->Start();
    auto* listener = new RecordingListener;
    logger->AddLogListener(listener);
    ASSERT_NE(logger->GetReaderTask(), nullptr);
    for (int i = 0; i < 50; ++i)
        logger->LogMessage(EML_Warning, "line", "s");
    logger->Stop();
    EXPECT_EQ(listener->fBags.size(), 50u);
    logger->Release();
    listener->Release();
    EXPECT_TRUE(VTaskMgr::KillAllTasks(20000));
    VTaskMgr::DeInit();
}

TEST(VLogger, CompactStackCrawls) {
    VString crawl("   {1} 0x00401000 - nuxo::VThing::Do(int, char const*) const\n"
                  "   {0} 0x00402000 - non-virtual thunk to nuxo::VOther::Run()\n");
    VString compact;
    ILogger::CompactStackCrawl(crawl, compact);
    EXPECT_EQ(UTF8(compact), "   {1} 0x00401000 - VThing::Do <-    {0} 0x00402000 - VOther::Run");
}

TEST(XMacStackCrawl, FramesPrintOutermostFirst) {
    XMacStackCrawl crawl;
    crawl.LoadFrames(0, 3);
    ASSERT_EQ(crawl.GetCount(), 3);
    FILE* file = std::tmpfile();
    crawl.Dump(file);
    std::rewind(file);
    char line[1024];
    std::vector<std::string> prefixes;
    while (std::fgets(line, sizeof(line), file) != nullptr)
        prefixes.push_back(std::string(line).substr(0, 13));
    std::fclose(file);
    EXPECT_EQ(prefixes, (std::vector<std::string>{"  :: frame 2:", "  :: frame 1:", "  :: frame 0:"}));

    VString text;
    crawl.Dump(text);
    EXPECT_EQ(UTF8(text).rfind("   {2} 0x", 0), 0u);
    XMacStackCrawl none;
    none.LoadFrames(1000, 8);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_TRUE(none < crawl);
}

class LoggingProcessTest : public ProcessTest {
protected:
    uint32_t InitFlags() const override { return VProcess::kWithLogger; }
};

TEST_F(LoggingProcessTest, ErrorsBecomeLogBags) {
    VLogger* logger = fProcess->GetLogger();
    VErrorBase error(MakeNuxoError(600));
    logger->LogErrorIfNecessary(&error);
    std::vector<const VValueBag*> bags;
    ASSERT_EQ(logger->Read(bags, false), 1);
    EXPECT_EQ(ILoggerBagKeys::GetLevel(*bags[0]), uint32_t(EML_Error));
    VLong8 code;
    ASSERT_TRUE(bags[0]->GetAttribute(ILoggerBagKeys::error_code, code));
    EXPECT_EQ(VError(code.GetLong8()), MakeNuxoError(600));
    EXPECT_EQ(Attribute(bags[0], ILoggerBagKeys::message), "Error code: 600 (nuxo)");
    EXPECT_TRUE(bags[0]->AttributeExists(ILoggerBagKeys::source));
    for (const VValueBag* bag : bags) bag->Release();
}
