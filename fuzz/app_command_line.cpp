// The main program's command line from outside: arbitrary bytes split at NUL bytes into an
// argument vector go through the program's parser. A parse that goes on leaves an options object
// whose flags are always present; the parser's own lines are sent nowhere.
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "FuzzSupport.h"
#include "VZqApplication.h"
#include "nuxo/VCommandLineParser.h"
#include "nuxo/VJSONObject.h"

using namespace nuxo;

namespace {

// Sends the standard output and error to /dev/null while it lives.
class StQuiet {
public:
    StQuiet() {
        fflush(stdout);
        fflush(stderr);
        fOut = dup(1);
        fErr = dup(2);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
    ~StQuiet() {
        fflush(stdout);
        fflush(stderr);
        dup2(fOut, 1);
        dup2(fErr, 2);
        close(fOut);
        close(fErr);
    }

private:
    int fOut, fErr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    StErrorContextInstaller errors(false, true);
    std::vector<VString> arguments{VString("Zq")};
    size_t start = 0;
    for (size_t i = 0; i <= inSize; ++i) {
        if (i == inSize || inData[i] == 0) {
            VString argument;
            argument.FromBlock(inData + start, i - start, VTC_UTF_8);
            arguments.push_back(argument);
            start = i + 1;
        }
    }
    static VZqApplication* application = new VZqApplication;  // one for the run, never started
    int32_t result;
    {
        StQuiet quiet;
        VCommandLineParser parser(arguments);
        result = application->DoParseCommandLine(parser);
    }
    FUZZ_CHECK(result == 0 || result == 1 || result == 2, "a parse result outside 0, 1, 2");
    if (result == 0) {
        VJSONObject* options = application->GetCommandLineOptions();
        FUZZ_CHECK(options != nullptr, "no options after a parse that goes on");
        for (const char* flag : {"create-data", "dataless", "headless", "webadmin-store-settings"})
            FUZZ_CHECK(options->HasOwnProperty(VString(flag)), "a flag missing from the options");
    }
    VZqApplication::SetHeadLess(false);
    return 0;
}
