// Reads through data sources beside the calls they stand on: 10^6 reads of a field of the current
// record through VDataSource_field beside VDBRecord::GetFieldValue, and of a longint array element
// through VDataSource_element beside GetArrayCVElem.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "ScratchFolder.h"
#include "VDBBaseContext.h"
#include "VDBRecord.h"
#include "VDBTableContext.h"
#include "VDataSource_element.h"
#include "VDataSource_field.h"
#include "VDataSource_value.h"
#include "VZqDatabase_application.h"
#include "ZqArrays.h"
#include "calculs.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/DBZqBagKeys.h"
#include "nuxo/VFile.h"
#include "nuxo/VProcess.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

namespace {

constexpr int32_t kReads = 1000000;
constexpr int32_t kElements = 1000;

template <class T>
VRefPtr<T> Adopt(T* inObject) {
    return VRefPtr<T>::Adopt(inObject);
}

// One table "Items" (count: long) with a current record holding 42, and a longint array of 1000.
struct Fixture {
    Fixture() {
        static VProcess* process = [] {
            auto* p = new VProcess;
            p->Init(0);
            return p;
        }();
        (void)process;
        fFolder = MakeScratchFolderRemovedAtExit("datasources");
        VRefPtr<CDBZqManager> manager = Adopt(CDBZqManager::RetainManager());
        VValueBag definition;
        VRefPtr<VValueBag> table = Adopt(new VValueBag);
        table->SetAttribute(DBZqBagKeys::name, VString("Items"));
        VRefPtr<VValueBag> field = Adopt(new VValueBag);
        field->SetAttribute(DBZqBagKeys::name, VString("count"));
        VLong type;
        type.FromLong(4);
        field->SetAttribute(DBZqBagKeys::type, type);
        table->AddElement(DBZqBagKeys::field, field.Get());
        definition.AddElement(DBZqBagKeys::table, table.Get());
        fBase = Adopt(manager->CreateMemoryBase(nullptr, VUUID(true), VString("bench")));
        fBase->CreateElementsFromBag(definition, nullptr);
        fBase->CreateDataFile(VFile(VString((fFolder + "/d.ZqD").c_str()), FPS_POSIX), 2, nullptr);
        fEngineContext = Adopt(manager->NewContext(nullptr, nullptr, true));
        fDatabase = Adopt(new VZqDatabase_application);
        fDatabase->SetDBZqBase(fBase.Get());
        fDatabase->BuildTableProxies();
        fProcess = Adopt(new VDBBaseContext_dbzq(fDatabase.Get(), fEngineContext.Get()));
        fItems = fProcess->GetTableContext(int16_t(1), true);
        fItems->CreateRecord(0);
        fField = Adopt(new VDataSource_field(fItems, 1, kDataSourceAdapt));
        fField->SetLong(42);

        NewLongArray(&fArray, kElements);
        for (int32_t i = 1; i <= kElements; ++i) {
            champvar item;
            item.kind = typkind_longint;
            item.flags = 0;
            item.u.longint = i;
            SetArrayCVElem(&fArray, i, -1, &item, 0);
        }
        fArraySource = Adopt(new VDataSource_value(kDataSourceAdapt, &fArray, false));
        for (int32_t i = 0; i <= kElements; ++i)
            fElements.push_back(Adopt<VDataSource>(VDataSource_element::CreateWithIndex(fArraySource.Get(), i, false, 4)));
    }

    std::string fFolder;
    VRefPtr<CDBZqBase> fBase;
    VRefPtr<CDBZqContext> fEngineContext;
    VRefPtr<VZqDatabase_application> fDatabase;
    VRefPtr<VDBBaseContext_dbzq> fProcess;
    VDBTableContext* fItems = nullptr;
    VRefPtr<VDataSource> fField;
    champvar fArray;
    VRefPtr<VDataSource> fArraySource;
    std::vector<VRefPtr<VDataSource>> fElements;
};

Fixture& GetFixture() {
    static Fixture* fixture = new Fixture;
    return *fixture;
}

void BM_FieldThroughDataSource(benchmark::State& state) {
    Fixture& f = GetFixture();
    for (auto _ : state) {
        int64_t sum = 0;
        champvar value;
        for (int32_t i = 0; i < kReads; ++i) {
            f.fField->GetValue(&value);
            sum += value.u.longint;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_FieldThroughDataSource)->Unit(benchmark::kMillisecond);

void BM_FieldThroughRecord(benchmark::State& state) {
    Fixture& f = GetFixture();
    for (auto _ : state) {
        int64_t sum = 0;
        champvar value;
        for (int32_t i = 0; i < kReads; ++i) {
            VDBRecord* record = f.fItems->GetCurrentRecord();
            record->GetFieldValue(1, false, &value);
            sum += value.u.longint;
            DisposeCV(&value);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_FieldThroughRecord)->Unit(benchmark::kMillisecond);

void BM_ElementThroughDataSource(benchmark::State& state) {
    Fixture& f = GetFixture();
    for (auto _ : state) {
        int64_t sum = 0;
        champvar value;
        for (int32_t i = 0; i < kReads; ++i) {
            f.fElements[size_t(1 + i % kElements)]->GetValue(&value);
            sum += value.u.longint;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_ElementThroughDataSource)->Unit(benchmark::kMillisecond);

void BM_ElementThroughArray(benchmark::State& state) {
    Fixture& f = GetFixture();
    for (auto _ : state) {
        int64_t sum = 0;
        champvar value;
        bool built = false;
        for (int32_t i = 0; i < kReads; ++i) {
            GetArrayCVElem(&f.fArray, 1 + i % kElements, -1, &value, &built, false);
            sum += value.u.longint;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_ElementThroughArray)->Unit(benchmark::kMillisecond);

}  // namespace
