// The main program Zq.
#include <iostream>

#include "ZqMain.h"

int main(int argc, char** argv) { return ZqMain(argc, argv, std::cout, std::cerr); }
