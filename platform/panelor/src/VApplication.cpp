// The application class over the command-line process.
#include "panelor/VApplication.h"

namespace nuxo {

VApplication* VApplication::sApplication = nullptr;

VApplication::VApplication() { sApplication = this; }

VApplication::~VApplication() {
    if (sApplication == this) sApplication = nullptr;
}

bool VApplication::Init(uint32_t inFlags) {
    fInitSucceeded = VProcessIPC::Init(inFlags);
    return fInitSucceeded;
}

void VApplication::DeInit() {
    if (!fInitSucceeded || fDeInitDone) return;
    fDeInitDone = true;
    DoDeInit();
}

}  // namespace nuxo
