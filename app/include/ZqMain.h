// The program entry, kept out of main() so that tests can drive it.
#pragma once

// Stores the command line for the base library, builds the application object, initialises it,
// installs the signal handlers, runs it and returns its exit status: 0 normal end, "--version",
// "--help"; 1 command line; 2 start-up failed after the command line; 3 nothing could start;
// 4 quit with tasks left.
int ZqMain(int argc, char** argv);

class VZqApplication;
// The same for an application object already built (the command line stored before it was).
int ZqRun(VZqApplication& ioApplication);
