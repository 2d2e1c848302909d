// The first process. Opening databases, the administration worker, the client's controller task
// and the application and User modes come with their subsystems; until then no database opens,
// so the process gives up on the parameters at once and ends its pass (status 3 when they named a
// database).
#include "ZqFirstProcess.h"

#include "VDatabaseStartupParameters.h"
#include "VZqApplication.h"
#include "ZqShutdown.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"

void premieretache(VZqTaskConcrete*, nuxo::IRefCountable*) {
    VZqApplication* application = VZqApplication::Get();
    if (quitglobal != 0) {
        if (application != nullptr) application->QuitAsynchronously(nullptr);
    } else {
        quitglobal = quit = 0;
        nuxo::VRefPtr<VDatabaseStartupParameters> parameters;
        if (application != nullptr) parameters = nuxo::VRefPtr<VDatabaseStartupParameters>::Adopt(application->ForgetNextStartupParameters());
        if (parameters == nullptr) parameters = nuxo::VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
        // Nothing was opened and no maintenance or restore waits: the parameters are given up, and
        // the run ends as a start that opened no database.
        if (application != nullptr && (parameters->GetStructureFile() != nullptr || parameters->IsRemote())) {
            VZqApplication::LogError(nuxo::VString("Zq: the database could not be opened (opening databases is not available yet)"));
            application->SetExitStatus(VZqApplication::kExitStartFailed);
            application->QuitAsynchronously(nullptr);
        }
    }
    quit = 1;
    peutquit = 1;
    while (!okkillpremieretache) {
        nuxo::VTask::ExecuteMessages(true);
        nuxo::VTaskMgr::YieldNow();
    }
}
