// Database shortcut files from outside: arbitrary bytes read into a start-up record, which is then
// saved to a bag and read back, and cloned for a restart; the record keeps what the file said.
#include <unistd.h>

#include <string>

#include "FuzzSupport.h"
#include "VDatabaseStartupParameters.h"
#include "nuxo/VFile.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    // A file in memory when the system has one: every input is written before it is read.
    static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    "/zq-fuzz-shortcut-" + std::to_string(getpid()) + ".ZqLink";
    StErrorContextInstaller errors(false, true);
    VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(new VFile(VString(path.c_str()), FPS_POSIX));
    if (file->SetContent(inData, inSize) != VE_OK) return 0;
    VRefPtr<VDatabaseStartupParameters> parameters =
        VRefPtr<VDatabaseStartupParameters>::Adopt(VDatabaseStartupParameters::CreateFromFile(*file));
    FUZZ_CHECK(parameters != nullptr, "an existing file gives a record, parsed or not");
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
    parameters->SaveToBag(*bag);
    VRefPtr<VDatabaseStartupParameters> again = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
    again->LoadFromBag(*bag);
    FUZZ_CHECK(again->IsRemote() == parameters->IsRemote(), "remote %d became %d", parameters->IsRemote(),
               again->IsRemote());
    FUZZ_CHECK((again->GetStructureFile() == nullptr) == (parameters->GetStructureFile() == nullptr),
               "the structure file came back %s", again->GetStructureFile() == nullptr ? "lost" : "from nowhere");
    VRefPtr<VDatabaseStartupParameters> clone = VRefPtr<VDatabaseStartupParameters>::Adopt(parameters->CloneForRestart());
    VString name;
    parameters->GetDatabaseName(name);
    file->Delete();
    return 0;
}
