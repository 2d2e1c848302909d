// The updater.
#include <iostream>

#include "UpdaterMain.h"
#include "nuxo/VProcess.h"

int main(int argc, char** argv) {
    nuxo::sProcessCommandLineArgc = argc;
    nuxo::sProcessCommandLineArgv = argv;
    return UpdaterMain(argc, argv, std::cout, std::cerr);
}
