// "KeyboardMapping.xml" from outside (the resources are the user's to change): arbitrary bytes
// configure a keyboard manager, which always ends with a mapping, the file's or the default one.
#include <unistd.h>

#include <string>

#include "FuzzSupport.h"
#include "KeyboardMapping.h"
#include "nuxo/VFile.h"
#include "nuxo/VRefPtr.h"
#include "panelor/VKeyboardManager.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    "/zq-fuzz-keyboard-" + std::to_string(getpid()) + ".xml";
    StErrorContextInstaller errors(false, true);
    VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(new VFile(VString(path.c_str()), FPS_POSIX));
    if (file->SetContent(inData, inSize) != VE_OK) return 0;
    VKeyboardManager manager;
    ConfigureKeyboardManager(manager, file.Get());
    FUZZ_CHECK(!manager.MAC_GetKeyboardMapping().empty(), "no mapping at all");
    return 0;
}
