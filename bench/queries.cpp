// Queries over 100,000 records: one criterion translated into an engine criterion beside the same
// criterion run as a language expression the engine calls back for each record; and a query with
// an array of values beside the same values as criteria joined by "or" (50 values: the engine
// refuses a query of 100 or-ed criteria and its store runs out of stack near 10,000 of them, so the
// array alone runs with 10,000).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "ArrayAppend.h"
#include "DBZqQueryFormula.h"
#include "ScratchFolder.h"
#include "VDBBaseContext.h"
#include "VDBLanguageContext_interpreted.h"
#include "VDBLanguageExpression.h"
#include "VDBZqDataSourceArray.h"
#include "VZqDatabase_application.h"
#include "VZqFormulaBuilder.h"
#include "ZqArrays.h"
#include "calculs.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqField.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/CDBZqQuery.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqTable.h"
#include "dbzq/DBZqBagKeys.h"
#include "nuxo/VFile.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VProcess.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"
#include "opers.h"
#include "vzqtokens.h"

using namespace nuxo;

namespace {

constexpr int32_t kRecords = 100000;
constexpr int32_t kValues = 10000;
constexpr int32_t kThreshold = 90000;

template <class T>
VRefPtr<T> Adopt(T* inObject) {
    return VRefPtr<T>::Adopt(inObject);
}

// One table "Items": name (text), count (long), with 100,000 records, opened as the application
// database, and one process with its language context over it.
struct Fixture {
    Fixture() {
        static VProcess* process = [] {
            auto* p = new VProcess;
            p->Init(0);
            return p;
        }();
        (void)process;
        fFolder = MakeScratchFolderRemovedAtExit("queries");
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
        fBase->CreateDataFile(VFile(VString((fFolder + "/queries.ZqD").c_str()), FPS_POSIX), 2, nullptr);
        fEngineContext = Adopt(manager->NewContext(nullptr, nullptr, true));
        fEngine = Adopt(fEngineContext->RetainBaseContext(fBase.Get()));
        fTable = Adopt(fBase->RetainTable(1));
        fField = Adopt(fTable->RetainField(2));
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
        fDatabase = Adopt(new VZqDatabase_application);
        fDatabase->SetDBZqBase(fBase.Get());
        fDatabase->BuildTableProxies();
        SetApplicationDatabase(fDatabase.Get());
        fProcess = Adopt(new VDBBaseContext_dbzq(fDatabase.Get(), fEngineContext.Get()));
        fIntl = Adopt(VIntlMgr::Create(1033));
        fRoot = Adopt(VDBLanguageRoot_interpreted::Create(fDatabase.Get(), nullptr));
        fContext = Adopt(fRoot->CreateContext(nullptr, fIntl.Get()));
        fContext->SetBaseContext(fProcess.Get());
        fEngine->SetLanguageContext(fContext.Get());
        // [Items]count > 90000
        VZqFormulaBuilder builder;
        builder.PutField(1, 2);
        builder.PutOperation(kOperGreater);
        builder.PutConstant(double(kThreshold));
        fFormula = builder.Create();
    }
    ~Fixture() {
        DisposeFormula(fFormula);
        fEngine->SetLanguageContext(nullptr);
        fContext->SetBaseContext(nullptr);
        fContext = nullptr;
        fRoot = nullptr;
        fProcess = nullptr;
        SetApplicationDatabase(nullptr);
        fDatabase = nullptr;
        fField = nullptr;
        fTable = nullptr;
        fEngine = nullptr;
        fEngineContext = nullptr;
        fBase->Close();
        fBase = nullptr;
        std::filesystem::remove_all(fFolder);
    }

    int32_t Run(CDBZqQuery* inQuery) {
        VRefPtr<CDBZqQueryResult> result = Adopt(fTable->Query(inQuery, fEngine.Get(), nullptr, nullptr));
        return result && result->GetSelection() != nullptr ? result->GetSelection()->GetCount() : -1;
    }

    std::string fFolder;
    VRefPtr<CDBZqBase> fBase;
    VRefPtr<CDBZqContext> fEngineContext;
    VRefPtr<CDBZqBaseContext> fEngine;
    VRefPtr<CDBZqTable> fTable;
    VRefPtr<CDBZqField> fField;
    VRefPtr<VZqDatabase_application> fDatabase;
    VRefPtr<VDBBaseContext_dbzq> fProcess;
    VRefPtr<VIntlMgr> fIntl;
    VRefPtr<VDBLanguageRoot> fRoot;
    VRefPtr<VDBLanguageContext> fContext;
    calcrec** fFormula = nullptr;
};

Fixture& GetFixture() {
    static Fixture* fixture = new Fixture;
    return *fixture;
}

void BM_CriterionTranslated(benchmark::State& state) {
    Fixture& f = GetFixture();
    for (auto _ : state) {
        VRefPtr<CDBZqQuery> query = Adopt(ConvertFormulaToDBZqQuery(f.fContext.Get(), f.fFormula, 0, nullptr, f.fTable.Get()));
        const int32_t found = f.Run(query.Get());
        if (found != kRecords - kThreshold - 1) state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CriterionTranslated)->Unit(benchmark::kMillisecond);

void BM_CriterionAsLanguageExpression(benchmark::State& state) {
    Fixture& f = GetFixture();
    for (auto _ : state) {
        VRefPtr<CDBZqQuery> query = Adopt(f.fTable->NewQuery());
        auto* expression = new VDBLanguageExpression(DuplicateFormula(f.fFormula), 0, nullptr, VString());
        query->AddExpression(expression);
        expression->Release();
        const int32_t found = f.Run(query.Get());
        if (found != kRecords - kThreshold - 1) state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CriterionAsLanguageExpression)->Unit(benchmark::kMillisecond);

void BM_QueryWithArray(benchmark::State& state) {
    Fixture& f = GetFixture();
    const int32_t count = int32_t(state.range(0));
    champvar array;
    array.kind = typkind_undefined;
    array.flags = 0;
    NewArray(&array, typkind_arrayLongint, 0, 0);
    for (int32_t i = 0; i < count; ++i) AddLongToArray(&array, 2 * i);
    for (auto _ : state) {
        VRefPtr<CDBZqQuery> query = Adopt(f.fTable->NewQuery());
        auto* values = new VDBZqDataSourceArray_cv(array, DBZQ_LONG, nullptr);
        query->AddArrayCriterion(f.fField.Get(), DBZQ_EQUAL, values);
        values->Release();
        if (f.Run(query.Get()) != count) state.SkipWithError("wrong count");
    }
    DisposeCV(&array);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_QueryWithArray)->Arg(50)->Arg(kValues)->Unit(benchmark::kMillisecond);

void BM_QueryWithOredCriteria(benchmark::State& state) {
    Fixture& f = GetFixture();
    const int32_t count = int32_t(state.range(0));
    for (auto _ : state) {
        VRefPtr<CDBZqQuery> query = Adopt(f.fTable->NewQuery());
        VLong value;
        for (int32_t i = 0; i < count; ++i) {
            if (i > 0) query->AddConjunction(DBZQ_OR);
            value.FromLong(2 * i);
            query->AddCriterion(f.fField.Get(), DBZQ_EQUAL, value);
        }
        if (f.Run(query.Get()) != count) state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_QueryWithOredCriteria)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
