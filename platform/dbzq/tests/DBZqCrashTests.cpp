// Crash safety: a child process streams committed saves, alone and in transactions, and reports
// each committed id on a pipe; the parent kills it with SIGKILL at random moments. Whatever was
// reported must load back with its values, the file must pass SQLite's integrity check, and new
// ids must lie above every reported one. The child is this test program again, run with a filter
// and an environment variable that makes CrashChild.Writer do the writing.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <sstream>

#include "DBZqTestSupport.h"

using namespace nuxo;
using namespace dbzq_test;

namespace {

constexpr char kFolderVariable[] = "ZQ_DBZQ_CRASH_FOLDER";
constexpr char kPipeVariable[] = "ZQ_DBZQ_CRASH_PIPE";

void WriteLine(int inFD, DBZqRecordID inID, const std::string& inLabel) {
    std::string line = std::to_string(inID) + " " + inLabel + "\n";
    if (::write(inFD, line.data(), line.size()) != ssize_t(line.size())) _exit(3);
}

}  // namespace

TEST(CrashChild, Writer) {
    const char* folder = std::getenv(kFolderVariable);
    const char* pipe = std::getenv(kPipeVariable);
    if (folder == nullptr || pipe == nullptr) GTEST_SKIP() << "run by the crash test only";
    int fd = std::atoi(pipe);
    auto* process = new VProcess;
    ASSERT_TRUE(process->Init(0));
    {
        VRefPtr<CDBZqManager> manager = Adopt(CDBZqManager::RetainManager());
        VRefPtr<CDBZqBase> base =
            Adopt(manager->OpenBase(FileAt(std::string(folder) + "/base.ZqS"), 0, nullptr));
        ASSERT_TRUE(base);
        ASSERT_EQ(base->OpenDataFile(FileAt(std::string(folder) + "/base.ZqD"), 18), VE_OK);
        VRefPtr<CDBZqTable> things = Adopt(base->RetainTable(2));
        VRefPtr<CDBZqContext> context = Adopt(manager->NewContext(nullptr, nullptr, true));
        VRefPtr<CDBZqBaseContext> baseContext = Adopt(context->RetainBaseContext(base.Get()));
        for (int n = 0; n < 100000; ++n) {
            bool transaction = n % 3 == 2;
            if (transaction) baseContext->StartTransaction();
            std::vector<std::pair<DBZqRecordID, std::string>> saved;
            for (int k = 0; k < (transaction ? 3 : 1); ++k) {
                VRefPtr<CDBZqRecord> record = Adopt(things->NewRecord(baseContext.Get()));
                std::string label = "v" + std::to_string(getpid()) + "-" + std::to_string(n) + "-" + std::to_string(k);
                record->GetFieldValue(1)->FromString(VString(label.c_str()));
                ASSERT_EQ(record->Save(), VE_OK);
                saved.emplace_back(record->GetID(), label);
            }
            if (transaction) {
                ASSERT_EQ(baseContext->CommitTransaction(), VE_OK);
            }
            for (auto& entry : saved) WriteLine(fd, entry.first, entry.second);
        }
    }
    _exit(0);
}

namespace {

using CrashTest = EngineTest;

TEST_F(CrashTest, CommittedSavesSurviveKill) {
    {
        VRefPtr<CDBZqBase> base = NewBase();
        ASSERT_TRUE(base);
        base->Close();
    }
    std::map<DBZqRecordID, std::string> reported;
    std::mt19937 random(std::random_device{}());
    for (int run = 0; run < 6; ++run) {
        StartedChild started = StartCrashChild("CrashChild.Writer", kFolderVariable, kPipeVariable, fFolder);
        ASSERT_GT(started.pid, 0);
        pid_t child = started.pid;
        // Let the child commit a random number of lines, then kill it in the middle of its work.
        size_t wanted = 5 + random() % 60;
        std::string pending;
        size_t lines = 0;
        char buffer[4096];
        bool killed = false;
        for (;;) {
            ssize_t n = ::read(started.readFD, buffer, sizeof(buffer));
            if (n <= 0) break;
            pending.append(buffer, size_t(n));
            size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                std::istringstream line(pending.substr(0, end));
                pending.erase(0, end + 1);
                DBZqRecordID id;
                std::string label;
                line >> id >> label;
                reported[id] = label;
                ++lines;
            }
            if (!killed && lines >= wanted) {
                ::kill(child, SIGKILL);
                killed = true;  // keep reading what the child wrote before it died
            }
        }
        ::close(started.readFD);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(killed) << "the child stopped by itself, status " << status;
    }
    ASSERT_FALSE(reported.empty());

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Path("base.ZqD").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // The file's text columns name the engine's collation; the table checked has no text index,
    // so any order will do for reading its schema.
    sqlite3_create_collation(db, "zq", SQLITE_UTF16LE, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
        int c = std::memcmp(a, b, size_t(n1 < n2 ? n1 : n2));
        return c != 0 ? c : n1 - n2;
    });
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(db);

    VRefPtr<CDBZqBase> base = Reopen();
    ASSERT_TRUE(base);
    VRefPtr<CDBZqTable> things = Adopt(base->RetainTable(2));
    VRefPtr<CDBZqContext> context = Adopt(fManager->NewContext(nullptr, nullptr, true));
    VRefPtr<CDBZqBaseContext> baseContext = Adopt(context->RetainBaseContext(base.Get()));
    for (auto& entry : reported) {
        VRefPtr<CDBZqRecord> record = Adopt(things->LoadRecord(entry.first, DBZQ_LOCK_READ_ONLY, baseContext.Get()));
        ASSERT_TRUE(record) << "reported id " << entry.first << " is lost";
        VString label;
        record->GetFieldValue(1)->GetString(label);
        EXPECT_TRUE(label.EqualToUSASCIICString(entry.second.c_str())) << entry.first;
    }
    VRefPtr<CDBZqRecord> fresh = Adopt(things->NewRecord(baseContext.Get()));
    ASSERT_EQ(fresh->Save(), VE_OK);
    EXPECT_GT(fresh->GetID(), reported.rbegin()->first);
}

}  // namespace
