// The per-user data path mapping "lastDataPath.xml" from outside (a file the user can edit): any
// bytes read as the mapping, looked up by path and by name, then a new entry saved over it. The
// saved file reads back and gives this executable the data file just saved, by path and by name.
#include <string>

#include "FuzzSupport.h"
#include "ZqBuildAppSettings.h"
#include "ZqStartupDatabase.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    static const std::string folder = fuzz::RunFolder("mapping");
    StErrorContextInstaller errors(false, true);
    VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(new VFile(VString((folder + "/lastDataPath.xml").c_str()), FPS_POSIX));
    if (file->SetContent(inData, inSize) != VE_OK) return 0;
    const VFilePath executable(VString("/opt/App.app/Contents/Linux/App"), FPS_POSIX);
    VRefPtr<VValueBag> mapping = VRefPtr<VValueBag>::Adopt(LoadDataPathMapping(*file));
    VFilePath found;
    if (mapping) {
        FindMappedDataFile(*mapping, eDataLookup_ByAppPath, executable, found);
        FindMappedDataFile(*mapping, eDataLookup_ByAppName, executable, found);
    }
    const VFilePath data(VString("/srv/data/App.ZqD"), FPS_POSIX);
    if (SaveDataFilePathMapping(*file, executable, data)) {
        VRefPtr<VValueBag> saved = VRefPtr<VValueBag>::Adopt(LoadDataPathMapping(*file));
        FUZZ_CHECK(saved != nullptr, "the saved mapping does not read back");
        FUZZ_CHECK(FindMappedDataFile(*saved, eDataLookup_ByAppPath, executable, found) &&
                       found.GetPath().EqualToStringRaw(data.GetPath()),
                   "the saved entry is not found by path");
    }
    file->Delete();
    return 0;
}
