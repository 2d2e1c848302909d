// The updater's command line. Until the updater engine exists the updater knows "--version" and
// the parser's "--help"; anything else is an error (status 1) pointing at the help.
#include "UpdaterMain.h"

#include "nuxo/Kernel.h"
#include "nuxo/VCommandLineParser.h"
#include "nuxo/VProcess.h"
#include "nuxo/VProcessIPC.h"

namespace {

// The process logger and the command-line process's own bit.
constexpr uint32_t kUpdaterInitFlags = 80;

class VUpdaterProcess : public nuxo::VProcessIPC {
public:
    bool fCommandLineRead = false;

    int32_t DoParseCommandLine(nuxo::VCommandLineParser& ioParser) override {
        fCommandLineRead = true;
        bool version = false;
        ioParser.AddOption(u' ', "version", "Print the version of the updater and exit", version);
        int32_t result = ioParser.ParseProgramArguments();
        if (result != 0) return result;
        if (!version) {
            // Nothing to replace can be named yet: an empty command line is an error.
            nuxo::VCommandLineParser::PrintArgumentError(nuxo::VString("error: missing option"));
            ioParser.PrintHelpPointer();
            return 1;
        }
        nuxo::VString text("Updater ");
        text.AppendCString(nuxo::GetProductVersion());
        // 2 ends the start-up successfully once the version is out.
        return ioParser.PrintToStandardOutput(text) ? 2 : 1;
    }
};

}  // namespace

int UpdaterMain(int argc, char** argv) {
    nuxo::sProcessCommandLineArgc = argc;
    nuxo::sProcessCommandLineArgv = argv;
    // The base library lives from here to the return: the process object brings it up and down.
    VUpdaterProcess process;
    if (!process.Init(kUpdaterInitFlags) && !process.fCommandLineRead)
        nuxo::VCommandLineParser::PrintArgumentError(nuxo::VString("Updater: initialization failed"));
    return process.GetExitStatus();
}
