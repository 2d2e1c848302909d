#include "VOnEventCallBackController.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "LanguageDatabase.h"
#include "VDBLanguageContext.h"
#include "VDataSource_variable.h"
#include "VZqCoreApplication.h"
#include "VZqScheduler.h"
#include "VZqTask.h"
#include "ZqEventDispatch.h"
#include "ZqEvents.h"
#include "ZqLaunch.h"
#include "ZqLegacyKeys.h"
#include "ZqProcessEvents.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "panelor/VEvent.h"
#include "panelor/VWindow.h"

uint8_t gardeevent = 0;

namespace {

// A process waits this long for its next event before it looks at its messages again.
constexpr double kEventWaitTicks = 60;
// The start-up flags of the event-call process; a name beginning with '$' makes contexts of its own.
constexpr uint32_t kStartFlags = 0x4F;
constexpr uint32_t kStartFlagsDollar = 0x4E;

// Exchanges of the method against the process that reads it.
std::mutex sMethodLock;

// The six process variables of the event-call process.
struct EventVariables {
    explicit EventVariables(VDBLanguageContext* inContext) {
        if (inContext == nullptr)
            return;
        const char* names[] = {"Mousedown", "Mousex", "Mousey", "Mouseproc", "Keycode", "Modifiers"};
        for (int i = 0; i < 6; ++i) {
            fSources[i] = std::make_unique<VDataSource_variable>(inContext, kVariableProcess, names[i],
                                                                 kDataSourceAdapt | kDataSourceBoolNumbers);
            fSources[i]->SetLong(0);
        }
    }
    void Set(int32_t inMouseDown, int32_t inX, int32_t inY, int32_t inProcess, int32_t inKeyCode, int32_t inModifiers) {
        const int32_t values[] = {inMouseDown, inX, inY, inProcess, inKeyCode, inModifiers};
        for (int i = 0; i < 6; ++i)
            if (fSources[i] != nullptr)
                fSources[i]->SetLong(values[i]);
    }
    std::unique_ptr<VDataSource_variable> fSources[6];
};

int32_t Truncated(double inValue) {
    if (std::isnan(inValue))
        return 0;
    if (inValue >= 2147483647.0)
        return INT32_MAX;
    if (inValue <= -2147483648.0)
        return INT32_MIN;
    return int32_t(std::trunc(inValue));
}

// Waits for the task's death without stopping the other processes of the cooperative group.
void WaitForDeathCooperatively(nuxo::VTask* inTask, int32_t inTimeoutMs) {
    if (!nuxo::VTaskMgr::_IsCurrentCooperative()) {
        inTask->WaitForDeath(inTimeoutMs);
        return;
    }
    const int64_t deadline = ZqTime::Now() + int64_t(inTimeoutMs) * 1000000;
    while (inTask->GetState() != nuxo::TS_DEAD && ZqTime::Now() < deadline)
        nuxo::VTaskMgr::YieldNow();
}

}  // namespace

VOnEventCallBackController::~VOnEventCallBackController() {
    if (ILanguageMethod* method = fMethod.exchange(nullptr))
        method->Release();
}

bool VOnEventCallBackController::Start(ILanguageDatabase* inDatabase, const nuxo::VString& inProcessName,
                                       const nuxo::VString& inMethodName) {
    ILanguageMethod* method = inDatabase != nullptr ? inDatabase->RetainRunnableMethodInfo(inMethodName) : nullptr;
    ILanguageMethod* previous;
    {
        std::lock_guard<std::mutex> lock(sMethodLock);
        previous = fMethod.exchange(method);
    }
    if (previous != nullptr)
        previous->Release();
    fMethodName = inMethodName;

    const int32_t running = fProcess.load();
    if (running != -1) {
        if (VZqTask* process = GetZqTask(running)) {
            nuxo::VRefPtr<nuxo::VTask> task(process->GetBaseTask());
            if (task->GetState() < nuxo::TS_DYING) {
                task->SetName(inProcessName);
                process->Release();
                return true;
            }
            process->Release();
            // An ending process is woken and given its time to go before the new one starts.
            PostZqCommandTargetingProcess(running, 0);
            WaitForDeathCooperatively(task.Get(), kDeathWaitMs);
        }
    }
    const bool dollar = inProcessName.GetLength() > 0 && inProcessName.GetCPointer()[0] == u'$';
    const int32_t number = NewZqTask(_RunProc, 0, inProcessName, kProcessType, dollar ? kStartFlagsDollar : kStartFlags,
                                     this, nullptr);
    return number != -1;
}

bool VOnEventCallBackController::IsActive() const {
    const int32_t number = fProcess.load();
    nuxo::VTask* task = number == -1 ? nullptr : getprocessVTask(number);
    return task != nullptr && task->GetState() == nuxo::TS_RUNNING;
}

void VOnEventCallBackController::KillTask() {
    const int32_t number = fProcess.load();
    if (number == -1)
        return;
    KillZqTaskAndWake(number);
}

void VOnEventCallBackController::_RunProc(VZqTaskConcrete* inProcess, nuxo::IRefCountable* inParam) {
    if (auto* controller = dynamic_cast<VOnEventCallBackController*>(inParam))
        controller->_Run(inProcess);
}

void VOnEventCallBackController::_Run(VZqTaskConcrete* inProcess) {
    const int32_t number = inProcess->GetNumber();
    fProcess.store(number);
    VDBLanguageContext* context = inProcess->GetLanguageContext();
    EventVariables variables(context);
    setpriorityevent(number);
    nuxo::VTask* task = inProcess->GetBaseTask();
    while (task->GetState() <= nuxo::TS_RUNNING && quit == 0) {
        gardeevent = 1;
        nuxo::VTask::ExecuteMessages(true);
        VZqScheduler::sInstance->WaitForEvent(kEventWaitTicks);
        auto event = nuxo::VRefPtr<VZqEvent>::Adopt(getevent(number, true));
        if (event == nullptr)
            continue;
        VZqEventInstaller current(event.Get());
        if (context != nullptr)
            context->SetError(0);
        nuxo::VEvent* system = event->GetSystemEvent();
        if (system == nullptr) {
            if (event->GetRecord().what == kZqMouseUpWindowEvt)
                processpostevent(event.Get());
            else
                event->Execute();
        } else if (system->GetKind() == nuxo::VEvent::kKey) {
            // Only presses reach the method; releases are neither called for nor passed on.
            if (system->GetSubKind() != nuxo::VEvent::kKeyDown)
                continue;
            bool functionKey = false;
            const uint16_t message = GetKeyEventMacMessage(system, functionKey, true);
            const int32_t keyCode = (message & 0xFF) == 16 ? -int32_t(message >> 8) : int32_t(message & 0xFF);
            variables.Set(0, 0, 0, 0, keyCode, KeyModifiersToMacModifiers(system->GetModifiers()));
            _CallOnEventProc(inProcess, event.Get());
        } else if (system->GetKind() == nuxo::VEvent::kMouse) {
            if (system->GetSubKind() == nuxo::VEvent::kMouseUp) {
                processpostevent(event.Get());
                continue;
            }
            nuxo::VWindow window;
            if (nuxo::VWindowMgr* windows = nuxo::VWindowMgr::Get())
                window = windows->GetWindowAt(system->GetX(), system->GetY());
            // Without a window under the mouse: the process's front window, and it keeps none.
            const nuxo::VRect content = window.GetContentRect();
            variables.Set(1, Truncated(system->GetX() - content.GetLeft()), Truncated(system->GetY() - content.GetTop()),
                          getprocessid(window), 0, GetMouseEventMacModifiers(system));
            _CallOnEventProc(inProcess, event.Get());
        } else {
            event->Execute();
        }
    }
    if (context != nullptr)
        context->Reset(0);
    int32_t own = number;
    if (fProcess.compare_exchange_strong(own, -1) && getpriorityevent() == number)
        setpriorityevent(-1);
}

void VOnEventCallBackController::_CallOnEventProc(VZqTaskConcrete* inProcess, VZqEvent* inEvent) {
    ILanguageMethod* method;
    {
        std::lock_guard<std::mutex> lock(sMethodLock);
        method = fMethod.load();
        if (method != nullptr)
            method->Retain();
    }
    if (method == nullptr)
        return;
    nuxo::VRefPtr<VZqEvent> event(inEvent);
    VDBLanguageContext* context = inProcess->GetLanguageContext();
    const int32_t result = context != nullptr ? context->ExecuteProjectMethod(method, 0, nullptr) : -1;
    method->Release();
    // A method that fails ends the event-call process after this event.
    if (result != 0)
        inProcess->GetBaseTask()->Kill();
    if (gardeevent == 1)
        processpostevent(inEvent);
}
