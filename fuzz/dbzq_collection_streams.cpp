// The stream forms of sets and selections, read back for a table: arbitrary bytes give a set or
// a selection whose ids the table gave out, or an error, never a crash or a huge allocation.
#include <unistd.h>

#include <string>
#include <vector>

#include "FuzzEngine.h"
#include "FuzzSupport.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqSet.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VFile.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VScalars.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

namespace {

struct Fixture {
    Fixture() {
        const std::string folder = fuzz::RunFolder("streams");
        fManager = CDBZqManager::RetainManager();
        fBase = fManager->CreateStructureFile(VFile(VString((folder + "/s.ZqS").c_str()), FPS_POSIX), 0, nullptr,
                                              nullptr, VUUID(true), nullptr);
        fuzz::DefineItemsTable(fBase);
        fBase->CreateDataFile(VFile(VString((folder + "/s.ZqD").c_str()), FPS_POSIX), 2, nullptr);
        fTable = fBase->RetainTable(1);
        CDBZqContext* context = fManager->NewContext(nullptr, nullptr, true);
        fContext = context->RetainBaseContext(fBase);
        context->Release();
        // Ids 0 to 99 given out.
        fuzz::AddRecords(fTable, fContext, 100);
    }
    CDBZqManager* fManager;
    CDBZqBase* fBase;
    CDBZqTable* fTable;
    CDBZqBaseContext* fContext;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnsureProcess();
    static Fixture* fixture = new Fixture;
    StErrorContextInstaller errors(false, true);
    // Both readers see every input.
    {
        VConstPtrStream stream(data, size);
        stream.OpenReading();
        CDBZqSet* set = fixture->fBase->ReadSetFromStream(stream, fixture->fTable, fixture->fContext);
        if (set != nullptr) {
            DBZqRecordID last = -1;
            for (DBZqRecordID id = set->FindNextRecord(0); id >= 0; id = set->FindNextRecord(id + 1)) last = id;
            FUZZ_CHECK(last < 100, "a set read back holds id %d, never given out", int(last));
            FUZZ_CHECK(set->CountRecords() <= set->GetSize(), "more members than bits");
            set->Release();
        }
        stream.CloseReading();
    }
    {
        VConstPtrStream stream(data, size);
        stream.OpenReading();
        CDBZqSelection* selection = fixture->fBase->ReadSelectionFromStream(stream, fixture->fTable, fixture->fContext);
        if (selection != nullptr) {
            FUZZ_CHECK(int64_t(selection->GetCount()) * 4 <= int64_t(size), "%d ids from %zu bytes",
                       int(selection->GetCount()), size);
            for (int32_t i = 1; i <= selection->GetCount(); ++i)
                FUZZ_CHECK(selection->GetRecordID(i) >= 0 && selection->GetRecordID(i) < 100, "id out of range");
            selection->Release();
        }
        stream.CloseReading();
    }
    return 0;
}
