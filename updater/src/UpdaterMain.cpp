// The updater's command line. Until the updater engine exists only "--version" is known;
// anything else is a usage error (status 2).
#include "UpdaterMain.h"

#include <cstring>
#include <ostream>

#include "nuxo/Kernel.h"
#include "nuxo/VProcess.h"

namespace {
// The process logger and the command-line process's own bit.
constexpr uint32_t kUpdaterInitFlags = 80;
}  // namespace

int UpdaterMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    // The base library lives from here to the return: the process object brings it up and down.
    nuxo::VProcess process;
    if (!process.Init(kUpdaterInitFlags)) {
        err << "Updater: initialization failed\n";
        return 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        out << "Updater " << nuxo::GetProductVersion() << "\n";
        return 0;
    }
    err << "usage: Updater --version\n";
    return 2;
}
