// Entry of the updater, kept out of main() so that the program stays a thin shell.
#pragma once

// Runs the program for its command line; returns the process exit status.
int UpdaterMain(int argc, char** argv);
