// The opening of the user's database: the fixed order of the steps, what makes each run, and what a
// failure leaves (nothing: the calling process's contexts for the database go, the object with its
// files goes).
#include <cstring>

#include "ACommandEnabler.h"
#include "LanguageErrors.h"
#include "LegacyHandles.h"
#include "ParamRecord.h"
#include "VDBLanguageContext.h"
#include "VErrorZq.h"
#include "VZqApplication.h"
#include "VZqDatabase_application_impl.h"
#include "VZqTask.h"
#include "ZqLaunch.h"
#include "nuxo/VBlob.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VMetricsManager.h"
#include "nuxo/VSplitableLogFile.h"
#include "nuxo/VTask.h"

using namespace nuxo;

namespace {

constexpr int32_t kCurrentStructureVersion = 26;
constexpr int16_t kErreureReported = -128;
constexpr int16_t kErreureNoGenericError = 10;

bool HasPendingErrors() {
    VErrorTaskContext* errors = VTask::GetErrorContext(false);
    VErrorContext* top = errors != nullptr ? errors->GetTop() : nullptr;
    return top != nullptr && !top->IsEmpty();
}

bool IsRestartPending() {
    VZqApplication* application = VZqApplication::Get();
    return application != nullptr && application->GetNextStartupParameters() != nullptr;
}

}  // namespace

VZqDatabase_application_impl* VZqDatabase_application_impl::Open(VDatabaseStartupParameters* inParameters,
                                                                 bool inForceInterpreted, bool inDisplayErrors) {
    VString server;
    if (inParameters != nullptr) inParameters->GetServerName(server);
    auto* database = new VZqDatabase_application_impl(inParameters, inForceInterpreted, !server.IsEmpty());
    database->SetOpenStatus(eZqDatabaseOpening);
    SetApplicationDatabase(database);

    const bool opened = database->_Open();
    if (opened) {
        database->SetOpenStatus(eZqDatabaseOpen);
    } else {
        // Nothing of the opening stays in the calling process.
        if (VZqTask* process = GetCurrentZqTask()) {
            process->SetLanguageContext(nullptr);
            process->SetDatabaseContext(nullptr);
            process->SetEngineContext(nullptr);
        }
        database->CloseAndDeleteSharedConnection();
        SetApplicationDatabase(nullptr);
        database->Release();
        database = nullptr;
    }
    if (inDisplayErrors) {
        VRefPtr<VDBLanguageContext> context;
        if (VZqTask* process = GetCurrentZqTask())
            context = VRefPtr<VDBLanguageContext>::Adopt(process->RetainLanguageContext());
        DisplayErrorDialog(context.Get());
    }
    if (database != nullptr && VZqApplication::IsHeadLess() && database->GetDiagnosticLog() != nullptr)
        database->GetDiagnosticLog()->Start();
    return database;
}

bool VZqDatabase_application_impl::_Open() {
    bool opened = false;
    auto step = [&]() -> bool {
        KillUtilityTask();
        VMetricsManager::sMetricsSingleton.EndSession();
        if (!_Init_Project(fParameters != nullptr ? fParameters->GetStructureFile() : nullptr)) return false;
        // The engine's network manager and request logger come with the client/server layer.

        bool structure = false;
        if (IsRemote())
            structure = false;  // remote structures come with the client/server layer
        else if (IsProject())
            structure = _OpenDBZq_project();
        else
            structure = _OpenDBZq_locally();
        if (!structure) return false;
        _Init_Logger();

        if (!_Init_ResourceChain() || !_Init_UserPrefs() || !_Init_ShouldBeOpenedInCompiledMode() ||
            !_Init_Repository(IsCompiled()))
            return false;

        // The parameter record: a project without one gets a new record of the current version.
        Handle record = nullptr;
        if (CPseudoResContainer* container = GetMainResContainer()) {
            VBlobWithPtr blob;
            if (container->GetResBlob(kZqParamResourceType, 0, false, blob, nullptr) == kResOK && blob.GetSize() > 0) {
                record = nouvhandle(int32_t(blob.GetSize()));
                if (record != nullptr) std::memcpy(*record, blob.GetDataPtr(), blob.GetSize());
            }
        }
        if (record == nullptr && IsProject()) record = NewParamRecord(true);
        SetParam(record);
        if (!_CheckPRZq(fParam)) return false;

        bool conversionAllowed = false;
        if (!_CheckAndConfirmConversion(conversionAllowed)) return false;
        if (!_Init_Settings(conversionAllowed)) return false;
        if (!IsProject() && !_Init_SecurityManager()) return false;

        _Init_Localization_Manager();
        _Init_PictureManager();
        if (!_Init_Constants(false)) return false;

        if (!IsRemote() && GetStructureVersion() != kCurrentStructureVersion) {
            // The conversion of older structures is not built: a structure that would need it
            // cannot open, whether or not it was allowed.
            StParamEdit edit(this, 1, nullptr);
            if (edit.IsLocked() && edit.GetRecord() != nullptr) return false;
        }
        if (!IsProject() && !_Init_Login()) return false;

        if (!_Init_CritHandles() || !_Init_MethodList() || !_Init_FormLists() || !_Init_StyleSheetManager())
            return false;
        _CheckDatabaseName();
        if (!_Init_StartupChecks()) return false;

        bool data = false;
        if (IsRemote()) {
            _Init_UserDataSettings(nullptr);
            data = _Init_FileSystems();
        } else if (fParameters != nullptr && fParameters->GetDataless()) {
            data = _Init_FileSystems();
        } else {
            erreure = _OpenDatafile(fParameters);
            data = erreure == 0 && _Init_FileSystems();
        }
        if (!data) return false;
        if (IsProject() && (!_Init_SecurityManager() || !_Init_Login())) return false;

        if (!_Init_PostDataOpened() || !_Init_RegisterProjectMethodPatches()) return false;
        return true;
    };

    if (step()) {
        fOpeningTime.FromSystemTime();
        opened = application != 0;
        if (opened) {
            std::vector<VString> none;
            if (ACommandEnabler* enabler = ACommandEnabler::GetEnabler()) enabler->SetAllowedMethods(none);
        }
        return opened;
    }
    application = 0;
    if (!HasPendingErrors() && erreure != kErreureReported && erreure != kErreureNoGenericError && !IsRestartPending()) {
        VString name;
        GetName(name, false);
        auto* error = new VErrorZq_generic(-10509, VString(), name);
        error->GetBag()->SetAttribute("database_name", name);
        ThrowErrorAndReleaseNoDisplay(error);
    }
    return false;
}
