// The database engine beside the raw SQLite C API doing the same work: the same table layout,
// WAL, synchronous=NORMAL, UTF-16 encoding and prepared statements. Saves one per commit, saves
// many in one transaction, and loads by id; then queries over indexed columns (a long equality,
// a text beginning, a real range) and sorts of every record by text and by real, the raw side
// with the same indexes and the same collation over the same collator.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqField.h"
#include "dbzq/CDBZqIndex.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/CDBZqQuery.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VCollator.h"
#include "nuxo/VFile.h"
#include "nuxo/VIntlMgr.h"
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

namespace {

// ---- queries and sorts over kQueryRows rows: name "name 00000".., number i % 1000, real i * 0.5

constexpr int kQueryRows = 10000;

std::string ItemName(int inN) {
    char text[32];
    // Scattered, so that the order of names is not the order of ids.
    std::snprintf(text, sizeof(text), "name %05d", (inN * 7919) % kQueryRows);
    return text;
}

struct EngineQueryFixture : EngineFixture {
    EngineQueryFixture() {
        fBaseContext->StartTransaction();
        for (int i = 0; i < kQueryRows; ++i) {
            VRefPtr<CDBZqRecord> record = VRefPtr<CDBZqRecord>::Adopt(fTable->NewRecord(fBaseContext.Get()));
            record->GetFieldValue(1)->FromString(VString(ItemName(i).c_str()));
            record->GetFieldValue(2)->FromLong(i % 1000);
            record->GetFieldValue(3)->FromReal(i * 0.5);
            record->Save();
        }
        fBaseContext->CommitTransaction();
        for (int32_t field = 1; field <= 3; ++field)
            VRefPtr<CDBZqIndex>::Adopt(fTable->CreateIndex({field}, 1, false, VString(""), fBaseContext.Get(), nullptr));
        for (int32_t field = 1; field <= 3; ++field) fFields[field - 1] = VRefPtr<CDBZqField>::Adopt(fTable->RetainField(field));
        fAll = VRefPtr<CDBZqSelection>::Adopt(fTable->SelectAllRecords(fBaseContext.Get(), true, nullptr));
    }
    size_t Run(CDBZqQuery* inQuery) {
        VRefPtr<CDBZqQueryResult> result =
            VRefPtr<CDBZqQueryResult>::Adopt(fTable->Query(inQuery, fBaseContext.Get(), nullptr, nullptr));
        return result ? size_t(result->GetCount()) : 0;
    }
    size_t Sort(int32_t inField) {
        VRefPtr<CDBZqSelection> copy = VRefPtr<CDBZqSelection>::Adopt(fAll->Clone());
        VRefPtr<CDBZqSortingCriteria> criteria = VRefPtr<CDBZqSortingCriteria>::Adopt(fTable->NewSortingCriteria());
        criteria->AddField(fFields[inField - 1].Get(), true);
        copy->Sort(*criteria, fBaseContext.Get(), nullptr, false);
        return size_t(copy->GetRecordID(1));
    }
    VRefPtr<CDBZqField> fFields[3];
    VRefPtr<CDBZqSelection> fAll;
};

int CompareWithCollator(void* inCollator, int inLength1, const void* inText1, int inLength2, const void* inText2) {
    return static_cast<const VCollator*>(inCollator)->CompareString(static_cast<const UniChar*>(inText1), inLength1 / 2,
                                                                    static_cast<const UniChar*>(inText2), inLength2 / 2,
                                                                    false);
}

struct RawQueryFixture {
    RawQueryFixture() {
        Process();
        fFolder = TempFolder();
        sqlite3_open_v2((fFolder + "/rawq.db").c_str(), &fDB, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        sqlite3_create_collation_v2(fDB, "zq", SQLITE_UTF16LE, const_cast<VCollator*>(VIntlMgr::GetDefaultMgr()->GetCollator()),
                                    CompareWithCollator, nullptr);
        sqlite3_exec(fDB,
                     "PRAGMA encoding='UTF-16le'; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE t(rid INTEGER PRIMARY KEY, f1 TEXT COLLATE zq, f2 INTEGER, f3 REAL);",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(fDB, "INSERT INTO t VALUES(?1,?2,?3,?4)", -1, &insert, nullptr);
        sqlite3_exec(fDB, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kQueryRows; ++i) {
            VString name(ItemName(i).c_str());
            sqlite3_bind_int64(insert, 1, i);
            sqlite3_bind_text16(insert, 2, name.GetCPointer(), name.GetLength() * 2, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, i % 1000);
            sqlite3_bind_double(insert, 4, i * 0.5);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(fDB, "COMMIT; CREATE INDEX i1 ON t(f1); CREATE INDEX i2 ON t(f2); CREATE INDEX i3 ON t(f3);", nullptr,
                     nullptr, nullptr);
        sqlite3_finalize(insert);
        const char* sql[] = {"SELECT rid FROM t WHERE f2=?1 ORDER BY rid",
                             "SELECT rid FROM t WHERE f1>=?1 AND f1<=?2 ORDER BY rid",
                             "SELECT rid FROM t WHERE f3>=?1 AND f3<=?2 ORDER BY rid",
                             "SELECT rid FROM t ORDER BY f1, rid", "SELECT rid FROM t ORDER BY f3, rid"};
        for (int i = 0; i < 5; ++i) sqlite3_prepare_v3(fDB, sql[i], -1, SQLITE_PREPARE_PERSISTENT, &fStatements[i], nullptr);
    }
    ~RawQueryFixture() {
        for (sqlite3_stmt* st : fStatements) sqlite3_finalize(st);
        sqlite3_close(fDB);
        std::filesystem::remove_all(fFolder);
    }
    size_t Collect(sqlite3_stmt* st) {
        fIDs.clear();
        while (sqlite3_step(st) == SQLITE_ROW) fIDs.push_back(int32_t(sqlite3_column_int64(st, 0)));
        sqlite3_reset(st);
        return fIDs.size();
    }
    std::string fFolder;
    sqlite3* fDB = nullptr;
    sqlite3_stmt* fStatements[5] = {};
    std::vector<int32_t> fIDs;
};

VLong LongValue(int32_t inValue) {
    VLong value;
    value.FromLong(inValue);
    return value;
}

VReal RealValue(double inValue) {
    VReal value;
    value.FromReal(inValue);
    return value;
}

void BM_QueryLongEqual_Engine(benchmark::State& state) {
    EngineQueryFixture f;
    int32_t n = 0;
    for (auto _ : state) {
        VRefPtr<CDBZqQuery> query = VRefPtr<CDBZqQuery>::Adopt(f.fTable->NewQuery());
        query->AddCriterion(f.fFields[1].Get(), DBZQ_EQUAL, LongValue(n++ % 1000));
        benchmark::DoNotOptimize(f.Run(query.Get()));
    }
}
BENCHMARK(BM_QueryLongEqual_Engine);

void BM_QueryLongEqual_RawSQLite(benchmark::State& state) {
    RawQueryFixture f;
    int32_t n = 0;
    for (auto _ : state) {
        sqlite3_bind_int(f.fStatements[0], 1, n++ % 1000);
        benchmark::DoNotOptimize(f.Collect(f.fStatements[0]));
    }
}
BENCHMARK(BM_QueryLongEqual_RawSQLite);

void BM_QueryTextBeginsWith_Engine(benchmark::State& state) {
    EngineQueryFixture f;
    int32_t n = 0;
    for (auto _ : state) {
        char prefix[32];
        std::snprintf(prefix, sizeof(prefix), "name %03d@", n++ % 100);
        VRefPtr<CDBZqQuery> query = VRefPtr<CDBZqQuery>::Adopt(f.fTable->NewQuery());
        query->AddCriterion(f.fFields[0].Get(), DBZQ_EQUAL, VString(prefix));
        benchmark::DoNotOptimize(f.Run(query.Get()));
    }
}
BENCHMARK(BM_QueryTextBeginsWith_Engine);

void BM_QueryTextBeginsWith_RawSQLite(benchmark::State& state) {
    RawQueryFixture f;
    int32_t n = 0;
    for (auto _ : state) {
        char prefix[32];
        std::snprintf(prefix, sizeof(prefix), "name %03d", n++ % 100);
        VString low(prefix), high(prefix);
        high.AppendUniChar(UniChar(0xFFFF));
        sqlite3_bind_text16(f.fStatements[1], 1, low.GetCPointer(), low.GetLength() * 2, SQLITE_STATIC);
        sqlite3_bind_text16(f.fStatements[1], 2, high.GetCPointer(), high.GetLength() * 2, SQLITE_STATIC);
        benchmark::DoNotOptimize(f.Collect(f.fStatements[1]));
    }
}
BENCHMARK(BM_QueryTextBeginsWith_RawSQLite);

void BM_QueryRealRange_Engine(benchmark::State& state) {
    EngineQueryFixture f;
    int32_t n = 0;
    for (auto _ : state) {
        double low = (n++ % 40) * 100.0;
        VRefPtr<CDBZqQuery> query = VRefPtr<CDBZqQuery>::Adopt(f.fTable->NewQuery());
        query->AddCriterion(f.fFields[2].Get(), DBZQ_GREATER_OR_EQUAL, RealValue(low));
        query->AddConjunction(DBZQ_AND);
        query->AddCriterion(f.fFields[2].Get(), DBZQ_LOWER_OR_EQUAL, RealValue(low + 100.0));
        benchmark::DoNotOptimize(f.Run(query.Get()));
    }
}
BENCHMARK(BM_QueryRealRange_Engine);

void BM_QueryRealRange_RawSQLite(benchmark::State& state) {
    RawQueryFixture f;
    int32_t n = 0;
    for (auto _ : state) {
        double low = (n++ % 40) * 100.0;
        sqlite3_bind_double(f.fStatements[2], 1, low);
        sqlite3_bind_double(f.fStatements[2], 2, low + 100.0);
        benchmark::DoNotOptimize(f.Collect(f.fStatements[2]));
    }
}
BENCHMARK(BM_QueryRealRange_RawSQLite);

void BM_SortByText_Engine(benchmark::State& state) {
    EngineQueryFixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.Sort(1));
}
BENCHMARK(BM_SortByText_Engine);

void BM_SortByText_RawSQLite(benchmark::State& state) {
    RawQueryFixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.Collect(f.fStatements[3]));
}
BENCHMARK(BM_SortByText_RawSQLite);

void BM_SortByReal_Engine(benchmark::State& state) {
    EngineQueryFixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.Sort(3));
}
BENCHMARK(BM_SortByReal_Engine);

void BM_SortByReal_RawSQLite(benchmark::State& state) {
    RawQueryFixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.Collect(f.fStatements[4]));
}
BENCHMARK(BM_SortByReal_RawSQLite);

}  // namespace
