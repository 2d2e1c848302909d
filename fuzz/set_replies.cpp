// What a server sends back for the set and named-selection requests of a client (fetch a named
// selection, fetch a set, use a set, combine sets): arbitrary reply bytes give a private copy of
// the table's records, an installed selection, a stored set, or nothing, never a crash. The first
// byte chooses the request; the rest is the reply.
#include <unistd.h>

#include <string>
#include <vector>

#include "FuzzEngine.h"
#include "FuzzSupport.h"
#include "SetOperations.h"
#include "VDBBaseContext.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageContext_interpreted.h"
#include "VDBTableContext.h"
#include "VNamedSelection.h"
#include "VNamedSet.h"
#include "VZqDatabase_application.h"
#include "ZqRequest.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqSet.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VFile.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

namespace {

constexpr int32_t kRecords = 100;

class RemoteDatabase : public VZqDatabase_application {
public:
    bool IsHostDatabaseRemote() const override { return true; }
};

// Plays the input as the reply of every request.
class Channel : public IZqRequestChannel {
public:
    int16_t Exchange(uint16_t, const uint8_t*, size_t, bool, std::vector<uint8_t>& outReply,
                     bool& outReplySwapped) override {
        outReply = fReply;
        outReplySwapped = fSwapped;
        return 0;
    }
    std::vector<uint8_t> fReply;
    bool fSwapped = false;
};

struct Fixture {
    Fixture() {
        const std::string folder = fuzz::RunFolder("replies");
        VRefPtr<CDBZqManager> manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
        fBase = manager->CreateMemoryBase(nullptr, VUUID(true), VString("project"));
        fuzz::DefineItemsTable(fBase);
        fBase->CreateDataFile(VFile(VString((folder + "/r.ZqD").c_str()), FPS_POSIX), 2, nullptr);
        fTable = fBase->RetainTable(1);
        fEngineContext = manager->NewContext(nullptr, nullptr, true);
        fEngine = fEngineContext->RetainBaseContext(fBase);
        fuzz::AddRecords(fTable, fEngine, kRecords);
        fDatabase = new RemoteDatabase;
        fDatabase->SetDBZqBase(fBase);
        fDatabase->BuildTableProxies();
        SetApplicationDatabase(fDatabase);
        fProcess = new VDBBaseContext_dbzq(fDatabase, fEngineContext);
        VIntlMgr* intl = VIntlMgr::Create(1033);
        fRoot = VDBLanguageRoot_interpreted::Create(fDatabase, nullptr);
        fContext = fRoot->CreateContext(nullptr, intl);
        intl->Release();
        fContext->SetBaseContext(fProcess);
        SetZqRequestChannel(&fChannel);
        // Everything stays for the whole run.
    }
    CDBZqBase* fBase;
    CDBZqTable* fTable;
    CDBZqContext* fEngineContext;
    CDBZqBaseContext* fEngine;
    RemoteDatabase* fDatabase;
    VDBBaseContext_dbzq* fProcess;
    VDBLanguageRoot* fRoot;
    VDBLanguageContext* fContext;
    Channel fChannel;
};

void CheckMembers(const CDBZqSet* inSet) {
    if (inSet == nullptr) return;
    for (DBZqRecordID id = inSet->FindNextRecord(0); id >= 0; id = inSet->FindNextRecord(id + 1))
        FUZZ_CHECK(id < kRecords, "a set from the server holds id %d, never given out", int(id));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnsureProcess();
    static Fixture* fixture = new Fixture;
    StErrorContextInstaller errors(false, true);
    fuzz::Input input(data, size);
    const uint8_t options = input.Byte();
    fixture->fChannel.fSwapped = (options & 0x80) != 0;
    fixture->fChannel.fReply.assign(input.Data(), input.Data() + input.Size());
    VDBLanguageContext* context = fixture->fContext;
    switch (options & 3) {
        case 0: {  // 24: fetch a named selection
            VRefPtr<VNamedSelection> named =
                VRefPtr<VNamedSelection>::Adopt(sel_GetNamedSelection(context, VString("n")));
            if (named) {
                FUZZ_CHECK(named->GetTable() != nullptr, "a named selection of no table");
                for (int32_t i = 0; i < named->Count(); ++i)
                    FUZZ_CHECK(named->GetRecordNumber(i, fixture->fProcess) < kRecords, "a record never given out");
            }
            break;
        }
        case 1: {  // 34: fetch a set
            VRefPtr<VNamedSet> set = VRefPtr<VNamedSet>::Adopt(ens_GetNamedSet(context, VString("s")));
            if (set) {
                FUZZ_CHECK(set->GetTableNo() == 1, "a set of table %d", int(set->GetTableNo()));
                CheckMembers(set->GetDBZqSet());
            }
            break;
        }
        case 2: {  // 36: use a set
            int16_t table = 0;
            int32_t position = 0;
            if (ens_useset(context, VString("s"), (options & 4) != 0, &table, &position) == 0)
                FUZZ_CHECK(table == 1, "a selection installed for table %d", int(table));
            break;
        }
        default: {  // 37: combine two server sets into a client set
            ens_deleteset(context, VString("$r"));
            FUZZ_CHECK(ens_melange(context, 1 + (options >> 2) % 3, VString("a"), VString("b"), VString("$r")) == 0,
                       "a combination on the server reported a failure of its own");
            VRefPtr<VNamedSet> result = VRefPtr<VNamedSet>::Adopt(ens_GetNamedSet(context, VString("$r")));
            if (result) CheckMembers(result->GetDBZqSet());
            break;
        }
    }
    return 0;
}
