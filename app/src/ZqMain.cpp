// The main program's command line. Until the application object exists only "--version" is known;
// anything else is a usage error (status 2).
#include "ZqMain.h"

#include <cstring>
#include <ostream>

#include "nuxo/Kernel.h"

int ZqMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        out << "Zq " << nuxo::GetProductVersion() << "\n";
        return 0;
    }
    err << "usage: Zq --version\n";
    return 2;
}
