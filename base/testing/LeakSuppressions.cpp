// Leaks of the system's libraries that the sanitizer build of the tests must not report.
// One definition per test program: add lines here rather than defining the hook again.

extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return
        // glibc's newlocale builds the LOCPATH search list and never frees it (tests that make a
        // locale with localedef set LOCPATH).
        "leak:__argz_add_sep\n"
        // Xerces-C keeps the document type it began when an external DTD it may not fetch ends
        // the parse in the prolog with a fatal error, and never frees it.
        "leak:xercesc_3_2::XMLScanner::scanProlog\n";
}
