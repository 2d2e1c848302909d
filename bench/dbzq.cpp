// The database engine beside the raw SQLite C API doing the same work: the same table layout,
// WAL, synchronous=NORMAL, UTF-16 encoding and prepared statements. Saves one per commit, saves
// many in one transaction, and loads by id.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VFile.h"
#include "nuxo/VProcess.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

namespace {

std::string TempFolder() {
    char pattern[] = "/tmp/zq-bench-dbzq-XXXXXX";
    return mkdtemp(pattern) != nullptr ? pattern : "/tmp";
}

VProcess* Process() {
    static VProcess* process = [] {
        auto* p = new VProcess;
        p->Init(0);
        return p;
    }();
    return process;
}

// One table "Items": name (text), count (long), amount (real).
struct EngineFixture {
    EngineFixture() {
        Process();
        fFolder = TempFolder();
        fManager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
        VValueBag definition;
        auto* table = new VValueBag;
        table->SetAttribute(StPackedDictionaryKey("name"), VString("Items"));
        const std::pair<const char*, int32_t> fields[] = {{"name", 10}, {"count", 4}, {"amount", 6}};
        for (auto& f : fields) {
            auto* field = new VValueBag;
            field->SetAttribute(StPackedDictionaryKey("name"), VString(f.first));
            field->SetAttribute(StPackedDictionaryKey("type"), VLong(&f.second, false));
            table->AddElement(StPackedDictionaryKey("field"), field);
            field->Release();
        }
        definition.AddElement(StPackedDictionaryKey("table"), table);
        table->Release();
        fBase = VRefPtr<CDBZqBase>::Adopt(fManager->CreateStructureFile(
            VFile(VString((fFolder + "/b.ZqS").c_str()), FPS_POSIX), 0, nullptr, nullptr, VUUID(true), nullptr));
        fBase->CreateElementsFromBag(definition, nullptr);
        fBase->CreateDataFile(VFile(VString((fFolder + "/b.ZqD").c_str()), FPS_POSIX), 2, nullptr);
        fTable = VRefPtr<CDBZqTable>::Adopt(fBase->RetainTable(1));
        fContext = VRefPtr<CDBZqContext>::Adopt(fManager->NewContext(nullptr, nullptr, true));
        fBaseContext = VRefPtr<CDBZqBaseContext>::Adopt(fContext->RetainBaseContext(fBase.Get()));
    }
    ~EngineFixture() {
        fBaseContext = nullptr;
        fTable = nullptr;
        fBase->Close();
        fBase = nullptr;
        std::filesystem::remove_all(fFolder);
    }
    void Save(int64_t inN) {
        VRefPtr<CDBZqRecord> record = VRefPtr<CDBZqRecord>::Adopt(fTable->NewRecord(fBaseContext.Get()));
        record->GetFieldValue(1)->FromString(fName);
        record->GetFieldValue(2)->FromLong(int32_t(inN));
        record->GetFieldValue(3)->FromReal(double(inN) * 0.5);
        record->Save();
    }
    std::string fFolder;
    VString fName{"an item with a name"};
    VRefPtr<CDBZqManager> fManager;
    VRefPtr<CDBZqBase> fBase;
    VRefPtr<CDBZqTable> fTable;
    VRefPtr<CDBZqContext> fContext;
    VRefPtr<CDBZqBaseContext> fBaseContext;
};

struct RawFixture {
    RawFixture() {
        fFolder = TempFolder();
        sqlite3_open_v2((fFolder + "/raw.db").c_str(), &fDB, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        sqlite3_exec(fDB,
                     "PRAGMA encoding='UTF-16le'; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE t(rid INTEGER PRIMARY KEY, f1 TEXT, f2 INTEGER, f3 REAL);",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v3(fDB, "INSERT INTO t(rid,f1,f2,f3) VALUES(?1,?2,?3,?4)", -1, SQLITE_PREPARE_PERSISTENT, &fInsert,
                           nullptr);
        sqlite3_prepare_v3(fDB, "SELECT rid,f1,f2,f3 FROM t WHERE rid=?1", -1, SQLITE_PREPARE_PERSISTENT, &fSelect, nullptr);
        sqlite3_prepare_v3(fDB, "BEGIN IMMEDIATE", -1, SQLITE_PREPARE_PERSISTENT, &fBegin, nullptr);
        sqlite3_prepare_v3(fDB, "COMMIT", -1, SQLITE_PREPARE_PERSISTENT, &fCommit, nullptr);
    }
    ~RawFixture() {
        for (sqlite3_stmt* st : {fInsert, fSelect, fBegin, fCommit}) sqlite3_finalize(st);
        sqlite3_close(fDB);
        std::filesystem::remove_all(fFolder);
    }
    static void Step(sqlite3_stmt* st) {
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    void Save(int64_t inN) {
        sqlite3_bind_int64(fInsert, 1, fNext++);
        sqlite3_bind_text16(fInsert, 2, fName.GetCPointer(), fName.GetLength() * 2, SQLITE_STATIC);
        sqlite3_bind_int(fInsert, 3, int(inN));
        sqlite3_bind_double(fInsert, 4, double(inN) * 0.5);
        Step(fInsert);
    }
    std::string fFolder;
    VString fName{"an item with a name"};
    sqlite3* fDB = nullptr;
    sqlite3_stmt *fInsert = nullptr, *fSelect = nullptr, *fBegin = nullptr, *fCommit = nullptr;
    int64_t fNext = 0;
};

void BM_SaveEachCommit_Engine(benchmark::State& state) {
    EngineFixture f;
    int64_t n = 0;
    for (auto _ : state) f.Save(n++);
}
BENCHMARK(BM_SaveEachCommit_Engine);

void BM_SaveEachCommit_RawSQLite(benchmark::State& state) {
    RawFixture f;
    int64_t n = 0;
    for (auto _ : state) {
        RawFixture::Step(f.fBegin);
        f.Save(n++);
        RawFixture::Step(f.fCommit);
    }
}
BENCHMARK(BM_SaveEachCommit_RawSQLite);

void BM_SaveInOneTransaction_Engine(benchmark::State& state) {
    EngineFixture f;
    int64_t n = 0;
    for (auto _ : state) {
        f.fBaseContext->StartTransaction();
        for (int i = 0; i < state.range(0); ++i) f.Save(n++);
        f.fBaseContext->CommitTransaction();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveInOneTransaction_Engine)->Arg(1000);

void BM_SaveInOneTransaction_RawSQLite(benchmark::State& state) {
    RawFixture f;
    int64_t n = 0;
    for (auto _ : state) {
        RawFixture::Step(f.fBegin);
        for (int i = 0; i < state.range(0); ++i) f.Save(n++);
        RawFixture::Step(f.fCommit);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveInOneTransaction_RawSQLite)->Arg(1000);

constexpr int kLoadRows = 10000;

void BM_LoadByID_Engine(benchmark::State& state) {
    EngineFixture f;
    f.fBaseContext->StartTransaction();
    for (int i = 0; i < kLoadRows; ++i) f.Save(i);
    f.fBaseContext->CommitTransaction();
    int64_t n = 0;
    for (auto _ : state) {
        VRefPtr<CDBZqRecord> record = VRefPtr<CDBZqRecord>::Adopt(
            f.fTable->LoadRecord(DBZqRecordID(n++ % kLoadRows), DBZQ_LOCK_READ_ONLY, f.fBaseContext.Get()));
        benchmark::DoNotOptimize(record->GetFieldValue(2)->GetLong());
    }
}
BENCHMARK(BM_LoadByID_Engine);

void BM_LoadByID_RawSQLite(benchmark::State& state) {
    RawFixture f;
    RawFixture::Step(f.fBegin);
    for (int i = 0; i < kLoadRows; ++i) f.Save(i);
    RawFixture::Step(f.fCommit);
    int64_t n = 0;
    for (auto _ : state) {
        sqlite3_bind_int64(f.fSelect, 1, n++ % kLoadRows);
        if (sqlite3_step(f.fSelect) == SQLITE_ROW) {
            VString name(static_cast<const UniChar*>(sqlite3_column_text16(f.fSelect, 1)));
            benchmark::DoNotOptimize(name.GetLength() + sqlite3_column_int(f.fSelect, 2) +
                                     int(sqlite3_column_double(f.fSelect, 3)));
        }
        sqlite3_reset(f.fSelect);
    }
}
BENCHMARK(BM_LoadByID_RawSQLite);

}  // namespace
