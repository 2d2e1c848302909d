// Crash safety of the bulk jobs: a child process rewrites all its records from columns (also
// creating new ones) and deletes whole selections, over and over; the parent kills it with
// SIGKILL at random moments. No record may be half written (its fields always agree with each
// other) and the file must pass SQLite's integrity check. The child is this test program again,
// run with a filter and an environment variable that makes CollectionCrashChild.Writer work.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "DBZqCollectionTestSupport.h"

using namespace nuxo;
using namespace dbzq_test;

namespace {

constexpr char kFolderVariable[] = "ZQ_DBZQ_BULK_CRASH_FOLDER";
constexpr char kPipeVariable[] = "ZQ_DBZQ_BULK_CRASH_PIPE";

}  // namespace

TEST(CollectionCrashChild, Writer) {
    const char* folder = std::getenv(kFolderVariable);
    const char* pipe = std::getenv(kPipeVariable);
    if (folder == nullptr || pipe == nullptr) GTEST_SKIP() << "run by the crash test only";
    int fd = std::atoi(pipe);
    auto* process = new VProcess;
    ASSERT_TRUE(process->Init(0));
    {
        VRefPtr<CDBZqManager> manager = Adopt(CDBZqManager::RetainManager());
        VRefPtr<CDBZqBase> base = Adopt(manager->OpenBase(FileAt(std::string(folder) + "/base.ZqS"), 0, nullptr));
        ASSERT_TRUE(base);
        ASSERT_EQ(base->OpenDataFile(FileAt(std::string(folder) + "/base.ZqD"), 18), VE_OK);
        VRefPtr<CDBZqTable> people = Adopt(base->RetainTable(1));
        VRefPtr<CDBZqContext> context = Adopt(manager->NewContext(nullptr, nullptr, true));
        VRefPtr<CDBZqBaseContext> ctx = Adopt(context->RetainBaseContext(base.Get()));
        VRefPtr<CDBZqField> name = Adopt(people->RetainField(1)), age = Adopt(people->RetainField(2)),
                            tag = Adopt(people->RetainField(3));
        for (int n = 0; n < 100000; ++n) {
            VRefPtr<CDBZqSelection> all = Adopt(people->SelectAllRecords(ctx.Get(), true, nullptr));
            if (n % 4 == 3) {
                ASSERT_EQ(all->DeleteRecords(ctx.Get(), nullptr, nullptr), VE_OK);
            } else {
                auto columns = Adopt(new TestColumns({name.Get(), age.Get(), tag.Get()}));
                int32_t rows = all->GetCount() + 20;
                std::vector<std::unique_ptr<VValueSingle>> names, ages, tags;
                for (int32_t r = 0; r < rows; ++r) {
                    std::string label = "p" + std::to_string(getpid()) + "-" + std::to_string(n) + "-" + std::to_string(r);
                    names.emplace_back(new VString(label.c_str()));
                    tags.emplace_back(new VString(label.c_str()));
                    ages.emplace_back(new VLong(Long(n)));
                }
                columns->Put(1, std::move(names));
                columns->Put(2, std::move(ages));
                columns->Put(3, std::move(tags));
                ASSERT_EQ(all->FromArrays(*columns, ctx.Get(), true, false, nullptr, nullptr), VE_OK);
            }
            if (::write(fd, "x", 1) != 1) _exit(3);
        }
    }
    _exit(0);
}

namespace {

using CollectionCrashTest = EngineTest;

TEST_F(CollectionCrashTest, BulkJobsLeaveNoHalfWrittenRecord) {
    {
        VRefPtr<CDBZqBase> base = NewBase();
        ASSERT_TRUE(base);
        base->Close();
    }
    std::mt19937 random(std::random_device{}());
    for (int run = 0; run < 4; ++run) {
        StartedChild started = StartCrashChild("CollectionCrashChild.Writer", kFolderVariable, kPipeVariable, fFolder);
        ASSERT_GT(started.pid, 0);
        pid_t child = started.pid;
        // Some jobs done, then a kill in the middle of the next.
        size_t wanted = 2 + random() % 6;
        size_t done = 0;
        char buffer[64];
        while (done < wanted) {
            ssize_t n = ::read(started.readFD, buffer, sizeof(buffer));
            if (n <= 0) break;
            done += size_t(n);
        }
        ::usleep(useconds_t(random() % 20000));
        ::kill(child, SIGKILL);
        ::close(started.readFD);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_GE(done, wanted) << "the child stopped by itself, status " << status;
    }

    VRefPtr<CDBZqBase> base = Reopen();
    ASSERT_TRUE(base);
    // Checked through the engine's own connection: the unique index on names holds its collation.
    VString report;
    {
        auto* own = dynamic_cast<VDBZqBase*>(base.Get());
        StLocker<VCriticalSection> locker(own->fLock);
        ASSERT_EQ(own->fDataStore->CheckIntegrity(report), VE_OK);
    }
    EXPECT_TRUE(report.EqualToUSASCIICString("ok"));
    VRefPtr<CDBZqTable> people = Adopt(base->RetainTable(1));
    VRefPtr<CDBZqContext> context = Adopt(fManager->NewContext(nullptr, nullptr, true));
    VRefPtr<CDBZqBaseContext> ctx = Adopt(context->RetainBaseContext(base.Get()));
    VRefPtr<CDBZqSelection> all = Adopt(people->SelectAllRecords(ctx.Get(), true, nullptr));
    for (int32_t i = 1; i <= all->GetCount(); ++i) {
        VRefPtr<CDBZqRecord> record = Adopt(people->LoadRecord(all->GetRecordID(i), DBZQ_LOCK_READ_ONLY, ctx.Get()));
        ASSERT_TRUE(record);
        VString name, tag;
        record->GetFieldValue(1)->GetString(name);
        record->GetFieldValue(3)->GetString(tag);
        EXPECT_TRUE(name.EqualToStringRaw(tag)) << "record " << all->GetRecordID(i) << " is half written";
        // The label's job number is its age.
        std::string text;
        for (VIndex k = 1; k <= name.GetLength(); ++k) text += char(name.GetUniChar(k));
        size_t dash = text.find('-');
        ASSERT_NE(dash, std::string::npos) << text;
        EXPECT_EQ(std::atoi(text.c_str() + dash + 1), record->GetFieldValue(2)->GetLong()) << text;
    }
}

}  // namespace
