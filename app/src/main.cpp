// The main program Zq.
#include "ZqMain.h"

int main(int argc, char** argv) { return ZqMain(argc, argv); }
