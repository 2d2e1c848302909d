// What runs once the application database's structure and data are open: the method catalogue, the
// language run time, the lists and menus, the contexts of the process that opened it, the late
// services, and the settings applied once; and the contexts every later process gets.
#include "ACommandEnabler.h"
#include "DatabaseParameters.h"
#include "LegacyHandles.h"
#include "SettingsKeys.h"
#include "VDBBaseContext.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageRoot.h"
#include "VMethodList.h"
#include "VZqCoreApplication.h"
#include "VZqDatabase_application_impl.h"
#include "VZqRepository.h"
#include "VZqScheduler.h"
#include "VZqTask.h"
#include "VZqTaskManager.h"
#include "ZqNeighbourServices.h"
#include "dbzq/CDBZqContext.h"
#include "nuxo/VFolder.h"

#include <algorithm>
#include <mutex>

using namespace nuxo;

namespace {

std::mutex sAllowDenyLock;
std::vector<std::string> sAllowDenyTable;

}  // namespace

bool VZqDatabase_application_impl::_Init_MethodList() {
    if (fRepository == nullptr) return false;
    VMethodList* list = fRepository->CreateProjectMethodList(IsCompiled());
    if (list == nullptr) return false;
    SetProjectMethodList(list);
    return true;
}

bool VZqDatabase_application_impl::_Init_FormLists() {
    // The form catalogue comes with the forms: a database opens without form lists until then.
    return true;
}

bool VZqDatabase_application_impl::_Init_RegisterProjectMethodPatches() {
    // A structure opener's "$GENERATE STRUCTURE FROM DATA" is answered by the structure rebuilding
    // of the maintenance tools, which this program does not have yet: nothing to register.
    return true;
}

bool VZqDatabase_application_impl::_Init_PostDataOpened() {
    erreure = 0;
    int16_t busyInterval = 0, busyWait = 0, idleWait = 0;
    LoadSchedulerValues(this, -1, busyInterval, busyWait, idleWait);
    if (VZqScheduler::sInstance != nullptr) VZqScheduler::sInstance->SetSettings(busyInterval, busyWait, idleWait);
    application = 1;

    const bool compiled = IsCompiled() && !fForceInterpreted &&
                          !(fParameters != nullptr && fParameters->GetOpenPrimaryKeyAssistant());
    if (!_Init_LanguageRuntime(compiled) || !_Init_ClassStore(IsCompiled())) return false;
    _Init_Menus();
    if (!_Init_Lists() || !_Init_LoadPlugins()) return false;
    // Components load from their folders with the component databases; none are loaded yet.
    if (fLanguageRoot == nullptr || !fLanguageRoot->LinkComponents(this)) return false;
    for (int32_t n = 1; n <= CountComponents(); ++n) {
        VDBLanguageRoot* root = GetNthComponent(n)->GetLanguageRoot();
        if (root != nullptr && !root->LinkComponents(GetNthComponent(n))) return false;
    }
    // The process that opens the database gets its contexts now; the program's first process
    // always is one, a caller outside every process has none to make.
    if (VZqTask* current = GetCurrentZqTask()) {
        auto* process = dynamic_cast<VZqTaskConcrete*>(current);
        if (process == nullptr || !DoCreateLanguageContexts(process, process->GetEngineContextID(), false, true))
            return false;
    }
    _Init_Late(fParameters != nullptr && fParameters->GetCreateStructureFile());
    // The backup settings come with the maintenance subsystem; the backup journal's place is kept.
    if (!IsRemote() && GetDataFile() != nullptr) _InitBackupJournal();
    VRefPtr<VPreferences> settings = fSettings;
    _Signaled_SettingsHaveChanged(settings.Get());
    return true;
}

bool VZqDatabase_application_impl::_Init_LoadPlugins() {
    // The plug-in host is not built: the database's list of plug-ins stays empty.
    return true;
}

void VZqDatabase_application_impl::_Init_Late(bool) {
    // The plug-ins hear that the database is open.
    callpacks(-1, 0);
    if (fSettings) {
        ACommandEnabler::UpdateFromSettings(fSettings.Get());
        _SetupServerAllowDenyForSettings(fSettings.Get());
        fAutoRegisterClients = fSettings->GetValue(SettingsServer::auto_register_clients);
        fFieldsEnterableInDialogs = fSettings->GetValue(SettingsInterfaceMisc::fields_enterable_in_dialogs);
        fRadioButtonsByGroup = !fSettings->GetValue(SettingsInterfaceMisc::radio_buttons_grouped_by_name);
    }
    // A binary database (a project's comes after its data, in the post-data step).
    if (!IsProject()) _InitBackupJournal();
}

bool VZqDatabase_application_impl::DoCreateLanguageContexts(VZqTaskConcrete* inProcess, const VUUID& inEngineContextID,
                                                            bool inFirst, bool inSecond) {
    if (inProcess == nullptr) return false;
    if (inProcess->GetDatabaseContext() == nullptr) {
        VRefPtr<CDBZqContext> engine(dynamic_cast<CDBZqContext*>(inProcess->GetEngineContext()));
        const VUUID* uuid = inEngineContextID.IsNull() ? nullptr : &inEngineContextID;
        VRefPtr<VDBBaseContext_dbzq> context = VRefPtr<VDBBaseContext_dbzq>::Adopt(
            CreateBaseContext(engine, inProcess->GetNumber(), inProcess->GetName(), uuid, !inFirst));
        if (context) {
            inProcess->SetDatabaseContext(context.Get());
            inProcess->SetEngineContext(engine.Get());
        }
    }
    auto* base = dynamic_cast<VDBBaseContext*>(inProcess->GetDatabaseContext());
    if (base == nullptr) return false;
    VDBLanguageContext* language = CreateLanguageContext(nullptr);
    if (language == nullptr) return false;
    language->SetBaseContext(base);
    inProcess->SetEngineContextID(inEngineContextID.IsNull() ? VUUID(true) : inEngineContextID);
    inProcess->SetLanguageContext(language);
    const bool made = language->CreateComponentsLanguageContexts();
    if (inSecond) {
        if (auto* engine = dynamic_cast<CDBZqContext*>(inProcess->GetEngineContext())) engine->SetLanguageContext(language);
    }
    language->Release();
    return made;
}

bool VZqDatabase_application_impl::CreateLanguageContextsForCurrentTask(const VUUID& inContextID, bool inFlag) {
    auto* process = dynamic_cast<VZqTaskConcrete*>(GetCurrentZqTask());
    return process != nullptr && DoCreateLanguageContexts(process, inContextID, !inFlag, true);
}

VDBLanguageContext* VZqDatabase_application_impl::GetProcessLanguageContext() const {
    VZqTask* process = GetCurrentZqTask();
    return process != nullptr ? process->GetLanguageContext() : nullptr;
}

VDBLanguageContext* VZqDatabase_application_impl::RetainTaskLanguageContext(int32_t inProcessNumber) const {
    VZqTask* current = GetCurrentZqTask();
    if (current != nullptr && current->GetNumber() == inProcessNumber) return current->RetainLanguageContext();
    VZqTask* process = GetZqTask(inProcessNumber);  // retained
    if (process == nullptr) return nullptr;
    VDBLanguageContext* context = process->RetainFiberLanguageContext();
    process->Release();
    return context;
}

std::vector<std::string> VZqDatabase_application_impl::BuildServerAllowDenyEntries(VPreferences* inSettings) {
    std::vector<std::string> entries;
    if (inSettings == nullptr) return entries;
    // The most specific level that holds the table.
    VRefPtr<VValueBag> table;
    for (VPreferences* level = inSettings; level != nullptr && !table; level = level->GetParent())
        table = VRefPtr<VValueBag>::Adopt(level->RetainBag(VString("com.zq/server/ip_config/allow_deny_table"), false));
    VBagArray* elements = table ? table->GetElements(SettingsServer::IPConfig::allow_deny) : nullptr;
    if (elements == nullptr) return entries;
    for (VIndex i = 1; i <= elements->GetCount(); ++i) {
        VValueBag* element = elements->GetNth(i);
        VString address;
        VBoolean allow;
        if (!element->GetAttribute(SettingsServer::IPConfig::address, address) || address.IsEmpty() ||
            !element->GetAttribute(SettingsServer::IPConfig::allow, allow))
            continue;
        // The network layer's entries hold at most 63 bytes of address.
        char buffer[64] = {};
        const VSize count = address.ToBlock(buffer, sizeof(buffer) - 1, VTC_UTF_8, false, false);
        std::string text = allow.GetBoolean() ? "+" : "-";
        entries.push_back(text + std::string(buffer, std::min<size_t>(count, 63)));
    }
    // Allowing everyone alone is no restriction at all.
    if (elements->GetCount() == 1 && entries.size() == 1 && entries.front() == "+*") entries.clear();
    return entries;
}

void VZqDatabase_application_impl::_SetupServerAllowDenyForSettings(VPreferences* inSettings) {
    std::vector<std::string> entries = BuildServerAllowDenyEntries(inSettings);
    std::lock_guard<std::mutex> lock(sAllowDenyLock);
    sAllowDenyTable = std::move(entries);
}

std::vector<std::string> VZqDatabase_application_impl::GetServerAllowDenyTable() {
    std::lock_guard<std::mutex> lock(sAllowDenyLock);
    return sAllowDenyTable;
}
