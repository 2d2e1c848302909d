#include "VZqWorker.h"

#include <utility>
#include <vector>

#include "LanguageDatabase.h"
#include "LegacyHandles.h"
#include "VDBLanguageContext.h"
#include "VZqScheduler.h"
#include "VZqTaskManager.h"
#include "ZqLaunch.h"
#include "ZqNeighbourServices.h"
#include "ZqProcessEvents.h"
#include "bufferzq.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VStream.h"
#include "nuxo/VTask.h"

namespace {

using Locker = nuxo::StLocker<nuxo::VCriticalSection>;

// A cooperative worker's process looks at its queue at least this often when no event comes.
constexpr double kWorkerIdleTicks = 60;

void ReleaseIfAny(nuxo::IRefCountable* inObject) {
    if (inObject != nullptr)
        inObject->Release();
}

}  // namespace

// ---- the values of a call

VLanguageParameterList::~VLanguageParameterList() {
    for (champvar& value : fValues)
        effcv(&value);
}

void VLanguageParameterList::Append(champvar& ioValue) {
    fValues.push_back(ioValue);
    ioValue.kind = typkind_undefined;
    ioValue.flags = 0;
}

void VLanguageParameterList::TakeOver(VLanguageParameterList& ioOther) {
    for (champvar& value : fValues)
        effcv(&value);
    fValues.clear();
    fValues.swap(ioOther.fValues);
}

nuxo::VError VLanguageParameterList::WriteToStream(nuxo::VStream& ioStream, VDBLanguageContext* inContext) const {
    return WriteParameterValuesToStream(ioStream, fValues.data(), fValues.size(), inContext);
}

nuxo::VError VLanguageParameterList::ReadFromStream(nuxo::VStream& ioStream) {
    int32_t count = 0;
    int32_t length = 0;
    nuxo::VError err = ioStream.Get(&count);
    if (err == nuxo::VE_OK) err = ioStream.Get(&length);
    if (err != nuxo::VE_OK) return err;
    // Every value takes at least its kind byte.
    if (count < 0 || length < 0 || length > ioStream.GetBytesLeft() || count > length)
        return ioStream.SetError(nuxo::VE_STREAM_EOF);
    std::vector<champvar> values;
    if (count > 0) {
        Handle block = nouvhandle(length);
        if (block == nullptr) return nuxo::VE_MEMORY_FULL;
        err = ioStream.GetData(*block, nuxo::VSize(length));
        if (err != nuxo::VE_OK) {
            effhandle(block);
            return err;
        }
        buffertemp buffer;
        InitBufTempForRead(&buffer, ioStream.NeedSwap(), block);
        for (int32_t i = 0; i < count; ++i) {
            champvar value;
            value.kind = typkind_undefined;
            value.flags = 0;
            if (GetChampVarFromBuff(&buffer, &value, nullptr) != 0) break;
            values.push_back(value);
        }
        const bool complete = buffer.error == 0 && int32_t(values.size()) == count;
        KillBuff(&buffer);
        if (!complete) {
            for (champvar& value : values) effcv(&value);
            return ioStream.SetError(nuxo::VE_STREAM_EOF);
        }
    }
    for (champvar& value : fValues) effcv(&value);
    fValues.swap(values);
    return nuxo::VE_OK;
}

nuxo::VError WriteParameterValuesToStream(nuxo::VStream& ioStream, const champvar* inValues, size_t inCount,
                                    VDBLanguageContext* inContext) {
    if (inCount == 0) {
        ioStream.Put(int32_t(0));
        return ioStream.Put(int32_t(0));
    }
    buffertemp buffer;
    if (InitBufTempForWrite(&buffer, ioStream.NeedSwap(), 1) != 0) return nuxo::VE_MEMORY_FULL;
    for (size_t i = 0; i < inCount; ++i) AddChampVarToBuff(&buffer, &inValues[i], inContext);
    nuxo::VError err = buffer.error == 0 ? nuxo::VE_OK : buffer.error == -108 ? nuxo::VE_MEMORY_FULL : ioStream.SetError(nuxo::VE_STREAM_EOF);
    if (err == nuxo::VE_OK) {
        const int32_t length = GetBuffLen(&buffer);
        ioStream.Put(int32_t(inCount));
        ioStream.Put(length);
        err = ioStream.PutData(GetBuffPtr(&buffer), nuxo::VSize(length));
    }
    KillBuff(&buffer);
    return err;
}

// ---- start-up parameters

VTaskStartupParameters_zqmethod::VTaskStartupParameters_zqmethod(ILanguageMethod* inMethod,
                                                                 nuxo::IRefCountable* inServerUser)
    : fDatabase(inMethod != nullptr ? inMethod->GetDatabase() : nullptr), fMethod(inMethod),
      fServerUser(inServerUser) {
    if (fMethod != nullptr)
        fMethod->Retain();
    if (fServerUser != nullptr)
        fServerUser->Retain();
}

VTaskStartupParameters_zqmethod::~VTaskStartupParameters_zqmethod() {
    ReleaseIfAny(fMethod);
    ReleaseIfAny(fServerUser);
}

ILanguageMethod* VTaskStartupParameters_zqmethod::RetainMethodInfo() const {
    if (fMethod != nullptr)
        fMethod->Retain();
    return fMethod;
}

// ---- messages

VZqWorkerMessage* VZqWorkerMessage::CreateProjectMethodMessage(ILanguageMethod* inMethod,
                                                               VLanguageParameterList* ioParams, bool inTrace) {
    auto values = nuxo::VRefPtr<VLanguageParameterList>::Adopt(new VLanguageParameterList);
    if (ioParams != nullptr)
        values->TakeOver(*ioParams);
    nuxo::VRefPtr<ILanguageMethod> method(inMethod);
    return new VZqWorkerMessage(
        [values, method](VDBLanguageContext* context, VFormContext* form) -> int16_t {
            std::vector<champvar*> pointers;
            for (size_t i = 0; i < values->GetCount(); ++i)
                pointers.push_back(values->GetValue(i));
            const int32_t count = pointers.empty() ? 0 : int32_t(pointers.size()) - 1;
            return int16_t(context->ExecuteProjectMethod(method.Get(), count, pointers.empty() ? nullptr : pointers.data(),
                                                         form, 0, 0));
        },
        inTrace);
}

VZqWorkerMessage* VZqWorkerMessage::CreateDatabaseMethodMessage(ILanguageDatabase* inDatabase, int32_t inNumber) {
    return new VZqWorkerMessage(
        [inDatabase, inNumber](VDBLanguageContext* context, VFormContext*) -> int16_t {
            return int16_t(inDatabase->ExecuteDatabaseMethod(context, inNumber, -1, 0, nullptr));
        },
        false);
}

VZqWorkerMessage* VZqWorkerMessage::CreateFunctionMessage(ZqWorkerCall inCall) {
    return new VZqWorkerMessage(std::move(inCall), false);
}

int16_t VZqWorkerMessage::_Execute(VDBLanguageContext* inContext, VFormContext* inForm) {
    if (fTrace && inContext != nullptr)
        inContext->Trace(0, nullptr);
    if (fCall)
        fCall(inContext, inForm);
    // Without a context (a process that made none) only functions run, and nothing reads errors.
    if (inContext == nullptr)
        return 0;
    const int16_t code = inContext->CheckErrorStack(false);
    if (code == 0)
        return 0;
    if (inContext->IsOnErrorCallbackEnabled() && !inContext->IsAborting()) {
        if (ILanguageDatabase* database = inContext->GetDatabase())
            database->ExecuteOnErrorCallback(inContext, code);
        else
            inContext->ExecuteOnErrorCallback(code);
        return 0;
    }
    return code;
}

// ---- workers

VZqWorker::VZqWorker(const nuxo::VString& inName, ILanguageMethod* inMethod, bool inLoops,
                     nuxo::IRefCountable* inServerUser)
    : fName(inName), fLoops(inLoops), fRegistered(inLoops), fQueueEvent(new nuxo::VSyncEvent),
      fStarting(!inLoops) {
    if (inMethod != nullptr || inServerUser != nullptr)
        fStartupParameters = new VTaskStartupParameters_zqmethod(inMethod, inServerUser);
}

VZqWorker::VZqWorker(VZqTaskConcrete* inProcess)
    : fLoops(false), fRegistered(true), fQueueEvent(new nuxo::VSyncEvent), fCurrentProcess(inProcess),
      fStarting(false) {
    if (inProcess != nullptr && inProcess->GetBaseTask() != nullptr)
        inProcess->GetBaseTask()->GetName(fName);
}

VZqWorker::~VZqWorker() {
    for (VZqWorkerMessage* message : fQueue)
        message->Release();
    ReleaseIfAny(fQueueEvent);
    ReleaseIfAny(fStartupParameters);
    ReleaseIfAny(fSuccessor);
}

bool VZqWorker::IsKilled() const {
    Locker lock(fLock);
    return fKilled;
}

VZqTaskConcrete* VZqWorker::GetCurrentProcess() const {
    Locker lock(fLock);
    return fCurrentProcess;
}

void VZqWorker::PostMessage(VZqWorkerMessage* inMessage) {
    int32_t wakeEventWait = 0;
    {
        Locker lock(fLock);
        if (inMessage == nullptr || fKilled)
            return;
        fQueueEvent->Unlock();
        inMessage->Retain();
        fQueue.push_back(inMessage);
        if (fCurrentProcess != nullptr) {
            nuxo::VTask* task = fCurrentProcess->GetBaseTask();
            const int32_t state = task != nullptr ? task->GetUserState() : 0;
            if (state == kTaskUserStateWaitingForEvent || state == nuxo::eTaskUserStateWaitingForMessage)
                task->SetMessageQueueEvent();
            // A cooperative process waiting for an event is woken at once, not at its idle deadline.
            if (state == kTaskUserStateWaitingForEvent && task->IsCooperative())
                wakeEventWait = fCurrentProcess->GetNumber();
        }
    }
    if (wakeEventWait != 0)
        WakeUpFiberEventQueue(wakeEventWait);
}

VZqWorkerMessage* VZqWorker::PopMessage() {
    Locker lock(fLock);
    if (fQueue.empty())
        return nullptr;
    VZqWorkerMessage* message = fQueue.front();
    fQueue.pop_front();
    if (fQueue.empty())
        fQueueEvent->Reset();
    return message;
}

bool VZqWorker::HasPendingMessage() const {
    Locker lock(fLock);
    return !fQueue.empty();
}

int16_t VZqWorker::ExecuteMessages(VDBLanguageContext* inContext) {
    VZqTaskConcrete* process = GetCurrentProcess();
    if (process == nullptr)
        return 0;
    VDBLanguageContext* context = inContext != nullptr ? inContext : process->GetLanguageContext();
    nuxo::VTask* task = process->GetBaseTask();
    int16_t code = 0;
    while (code == 0 && (context == nullptr || !context->IsAborting()) && !IsKilled() && !task->IsDying()) {
        VZqWorkerMessage* message = PopMessage();
        if (message == nullptr)
            break;
        code = message->_Execute(context, nullptr);
        HideDebugWindow(context, true);
        message->Release();
    }
    return code;
}

int16_t VZqWorker::Run(VZqTaskConcrete* inProcess) {
    {
        Locker lock(fLock);
        fStarting = false;
        fCurrentProcess = inProcess;
    }
    VDBLanguageContext* context = inProcess->GetLanguageContext();
    nuxo::VTask* task = inProcess->GetBaseTask();
    auto stopped = [&] { return task->IsDying() || (context != nullptr && context->IsAborting()); };
    int16_t code = 0;
    if (fLoops) {
        while (!stopped() && !IsKilled()) {
            code = ExecuteMessages(context);
            if (code != 0) {
                // An error nobody handled ends the process; the messages left wait for the next.
                task->Kill();
            } else if (!IsKilled() && !stopped()) {
                if (task->IsPreemptive()) {
                    nuxo::VTask::ExecuteMessagesWithTimeout(1000, true);
                } else if (VZqEvent* event = RetainNextZqEvent(kWorkerIdleTicks)) {
                    event->Execute();
                    event->Release();
                }
            }
        }
    } else if (VZqWorkerMessage* message = PopMessage()) {
        code = message->_Execute(context, nullptr);
        message->Release();
    }
    {
        Locker lock(fLock);
        fCurrentProcess = nullptr;
    }
    return code;
}

void VZqWorker::CreateTaskIfNecessary(ILanguageDatabase* inDatabase) {
    VZqTaskManager* manager = VZqTaskManager::Get();
    if (manager == nullptr || manager->HasZombieWorker(fName))
        return;
    {
        Locker lock(fLock);
        if (!fLoops || fCurrentProcess != nullptr || fQueue.empty() || fStarting || fKilled)
            return;
        fStarting = true;
    }
    uint32_t flags = 0x14F;
    if (fStartupParameters != nullptr && fStartupParameters->GetMethodInfo() != nullptr &&
        ShouldLaunchMethodInPreemptiveThread(fStartupParameters->GetMethodInfo()))
        flags = 0x1CD;
    ILanguageDatabase* database = inDatabase != nullptr ? inDatabase : gLanguageDatabase;
    auto* options = new VTaskStartupOptions(flags, database, fMenuBarOwner);
    nuxo::IRefCountable* token = RetainCurrentLoginToken();
    VZqTaskConcrete* process = manager->CreateTask(TaskZqMethodProc, 0, fName, kTaskTypeWorker, options, token,
                                                   fStartupParameters, this, nullptr);
    options->Release();
    ReleaseIfAny(token);
    if (process == nullptr) {
        Locker lock(fLock);
        fStarting = false;
        return;
    }
    process->Release();
}

bool VZqWorker::KillWorkerTask() {
    Locker lock(fLock);
    for (VZqWorkerMessage* message : fQueue)
        message->Release();
    fQueue.clear();
    fKilled = true;
    fQueueEvent->Unlock();
    if (fCurrentProcess == nullptr)
        return false;
    nuxo::VTask* task = fCurrentProcess->GetBaseTask();
    if (task == nullptr || task->GetState() == nuxo::TS_DEAD)
        return false;
    // Wake the process so that it sees the kill.
    task->SetMessageQueueEvent();
    if (task->IsCooperative() && task->GetUserState() == kTaskUserStateWaitingForEvent)
        WakeUpFiberEventQueue(fCurrentProcess->GetNumber());
    return true;
}

void VZqWorker::TaskWillDie(VZqTaskConcrete* inProcess) {
    Locker lock(fLock);
    if (fCurrentProcess == inProcess)
        fCurrentProcess = nullptr;
}

bool VZqWorker::CanRecycle() const {
    Locker lock(fLock);
    return fCurrentProcess == nullptr && !fStarting && (!fLoops || fQueue.empty());
}

void VZqWorker::PurgeMessages() {
    Locker lock(fLock);
    for (VZqWorkerMessage* message : fQueue)
        message->Release();
    fQueue.clear();
    fQueueEvent->Reset();
}

void VZqWorker::SetSuccessor(VZqWorker* inSuccessor) {
    if (inSuccessor != nullptr)
        inSuccessor->Retain();
    VZqWorker* old;
    {
        Locker lock(fLock);
        old = fSuccessor;
        fSuccessor = inSuccessor;
    }
    ReleaseIfAny(old);
}

VZqWorker* VZqWorker::RetainSuccessor() const {
    Locker lock(fLock);
    if (fSuccessor != nullptr)
        fSuccessor->Retain();
    return fSuccessor;
}

void TaskZqMethodProc(VZqTaskConcrete* inProcess, nuxo::IRefCountable*) {
    if (VZqWorker* worker = inProcess->GetWorker())
        worker->Run(inProcess);
}
