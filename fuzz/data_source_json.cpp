// JSON text from outside stored through data sources with SetJSONValue: into a field of the
// current record (every field kind of the table), a process variable and an attribute of an object
// variable, as each value kind: stored or refused, never a crash or a leak. The first byte chooses
// the target, the second the kind; the rest is the JSON text (UTF-8).
#include <string>

#include "FuzzSupport.h"
#include "VDBBaseContext.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageContext_interpreted.h"
#include "VDBTableContext.h"
#include "VDataSource_element.h"
#include "VDataSource_field.h"
#include "VDataSource_variable.h"
#include "VZqDatabase_application.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/DBZqBagKeys.h"
#include "nuxo/VFile.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VScalars.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

namespace {

// The engine's field types of the table "Kinds", one field each.
constexpr int32_t kFieldTypes[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 18, 21};
constexpr int16_t kFieldCount = int16_t(sizeof kFieldTypes / sizeof kFieldTypes[0]);
// The kinds asked for, 12 (the value's own) first.
constexpr uint8_t kKinds[] = {12, 1, 2, 4, 5, 6, 8, 9, 10, 11, 24, 25, 30, 33, 38, 40, 42, 14, 16, 34, 255};

struct Fixture {
    Fixture() {
        const std::string folder = fuzz::RunFolder("datasources");
        VRefPtr<CDBZqManager> manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
        fBase = manager->CreateMemoryBase(nullptr, VUUID(true), VString("project"));
        VValueBag definition;
        auto* table = new VValueBag;
        table->SetAttribute(DBZqBagKeys::name, VString("Kinds"));
        for (int16_t i = 0; i < kFieldCount; ++i) {
            auto* field = new VValueBag;
            field->SetAttribute(DBZqBagKeys::name, VString(("f" + std::to_string(i + 1)).c_str()));
            int32_t type = kFieldTypes[i];
            field->SetAttribute(DBZqBagKeys::type, VLong(&type, false));
            table->AddElement(DBZqBagKeys::field, field);
            field->Release();
        }
        definition.AddElement(DBZqBagKeys::table, table);
        table->Release();
        fBase->CreateElementsFromBag(definition, nullptr);
        fBase->CreateDataFile(VFile(VString((folder + "/d.ZqD").c_str()), FPS_POSIX), 2, nullptr);
        fEngineContext = manager->NewContext(nullptr, nullptr, true);
        fDatabase = new VZqDatabase_application;
        fDatabase->SetDBZqBase(fBase);
        fDatabase->BuildTableProxies();
        SetApplicationDatabase(fDatabase);
        fProcess = new VDBBaseContext_dbzq(fDatabase, fEngineContext);
        VIntlMgr* intl = VIntlMgr::Create(1033);
        fRoot = VDBLanguageRoot_interpreted::Create(fDatabase, nullptr);
        fContext = fRoot->CreateContext(nullptr, intl);
        intl->Release();
        fContext->SetBaseContext(fProcess);
        fTable = fProcess->GetTableContext(int16_t(1), true);
        // Everything stays for the whole run.
    }
    CDBZqBase* fBase;
    CDBZqContext* fEngineContext;
    VZqDatabase_application* fDatabase;
    VDBBaseContext_dbzq* fProcess;
    VDBLanguageRoot* fRoot;
    VDBLanguageContext* fContext;
    VDBTableContext* fTable;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnsureProcess();
    static Fixture* fixture = new Fixture;
    StErrorContextInstaller errors(false, true);
    fuzz::Input input(data, size);
    const uint8_t target = input.Byte();
    const uint8_t kind = kKinds[input.Byte() % sizeof kKinds];
    VString text;
    text.FromBlock(input.Data(), input.Size(), VTC_UTF_8);
    VJSONValue json;
    if (VJSONImporter::ParseString(text, json) != VE_OK) return 0;

    VRefPtr<VDataSource> source;
    const int32_t options = fixture->fContext->DefaultDataSourceOptions() | kDataSourceAdapt | (target & 0x08);
    switch (target % 3) {
        case 0: {  // a field of a new current record
            if (!fixture->fTable->CreateRecord(0)) return 0;
            const int16_t field = int16_t(1 + (target >> 4) % kFieldCount);
            source = VRefPtr<VDataSource>::Adopt(new VDataSource_field(fixture->fTable, field, uint32_t(options)));
            break;
        }
        case 1:  // a process variable, cleared first
            source = VRefPtr<VDataSource>::Adopt(
                new VDataSource_variable(fixture->fContext, 1, "fuzzed", uint32_t(options)));
            source->Clear();
            break;
        default: {  // an attribute of an object variable (a null object the first time)
            VRefPtr<VDataSource> holder = VRefPtr<VDataSource>::Adopt(
                new VDataSource_variable(fixture->fContext, 1, "holder", uint32_t(options)));
            source = VRefPtr<VDataSource>::Adopt(new VDataSource_ds(holder.Get(), VString("a"), uint32_t(options)));
            break;
        }
    }
    const int32_t result = source->SetJSONValue(json, kind);
    FUZZ_CHECK(result <= 0 && result >= -7, "a data source status out of range: %d", int(result));
    if (result == 0) {
        champvar value;
        source->GetValue(&value);
        VJSONValue back;
        source->GetJSONValue(back);
        VString shown;
        source->GetString(shown);
    }
    return 0;
}
