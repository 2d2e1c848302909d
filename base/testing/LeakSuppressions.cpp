// Leaks of the system's libraries that the sanitizer build of the tests must not report.
// One definition per test program: add lines here rather than defining the hook again.

extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    // glibc's newlocale builds the LOCPATH search list and never frees it (tests that make a
    // locale with localedef set LOCPATH).
    return "leak:__argz_add_sep\n";
}
