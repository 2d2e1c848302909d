// Arbitrary bytes opened by the engine as a structure file and as a data file: the engine answers
// a base or one of its refusals (1011 cannot open, 1146 refused, 1173 unusable), never a crash.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VProcess.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VUUID.h"

using namespace nuxo;

namespace {
std::string sFolder;
CDBZqManager* sManager = nullptr;

bool Allowed(VError inError) {
    return inError == VE_OK || inError == VE_DBZQ_CANNOT_OPEN || inError == VE_DBZQ_DATA_FILE_REFUSED ||
           inError == VE_DBZQ_DATA_FILE_UNUSABLE;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto* process = new VProcess;
    process->Init(0);
    char pattern[] = "/tmp/zq-fuzz-dbzq-XXXXXX";
    sFolder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    sManager = CDBZqManager::RetainManager();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = sFolder + "/input.ZqS";
    for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((path + suffix).c_str());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    VFile file(VString(path.c_str()), FPS_POSIX);
    StErrorContextInstaller quiet(false, true);
    VError err = VE_OK;
    VRefPtr<CDBZqBase> base = VRefPtr<CDBZqBase>::Adopt(sManager->OpenBase(file, DBZQ_OPEN_READ_ONLY, &err));
    if (!Allowed(err)) std::abort();
    if (base) {
        for (int32_t n = 1; n <= base->GetTableCount() && n < 64; ++n) VRefPtr<CDBZqTable>::Adopt(base->RetainTable(n));
        base->Close();
    }
    VRefPtr<CDBZqBase> project =
        VRefPtr<CDBZqBase>::Adopt(sManager->CreateMemoryBase(nullptr, VUUID(true), VString("fuzz")));
    err = project->OpenDataFile(file, 18, DBZQ_ACCESS_READ);
    if (!Allowed(err)) std::abort();
    project->Close();
    VRefPtr<VValueBag> stored = VRefPtr<VValueBag>::Adopt(sManager->ReadStoredProperties(file, nullptr, nullptr, &err));
    if (!Allowed(err)) std::abort();
    return 0;
}
