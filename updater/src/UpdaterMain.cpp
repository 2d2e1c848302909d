// The updater's command line. Until the updater engine exists only "--version" is known;
// anything else is a usage error (status 2).
#include "UpdaterMain.h"

#include <cstring>
#include <ostream>

#include "nuxo/Kernel.h"

int UpdaterMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        out << "Updater " << nuxo::GetProductVersion() << "\n";
        return 0;
    }
    err << "usage: Updater --version\n";
    return 2;
}
