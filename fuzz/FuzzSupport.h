// What every fuzz target shares: a scratch folder for the run, one process object, with the XML library up
// (made on the first input and never taken down, as the program keeps them), a reader of option
// bytes, and the check that turns a broken invariant into a crash libFuzzer reports with its input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "nuxo/VErrorContext.h"
#include "nuxo/VProcess.h"
#include "nuxo/VString.h"
#include "nuxo/VXMLParser.h"

namespace nuxo::fuzz {

// A new folder under /tmp for the run; the files stay open for the whole run and the folder is
// left to /tmp's cleaning.
inline std::string RunFolder(const char* inTag) {
    std::string pattern = std::string("/tmp/zq-fuzz-") + inTag + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("fuzz: no scratch folder");
        std::abort();
    }
    return pattern;
}

inline void EnsureProcess() {
    static VProcess* process = [] {
        auto* p = new VProcess;
        if (!p->Init(0)) {
            std::fprintf(stderr, "fuzz: the process object did not start\n");
            std::abort();
        }
        VXMLParser::Init();
        return p;
    }();
    (void)process;
}

// A text as UTF-8, to show in a failure.
inline std::string Utf8(const VString& inText) {
    std::string out;
    for (int32_t i = 1; i <= inText.GetLength(); ++i) {
        uint32_t c = inText.GetUniChar(i);
        if (c < 0x80) {
            out += char(c);
        } else {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "<%04X>", unsigned(c));
            out += buffer;
        }
    }
    return out;
}

// Reads the input from the front: a few bytes choose options, the rest is the text or bytes.
class Input {
public:
    Input(const uint8_t* inData, size_t inSize) : fData(inData), fSize(inSize) {}
    uint8_t Byte() {
        if (fSize == 0) return 0;
        --fSize;
        return *fData++;
    }
    const uint8_t* Data() const { return fData; }
    size_t Size() const { return fSize; }

private:
    const uint8_t* fData;
    size_t fSize;
};

}  // namespace nuxo::fuzz

// A broken invariant: print what differs and abort, which libFuzzer reports with the input.
#define FUZZ_CHECK(condition, ...)                                         \
    do {                                                                   \
        if (!(condition)) {                                                \
            std::fprintf(stderr, "fuzz check failed: %s\n", #condition);  \
            std::fprintf(stderr, __VA_ARGS__);                             \
            std::fprintf(stderr, "\n");                                    \
            std::abort();                                                  \
        }                                                                  \
    } while (0)
