// The main program's command line. Until the application object exists only "--version" is known;
// anything else is a usage error (status 2).
#include "ZqMain.h"

#include <cstring>
#include <ostream>

#include "nuxo/Kernel.h"
#include "nuxo/VProcess.h"

namespace {
// Fibered main task, the process logger, and the command-line process's own bits.
constexpr uint32_t kZqInitFlags = 606;
}  // namespace

int ZqMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    // The base library lives from here to the return: the process object brings it up and down.
    nuxo::VProcess process;
    if (!process.Init(kZqInitFlags)) {
        err << "Zq: initialization failed\n";
        return 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        out << "Zq " << nuxo::GetProductVersion() << "\n";
        return 0;
    }
    err << "usage: Zq --version\n";
    return 2;
}
