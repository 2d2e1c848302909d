// The structure store's GetRes over 10^4 resources, from its memory map and from the table,
// beside the engine doing the lookup itself: the composite index probe on (type, number), the
// record load and the blob read. One iteration reads every resource once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CPseudoResDBZq.h"
#include "dbzq/CDBZqIndex.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VBlob.h"
#include "nuxo/VFile.h"
#include "nuxo/VProcess.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VScalars.h"

using namespace nuxo;

namespace {

constexpr int32_t kCount = 10000;
constexpr uint32_t kType = MakeOsType("CCZq");

struct StoreFixture {
    StoreFixture() {
        static VProcess* process = [] {
            auto* p = new VProcess;
            p->Init(0);
            return p;
        }();
        (void)process;
        char pattern[] = "/tmp/zq-bench-resources-XXXXXX";
        fFolder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        fFile = new VFile(VString((fFolder + "/Structure.ZqS").c_str()), FPS_POSIX);
        fStore = new CPseudoResDBZq(fFile, false, nullptr, nullptr, false);
        fStore->Create(0, 0, true, false);
        fStore->Init(false, true, false);
        const std::string bytes(100, 'x');
        for (int32_t i = 1; i <= kCount; ++i)
            fStore->AddResData(bytes.data(), int32_t(bytes.size()), kType, i, nullptr, nullptr, false);
        fIndex = VRefPtr<CDBZqIndex>::Adopt(fStore->GetTable()->RetainIndexByName(VString("TYPE and ID")));
    }
    ~StoreFixture() {
        fIndex = nullptr;
        fStore->Close(false);
        fFile->Release();
        std::filesystem::remove_all(fFolder);
    }
    std::string fFolder;
    VFile* fFile;
    CPseudoResDBZq* fStore;
    VRefPtr<CDBZqIndex> fIndex;
};

StoreFixture& Fixture() {
    static StoreFixture* fixture = new StoreFixture;
    return *fixture;
}

void BM_GetResFromMemory(benchmark::State& state) {
    CPseudoResDBZq* store = Fixture().fStore;
    for (int32_t i = 1; i <= kCount; ++i) store->GetRes(kType, i, nullptr);
    for (auto _ : state)
        for (int32_t i = 1; i <= kCount; ++i) benchmark::DoNotOptimize(store->GetRes(kType, i, nullptr));
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_GetResFromMemory)->Unit(benchmark::kMillisecond);

// Each resource is read from the table: the handle is taken from the store and freed at once.
void BM_GetResFromTable(benchmark::State& state) {
    CPseudoResDBZq* store = Fixture().fStore;
    for (int32_t i = 1; i <= kCount; ++i) {
        Handle data = store->GetRes(kType, i, nullptr);
        store->DetachRes(data);
        DisposeHandle(data);
    }
    for (auto _ : state) {
        for (int32_t i = 1; i <= kCount; ++i) {
            Handle data = store->GetRes(kType, i, nullptr);
            store->DetachRes(data);
            DisposeHandle(data);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_GetResFromTable)->Unit(benchmark::kMillisecond);

// The engine alone: the composite lookup, the record load and the blob read into a buffer.
void BM_EngineCompositeLookupAndBlobRead(benchmark::State& state) {
    StoreFixture& fixture = Fixture();
    CDBZqTable* table = fixture.fStore->GetTable();
    CDBZqBaseContext* context = fixture.fStore->GetBaseContext();
    std::vector<char> buffer;
    VLong type, number;
    type.FromLong(int32_t(kType));
    for (auto _ : state) {
        for (int32_t i = 1; i <= kCount; ++i) {
            number.FromLong(i);
            const DBZqRecordID id = fixture.fIndex->FindKey({&type, &number}, context);
            VRefPtr<CDBZqRecord> record =
                VRefPtr<CDBZqRecord>::Adopt(table->LoadRecord(id, DBZQ_LOCK_READ_ONLY, context));
            auto* blob = dynamic_cast<VBlob*>(record->GetFieldValue(3));
            buffer.resize(blob->GetSize());
            blob->GetData(buffer.data(), buffer.size());
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_EngineCompositeLookupAndBlobRead)->Unit(benchmark::kMillisecond);

}  // namespace
