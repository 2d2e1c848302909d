// The application database's database methods and table triggers: creating, deleting and repairing
// them under the design locks, telling whether a trigger applies, running it, and running the
// components' method for the host's events.
#include "ParamRecord.h"
#include "SettingsKeys.h"
#include "VCodeDescriptors.h"
#include "VDBLanguageContext.h"
#include "VDBZqTableProxy.h"
#include "VZqDatabase_application_impl.h"
#include "VZqRepository.h"
#include "VZqUserLockManager.h"
#include "calculs.h"
#include "nuxo/VTaskMgr.h"

using namespace nuxo;

namespace {

bool IsDatabaseMethodIndex(int16_t inIndex) { return inIndex >= 1 && inIndex <= 18; }

// Method and comment locks of one method with the list's lock, all at once, or none.
VZqUserLock* AcquireMethodLocks(VZqUserLockManager* inManager, int32_t inMethodID, const char* inListKind,
                                const VCodeDescriptor& inCode) {
    if (inManager == nullptr) return nullptr;
    VString title;
    inCode.GetEditorWindowTitle(title);
    const VString message("LOCKED_CS_Method"), explanation("LOCKED_CS_ExplainRetryLater");
    return inManager->AcquireMultipleObjects(&message, &explanation, &title, kZqLockShowDialog, nullptr,
                                             {{VString(VZqUserLock::kMethod), inMethodID},
                                              {VString(VZqUserLock::kMethodComment), inMethodID},
                                              {VString(inListKind), 0}});
}

}  // namespace

int32_t VZqDatabase_application_impl::CreateDatabaseMethod(int16_t inIndex, VZqTokens* inTokens, VZqUserLock* inLock) {
    if (!IsDatabaseMethodIndex(inIndex) || fRepository == nullptr || fUserLockManager == nullptr) return 0;
    VRefPtr<VZqUserLock> lock = VRefPtr<VZqUserLock>::Adopt(
        fUserLockManager->AcquireDatabaseMethodList(kZqLockShowDialog, nullptr, inLock));
    if (!lock) return 0;
    fRepository->ReloadDatabaseMethodList();
    int32_t number = fRepository->GetDatabaseMethodID(inIndex);
    if (number == 0) {
        VDatabaseMethodDesc* code = nullptr;
        fRepository->CreateDatabaseMethod(inIndex, inTokens, &code);
        if (code != nullptr) {
            number = code->GetMethodID();
            code->Release();
        }
        InvalidateCompiledCode();
    }
    return number;
}

int32_t VZqDatabase_application_impl::DeleteDatabaseMethod(int16_t inIndex, int32_t* outError) {
    if (IsDatabaseMethodIndex(inIndex) && fRepository != nullptr) {
        VRefPtr<VDatabaseMethodDesc> code =
            VRefPtr<VDatabaseMethodDesc>::Adopt(new VDatabaseMethodDesc(this, inIndex));
        VRefPtr<VZqUserLock> locks = VRefPtr<VZqUserLock>::Adopt(
            AcquireMethodLocks(fUserLockManager, code->GetMethodID(), VZqUserLock::kDatabaseMethodList, *code));
        if (locks) {
            fRepository->ReloadDatabaseMethodList();
            if (fRepository->GetDatabaseMethodID(inIndex) == code->GetMethodID() && code->GetMethodID() != 0) {
                fRepository->DeleteMethod(code.Get());
                InvalidateCompiledCode();
            }
        }
    }
    if (outError != nullptr) *outError = 0;
    return 0;
}

bool VZqDatabase_application_impl::RepairDatabaseMethodID(int16_t inIndex, int32_t) {
    if (!IsDatabaseMethodIndex(inIndex)) return false;
    if (fRepository != nullptr) fRepository->ReloadDatabaseMethodList();
    // Only a binary structure's repository keeps numbers to repair; a project's come from its files.
    InvalidateCompiledCode();
    return true;
}

int32_t VZqDatabase_application_impl::CreateTriggerMethod(VDBZqTableProxy* inTable, VZqTokens* inTokens,
                                                          VZqUserLock* inLock) {
    if (inTable == nullptr || inTable->IsSubTableProxy() || fRepository == nullptr || fUserLockManager == nullptr)
        return 0;
    VRefPtr<VZqUserLock> lock =
        VRefPtr<VZqUserLock>::Adopt(fUserLockManager->AcquireDatabaseSettings(kZqLockShowDialog, nullptr, inLock));
    if (!lock) return 0;
    int32_t number = fRepository->GetTriggerMethodID(inTable);
    if (number == 0) {
        VTriggerMethodDesc* code = nullptr;
        fRepository->CreateTriggerMethod(inTable, inTokens, &code);
        if (code != nullptr) {
            number = code->GetMethodID();
            code->Release();
        }
        InvalidateCompiledCode();
    }
    return number;
}

int32_t VZqDatabase_application_impl::DeleteTrigger(VDBZqTableProxy* inTable, int32_t* outError) {
    if (inTable != nullptr && fRepository != nullptr) {
        VRefPtr<VTriggerMethodDesc> code = VRefPtr<VTriggerMethodDesc>::Adopt(new VTriggerMethodDesc(inTable));
        if (code->GetMethodID() != 0) {
            VRefPtr<VZqUserLock> locks = VRefPtr<VZqUserLock>::Adopt(
                AcquireMethodLocks(fUserLockManager, code->GetMethodID(), VZqUserLock::kDatabaseSettings, *code));
            if (locks) {
                fRepository->DeleteMethod(code.Get());
                InvalidateCompiledCode();
            }
        }
    }
    if (outError != nullptr) *outError = 0;
    return 0;
}

bool VZqDatabase_application_impl::RepairTriggerMethodID(VDBZqTableProxy* inTable, int32_t inMethodID) {
    if (inTable == nullptr || fParam == nullptr) return false;
    const int16_t table = inTable->GetTableNo();
    const int32_t entries = (GetHandleSize(fParam) - kZqParamFixedSize) / kZqParamTableEntrySize;
    if (table < 1 || table > entries) return false;
    StParamEdit edit(this, kZqLockShowDialog, nullptr);
    if (!edit.IsLocked()) return false;
    WriteParam32(edit.GetRecord(), ParamTableOffset(table, 16), uint32_t(inMethodID));
    edit.Flush(true);
    return true;
}

bool VZqDatabase_application_impl::IsTriggerDefined(const VDBZqTableProxy* inTable, int32_t inAction) const {
    if (inTable == nullptr) return false;
    bool flag = false;
    switch (inAction) {
        case 1: flag = inTable->HasInsertTrigger(); break;
        case 2: flag = inTable->HasUpdateTrigger(); break;
        case 3: flag = inTable->HasDeleteTrigger(); break;
        case 4: flag = inTable->HasLoadTrigger(); break;
        default: return false;
    }
    return flag && GetTriggerMethodID(inTable) != 0;
}

int16_t VZqDatabase_application_impl::ExecuteTrigger(VDBLanguageContext* inContext, VDBZqTableProxy* inTable,
                                                     int32_t inAction, int32_t inParamCount, champvar** inParams) {
    if (inContext == nullptr) return 0;
    inContext->SetError(0);
    if (!IsTriggerDefined(inTable, inAction)) return 0;
    // A trigger runs inside a record operation: no screen updates while it runs.
    VTaskMgr::SetDirectUpdate(false);
    VRefPtr<VTriggerMethodDesc> code = VRefPtr<VTriggerMethodDesc>::Adopt(new VTriggerMethodDesc(inTable));
    const int16_t result =
        int16_t(inContext->Execute(nullptr, inTable->GetTableNo(), 0, inParamCount, inParams, code.Get()));
    VTaskMgr::SetDirectUpdate(true);
    return result;
}

void VZqDatabase_application_impl::ExecuteComponentsOnHostDatabaseEvent(VDBLanguageContext* inContext,
                                                                        int32_t inEvent) {
    if (!fSettings || !fSettings->GetValue(SettingsGeneral::execute_host_database_event)) return;
    champvar values[2];
    for (champvar& value : values) {
        value.kind = typkind_longint;
        value.flags = 0;
        value.u.longint = 0;
    }
    values[1].u.longint = inEvent;
    champvar* params[2] = {&values[0], &values[1]};
    for (int32_t n = 1; n <= CountComponents(); ++n) {
        VZqDatabase* component = GetNthComponent(n);
        if (component != nullptr) component->ExecuteDatabaseMethod(inContext, 15, -1, 1, params);
    }
}
