// A library standing for the compiler's bundle in the tests that look for it.
extern "C" int ZqCompilerStubVersion() { return 1; }
