// A walk of a selection of 100,000 records as the language makes it through a process's table
// context (NextRecord, then two field reads of the current record), beside the same walk on the
// engine's own operations (load by id from the selection, read the two values).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "CVConversions.h"
#include "ScratchFolder.h"
#include "VDBBaseContext.h"
#include "VDBRecord.h"
#include "VDBTableContext_dbzq.h"
#include "VZqDatabase_application.h"
#include "calculs.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqTable.h"
#include "dbzq/DBZqBagKeys.h"
#include "nuxo/VFile.h"
#include "nuxo/VProcess.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

namespace {

constexpr int32_t kRecords = 100000;

template <class T>
VRefPtr<T> Adopt(T* inObject) {
    return VRefPtr<T>::Adopt(inObject);
}

// One table "Items": name (text), count (long), with 100,000 records, opened as the application
// database, and one process's contexts over it.
struct Fixture {
    Fixture() {
        static VProcess* process = [] {
            auto* p = new VProcess;
            p->Init(0);
            return p;
        }();
        (void)process;
        fFolder = MakeScratchFolderRemovedAtExit("contexts");
        VRefPtr<CDBZqManager> manager = Adopt(CDBZqManager::RetainManager());
        VValueBag definition;
        VRefPtr<VValueBag> table = Adopt(new VValueBag);
        table->SetAttribute(DBZqBagKeys::name, VString("Items"));
        const std::pair<const char*, int32_t> fields[] = {{"name", 10}, {"count", 4}};
        for (const auto& f : fields) {
            VRefPtr<VValueBag> field = Adopt(new VValueBag);
            field->SetAttribute(DBZqBagKeys::name, VString(f.first));
            VLong type;
            type.FromLong(f.second);
            field->SetAttribute(DBZqBagKeys::type, type);
            table->AddElement(DBZqBagKeys::field, field.Get());
        }
        definition.AddElement(DBZqBagKeys::table, table.Get());
        fBase = Adopt(manager->CreateMemoryBase(nullptr, VUUID(true), VString("bench")));
        fBase->CreateElementsFromBag(definition, nullptr);
        fBase->CreateDataFile(VFile(VString((fFolder + "/walk.ZqD").c_str()), FPS_POSIX), 2, nullptr);
        fEngineContext = Adopt(manager->NewContext(nullptr, nullptr, true));
        fEngine = Adopt(fEngineContext->RetainBaseContext(fBase.Get()));
        fTable = Adopt(fBase->RetainTable(1));
        fEngine->StartTransaction();
        for (int32_t i = 0; i < kRecords; ++i) {
            VRefPtr<CDBZqRecord> record = Adopt(fTable->NewRecord(fEngine.Get()));
            record->GetFieldValue(1)->FromString(VString(("item " + std::to_string(i)).c_str()));
            record->Touch(1);
            record->GetFieldValue(2)->FromLong(i);
            record->Touch(2);
            record->Save();
        }
        fEngine->CommitTransaction();
        fSelection = Adopt(fTable->SelectAllRecords(fEngine.Get(), true, nullptr));
        fDatabase = Adopt(new VZqDatabase_application);
        fDatabase->SetDBZqBase(fBase.Get());
        fDatabase->BuildTableProxies();
        fProcess = Adopt(new VDBBaseContext_dbzq(fDatabase.Get(), fEngineContext.Get()));
        fItems = dynamic_cast<VDBTableContext_dbzq_Table*>(fProcess->GetTableContext(int16_t(1), true));
        fItems->SetReadOnly(true);  // the walk reads, as a list or a report does
    }
    ~Fixture() {
        fItems = nullptr;
        fProcess = nullptr;
        fDatabase = nullptr;
        fSelection = nullptr;
        fTable = nullptr;
        fEngine = nullptr;
        fEngineContext = nullptr;
        fBase->Close();
        fBase = nullptr;
        std::filesystem::remove_all(fFolder);
    }

    std::string fFolder;
    VRefPtr<CDBZqBase> fBase;
    VRefPtr<CDBZqContext> fEngineContext;
    VRefPtr<CDBZqBaseContext> fEngine;
    VRefPtr<CDBZqTable> fTable;
    VRefPtr<CDBZqSelection> fSelection;
    VRefPtr<VZqDatabase_application> fDatabase;
    VRefPtr<VDBBaseContext_dbzq> fProcess;
    VDBTableContext_dbzq_Table* fItems = nullptr;
};

Fixture& GetFixture() {
    static Fixture* fixture = new Fixture;
    return *fixture;
}

void BM_WalkThroughTableContext(benchmark::State& state) {
    Fixture& f = GetFixture();
    for (auto _ : state) {
        f.fItems->SetDBZqSelection(f.fSelection.Get());
        int64_t sum = 0;
        champvar name{};
        champvar count{};
        for (f.fItems->FirstRecord(0); !f.fItems->EndSelection(); f.fItems->NextRecord(0)) {
            VDBRecord* record = f.fItems->GetCurrentRecord();
            record->GetFieldValue(1, false, &name);
            record->GetFieldValue(2, false, &count);
            sum += cv2long(&count);
            DisposeCV(&name);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_WalkThroughTableContext)->Unit(benchmark::kMillisecond);

void BM_WalkThroughEngine(benchmark::State& state) {
    Fixture& f = GetFixture();
    for (auto _ : state) {
        int64_t sum = 0;
        VString name;
        const int32_t n = f.fSelection->GetCount();
        for (int32_t position = 1; position <= n; ++position) {
            VRefPtr<CDBZqRecord> record = Adopt(
                f.fTable->LoadRecord(f.fSelection->GetRecordID(position), DBZQ_LOCK_READ_ONLY, f.fEngine.Get()));
            if (!record) continue;
            name.FromValueSameKind(record->GetFieldValue(1));
            sum += record->GetFieldValue(2)->GetLong();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_WalkThroughEngine)->Unit(benchmark::kMillisecond);

}  // namespace
