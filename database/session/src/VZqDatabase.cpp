// The database's type, last opening mode and stored properties, and the process contexts it makes
// over the engine. A binary database keeps these facts in its engine base's extra properties, a
// project in its user preferences.
#include "VZqDatabase.h"

#include "dbzq/DBZqBagKeys.h"
#include "dbzq/CDBZqManager.h"
#include "nuxo/VBagKey.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTask.h"

using namespace nuxo;

int32_t VZqDatabase::GetDatabaseTypeFromBag(const VValueBag* inBag, int32_t* outLastOpeningMode) {
    bool source = DBZqBagKeys::source_code_available.Get(inBag);
    uint32_t compiled = DBZqBagKeys::intel64_code_stamp.Get(inBag);
    bool current = compiled != 0 && compiled == DBZqBagKeys::source_code_stamp.Get(inBag);
    int32_t type, mode;
    if (!source) {
        type = kZqDatabaseCompiledOnly;
        mode = kLastOpeningCompiled;
    } else if (current) {
        type = kZqDatabaseBoth;
        mode = DBZqBagKeys::last_opening_mode.Get(inBag);
    } else {
        type = kZqDatabaseInterpretedOnly;
        mode = kLastOpeningInterpreted;
    }
    if (outLastOpeningMode != nullptr) *outLastOpeningMode = mode;
    return type;
}

int32_t VZqDatabase::GetType() const {
    if (fIsProject) return fProjectCompiledMode;
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(RetainExtraProperties());
    return GetDatabaseTypeFromBag(extra.Get(), nullptr);
}

int32_t VZqDatabase::GetLastOpeningMode() const {
    if (fIsProject) return fUserPreferences ? int32_t(fUserPreferences->GetValue(SettingsGeneral::last_opening_mode)) : 0;
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(RetainExtraProperties());
    return DBZqBagKeys::last_opening_mode.Get(extra.Get());
}

void VZqDatabase::SetLastOpeningMode(int32_t inMode) {
    if (fIsProject) {
        if (!fUserPreferences) return;
        fUserPreferences->SetValue(SettingsGeneral::last_opening_mode, ECompilerLastOpeningMode(inMode), false);
        FlushUserPreferences();
        return;
    }
    if (GetLastOpeningMode() == inMode) return;
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(CopyExtraProperties());
    if (!extra) return;
    if (inMode == kLastOpeningInterpreted)
        extra->RemoveAttribute(DBZqBagKeys::last_opening_mode);
    else
        extra->SetAttribute(DBZqBagKeys::last_opening_mode, VLong(&inMode, false));
    SetExtraProperties(extra.Get());
}

bool VZqDatabase::GetRemoteDebuggerAutoAttach() const {
    return fUserPreferences ? fUserPreferences->GetValue(SettingsGeneral::remote_debugger_auto_attach) : false;
}

void VZqDatabase::SetRemoteDebuggerAutoAttach(bool inValue) {
    if (!fUserPreferences) return;  // a project without user preferences cannot remember it
    fUserPreferences->SetValue(SettingsGeneral::remote_debugger_auto_attach, inValue, false);
    FlushUserPreferences();
}

void VZqDatabase::SetTimeAsMillisecondsInJSON(bool inValue) {
    fTimeAsMilliseconds = inValue;
    if (fBase) fBase->SetTimeAsMillisecondsInJSON(inValue);
}

VValueBag* VZqDatabase::RetainExtraProperties() const { return fBase ? fBase->RetainExtraProperties() : nullptr; }

VValueBag* VZqDatabase::CopyExtraProperties() const {
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(RetainExtraProperties());
    return extra ? new VValueBag(*extra) : new VValueBag;
}

void VZqDatabase::SetExtraProperties(const VValueBag* inBag) {
    if (fBase && inBag != nullptr) fBase->SetExtraProperties(inBag);
}

VValueBag* VZqDatabase::RetainDataFileExtraProperties() const {
    return fBase ? fBase->RetainDataFileExtraProperties() : nullptr;
}

VValueBag* VZqDatabase::CopyDataFileExtraProperties() const {
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(RetainDataFileExtraProperties());
    return extra ? new VValueBag(*extra) : new VValueBag;
}

void VZqDatabase::SetDataFileExtraProperties(const VValueBag* inBag) {
    if (fBase && inBag != nullptr) fBase->SetDataFileExtraProperties(inBag);
}

CDBZqBaseContext* VZqDatabase::CreateBaseContext(VRefPtr<CDBZqContext>& ioProcessEngineContext, int32_t inProcessNumber,
                                                 const VString& inProcessName, const VUUID* inContextUUID, bool inFlag) {
    if (!fBase) return nullptr;
    if (!ioProcessEngineContext) {
        VRefPtr<CDBZqManager> manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
        if (!manager) return nullptr;
        CDBZqContext* context = inContextUUID == nullptr
                                    ? manager->NewContext(nullptr, nullptr, !inFlag)
                                    : manager->NewContextWithUUID(*inContextUUID, nullptr, nullptr, !inFlag);
        if (context == nullptr) return nullptr;
        ioProcessEngineContext = VRefPtr<CDBZqContext>::Adopt(context);
    }
    CDBZqBaseContext* baseContext = ioProcessEngineContext->RetainBaseContext(fBase.Get());
    if (baseContext == nullptr) return nullptr;
    // What others see of this process when they meet its locks.
    VValueBag extra;
    extra.SetAttribute(DBZqBagKeys::task_id, VLong(&inProcessNumber, false));
    extra.SetAttribute(DBZqBagKeys::task_name, inProcessName);
    baseContext->SetExtraData(&extra);
    return baseContext;
}

VIntlMgr* VZqDatabase::RetainIntlMgrForLanguageContext() const {
    VIntlMgr* manager = fBase ? fBase->GetIntlMgr() : nullptr;
    if (manager == nullptr && fBase) {
        VRefPtr<CDBZqBase> local = VRefPtr<CDBZqBase>::Adopt(fBase->RetainRelatedBase(VString("_OpenDBZq_locally")));
        if (local) manager = local->GetIntlMgr();
    }
    if (manager == nullptr) manager = VTask::GetCurrentIntlManager();
    if (manager != nullptr) manager->Retain();
    return manager;
}

uint16_t VZqDatabase::GetCompatibilityVersion() const {
    constexpr uint16_t kDefault = 0x1800;
    if (fIsProject) return fProjectCompatibilityVersion;
    if (fHasParameterRecord && fParameterVersion >= 25)
        return fRecordCompatibilityVersion == 0 ? kDefault : fRecordCompatibilityVersion;
    return kDefault;
}
