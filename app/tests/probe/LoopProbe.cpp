// A program built like Zq whose start succeeds and whose first process runs until the program
// ends it, for the tests that stop a run with signals from outside. The first argument chooses
// the first process: "forever" yields until it is aborted, "stubborn" never ends by itself; the
// other arguments are the program's own.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "VLegacyLanguage.h"
#include "VZqApplication.h"
#include "VZqTask.h"
#include "ZqMain.h"
#include "nuxo/VFolder.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"

namespace {

class ProbeApplication : public VZqApplication {
public:
    explicit ProbeApplication(bool inStubborn) : fStubborn(inStubborn) {}
    bool Start() override { return true; }

protected:
    nuxo::VFolder* RetainResourcesFolder() const override {
        return new nuxo::VFolder(nuxo::VString(ZQ_STAGED_RESOURCES), nuxo::FPS_POSIX);
    }
    void RunFirstProcess(VZqTaskConcrete* inProcess, nuxo::IRefCountable*) override {
        std::printf("first process running\n");
        std::fflush(stdout);
        nuxo::VTask* task = inProcess->GetBaseTask();
        while (fStubborn || !task->IsDying()) nuxo::VTaskMgr::YieldNow();
    }

private:
    bool fStubborn;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 64;
    const bool stubborn = std::strcmp(argv[1], "stubborn") == 0;
    std::vector<char*> arguments{argv[0]};
    for (int i = 2; i < argc; ++i) arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    nuxo::sProcessCommandLineArgc = int(arguments.size()) - 1;
    nuxo::sProcessCommandLineArgv = arguments.data();
    VLegacyLanguage::SetResourcesFolder(nuxo::VString(ZQ_STAGED_RESOURCES));
    ProbeApplication application(stubborn);
    return ZqRun(application);
}
