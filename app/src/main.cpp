// The main program Zq.
#include <iostream>

#include "ZqMain.h"
#include "nuxo/VProcess.h"

int main(int argc, char** argv) {
    nuxo::sProcessCommandLineArgc = argc;
    nuxo::sProcessCommandLineArgv = argv;
    return ZqMain(argc, argv, std::cout, std::cerr);
}
