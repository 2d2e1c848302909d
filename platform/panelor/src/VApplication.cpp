// The application class over the command-line process.
#include "panelor/VApplication.h"

#include "panelor/VWindow.h"

namespace nuxo {

VApplication* VApplication::sApplication = nullptr;

VApplication::VApplication() { sApplication = this; }

VApplication::~VApplication() {
    if (fInitSucceeded) VWindowMgr::DeInit();
    if (sApplication == this) sApplication = nullptr;
}

bool VApplication::Init(uint32_t inFlags) {
    fInitSucceeded = VProcessIPC::Init(inFlags);
    // The off-screen windows exist from the start of a run that goes on.
    if (fInitSucceeded) VWindowMgr::Init();
    return fInitSucceeded;
}

void VApplication::DeInit() {
    if (!fInitSucceeded || fDeInitDone) return;
    fDeInitDone = true;
    DoDeInit();
    VWindowMgr::DeInit();
}

}  // namespace nuxo
