// The program entry.
#include "ZqMain.h"

#include "VZqApplication.h"
#include "ZqSignals.h"
#include "nuxo/VProcess.h"

namespace {
// Fibered main task, the process logger, and the command-line process's own bits.
constexpr uint32_t kZqInitFlags = 606;
}  // namespace

int ZqRun(VZqApplication& ioApplication) {
    if (ioApplication.Init(kZqInitFlags)) {
        if (!InstallZqSignalHandlers())
            VZqApplication::LogError(nuxo::VString("Zq: the signal handlers could not be installed"));
        ioApplication.SetExitStatus(VZqApplication::kExitNormal);
        ioApplication.Run();
        ioApplication.DeInit();
    }
    return ioApplication.GetExitStatus();
}

int ZqMain(int argc, char** argv) {
    nuxo::sProcessCommandLineArgc = argc;
    nuxo::sProcessCommandLineArgv = argv;
    // The application lives exactly as long as this block, whatever way it is left.
    VZqApplication application;
    return ZqRun(application);
}
