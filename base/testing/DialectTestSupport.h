// Test helpers that pin what language-aware and number code depends on: the current international
// manager (a dialect) and the C library's numeric conventions.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "nuxo/VIntlMgr.h"
#include "nuxo/VRefPtr.h"

namespace nuxo::test {

// Makes a manager for the dialect the current one for the scope, then puts the previous back.
class StCurrentDialect {
public:
    explicit StCurrentDialect(DialectCode dialect)
        : fPrevious(VIntlMgr::GetDefaultMgr()), fManager(VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(dialect, dialect, 1))) {
        VIntlMgr::SetDefaultMgr(fManager.Get());
    }
    ~StCurrentDialect() { VIntlMgr::SetDefaultMgr(fPrevious.Get()); }
    VIntlMgr* Get() const { return fManager.Get(); }

private:
    VRefPtr<VIntlMgr> fPrevious;
    VRefPtr<VIntlMgr> fManager;
};

// Makes the thread use numeric conventions with a decimal comma and a full stop between thousands,
// built for the test with localedef, and puts the previous ones back.
// Skips the test when the system cannot build locales.
class CommaNumericLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/zq-comma-locale-XXXXXX";
        if (mkdtemp(folder) == nullptr) GTEST_SKIP() << "no temporary folder";
        fFolder = folder;
        std::string source = fFolder + "/comma.src";
        if (FILE* f = fopen(source.c_str(), "w")) {
            fputs("LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\nLC_NUMERIC\ndecimal_point \"<U002C>\"\n"
                  "thousands_sep \"<U002E>\"\ngrouping 3\nEND LC_NUMERIC\n",
                  f);
            fclose(f);
        }
        std::string command = "localedef -c -i " + source + " -f UTF-8 " + fFolder + "/xx_COMMA.UTF-8 >/dev/null 2>&1";
        int built = system(command.c_str());
        (void)built;  // setlocale below tells whether it worked
        setenv("LOCPATH", fFolder.c_str(), 1);
        fLocale = newlocale(LC_NUMERIC_MASK, "xx_COMMA.UTF-8", locale_t(0));
        unsetenv("LOCPATH");  // every newlocale made while it is set keeps a copy of it (see LeakSuppressions.cpp)
        if (fLocale == locale_t(0)) GTEST_SKIP() << "localedef cannot build locales";
        fPrevious = uselocale(fLocale);
    }
    void TearDown() override {
        if (fLocale != locale_t(0)) {
            uselocale(fPrevious);
            freelocale(fLocale);
        }
        if (!fFolder.empty()) {
            int removed = system(("rm -rf " + fFolder).c_str());
            (void)removed;
        }
    }

private:
    std::string fFolder;
    locale_t fLocale = locale_t(0);
    locale_t fPrevious = locale_t(0);
};

}  // namespace nuxo::test
