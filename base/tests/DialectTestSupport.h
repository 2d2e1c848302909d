// Test helpers that pin what language-aware and number code depends on: the current international
// manager (a dialect) and the C library's numeric conventions.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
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

// Sets the process's LC_NUMERIC to conventions with a decimal comma and a full stop between
// thousands, built for the test with localedef, and puts the previous ones back at the end.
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
        fPrevious = setlocale(LC_NUMERIC, nullptr);
        if (setlocale(LC_NUMERIC, "xx_COMMA.UTF-8") == nullptr) GTEST_SKIP() << "localedef cannot build locales";
    }
    void TearDown() override {
        if (!fPrevious.empty()) setlocale(LC_NUMERIC, fPrevious.c_str());
        unsetenv("LOCPATH");
        if (!fFolder.empty()) {
            int removed = system(("rm -rf " + fFolder).c_str());
            (void)removed;
        }
    }

private:
    std::string fFolder;
    std::string fPrevious;
};

}  // namespace nuxo::test
