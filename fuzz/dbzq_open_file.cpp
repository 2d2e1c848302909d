// Arbitrary bytes opened by the engine as a structure file and as a data file: the engine answers
// a base or one of its refusals (1011 cannot open, 1146 refused, 1173 unusable), never a crash.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VFile.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

namespace {

bool Allowed(VError inError) {
    return inError == VE_OK || inError == VE_DBZQ_CANNOT_OPEN || inError == VE_DBZQ_DATA_FILE_REFUSED ||
           inError == VE_DBZQ_DATA_FILE_UNUSABLE;
}
}  // namespace

// The folder of the input file and the manager, made at the first input and kept for the run.
const std::string& Folder() {
    static const std::string folder = nuxo::fuzz::RunFolder("dbzq");
    return folder;
}

CDBZqManager* Manager() {
    static CDBZqManager* manager = CDBZqManager::RetainManager();
    return manager;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnsureProcess();
    CDBZqManager* manager = Manager();
    std::string path = Folder() + "/input.ZqS";
    for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((path + suffix).c_str());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    VFile file(VString(path.c_str()), FPS_POSIX);
    StErrorContextInstaller errors(false, true);
    VError err = VE_OK;
    VRefPtr<CDBZqBase> base = VRefPtr<CDBZqBase>::Adopt(manager->OpenBase(file, DBZQ_OPEN_READ_ONLY, &err));
    FUZZ_CHECK(Allowed(err), "unexpected error %d", VErrorNumber(err));
    if (base) {
        for (int32_t n = 1; n <= base->GetTableCount() && n < 64; ++n) VRefPtr<CDBZqTable>::Adopt(base->RetainTable(n));
        base->Close();
    }
    VRefPtr<CDBZqBase> project =
        VRefPtr<CDBZqBase>::Adopt(manager->CreateMemoryBase(nullptr, VUUID(true), VString("fuzz")));
    err = project->OpenDataFile(file, 18, DBZQ_ACCESS_READ);
    FUZZ_CHECK(Allowed(err), "unexpected error %d", VErrorNumber(err));
    project->Close();
    VRefPtr<VValueBag> stored = VRefPtr<VValueBag>::Adopt(manager->ReadStoredProperties(file, nullptr, nullptr, &err));
    FUZZ_CHECK(Allowed(err), "unexpected error %d", VErrorNumber(err));
    return 0;
}
