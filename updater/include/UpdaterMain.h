// Entry of the updater, kept out of main() so that tests can drive it.
#pragma once

#include <iosfwd>

// Runs the program for a command line; returns the process exit status.
int UpdaterMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
