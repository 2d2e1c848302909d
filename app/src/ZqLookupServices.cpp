// The application object's lookup services: databases by identifier, class objects, the
// application database's folders for the frameworks that ask for paths, the compiler's bundle and
// its texts, and the task that serves the user interface.
#include "LegacyServices.h"
#include "VZqApplication.h"
#include "VZqDatabase_application.h"
#include "VZqTask.h"
#include "ZqFolders.h"
#include "nuxo/VComponentManager.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFolder.h"
#include "nuxo/VJSONClassStore.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VLibrary.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VTask.h"
#include "VZqLocalizationManager.h"

using nuxo::VRefPtr;
using nuxo::VString;

namespace {

constexpr nuxo::VError kNoFolder = nuxo::MakeNuxoError(650);

nuxo::VError FolderPath(KindZqFolder inKind, VString& outPath) {
    outPath.Clear();
    VZqDatabase_application* database = VZqApplication::GetDatabaseApplication();
    if (database == nullptr) return kNoFolder;
    VRefPtr<nuxo::VFolder> folder = VRefPtr<nuxo::VFolder>::Adopt(RetainZqFolder(inKind, false, database));
    if (folder != nullptr) folder->GetPath().GetPosixPath(outPath);
    return outPath.IsEmpty() ? kNoFolder : 0;
}

}  // namespace

VZqDatabase_application* VZqApplication::GetDatabaseApplication() { return gDatabase_application; }

VZqDatabase* VZqApplication::GetDatabaseFromID(const VString& inID) { return VZqDatabase::GetDatabaseFromID(inID); }

VRefPtr<nuxo::VJSONObject> VZqApplication::GetClassObject(const VString& inStoreName, const VString& inClassName) const {
    VRefPtr<nuxo::VJSONObject> found = VZqCoreApplication::GetClassObject(inStoreName, inClassName);
    if (found != nullptr) return found;
    VZqDatabase* database = const_cast<VZqApplication*>(this)->GetDatabaseFromID(inStoreName);
    nuxo::VJSONClassStore* store = database != nullptr ? database->GetClassStore() : nullptr;
    return store != nullptr ? store->GetClassObject(inClassName, false) : VRefPtr<nuxo::VJSONObject>();
}

nuxo::VError VZqApplication::GetDBResourcePath(VString& outPath) const { return FolderPath(eFolder_DatabaseResources, outPath); }

nuxo::VError VZqApplication::GetDatabasePath(VString& outPath) const { return FolderPath(eFolder_Package, outPath); }

nuxo::VLibrary* VZqApplication::RetainCompilerLibrary() {
    if (fCompilerLibrary == nullptr) {
        VRefPtr<nuxo::VFolder> components = VRefPtr<nuxo::VFolder>::Adopt(RetainNativeComponentsFolder());
        if (components != nullptr && components->Exists()) {
            nuxo::VFolder bundle(*components, VString("Zq Compiler.bundle/"), nuxo::FPS_POSIX);
            if (bundle.Exists()) {
                auto* library = new nuxo::VLibrary(bundle.GetPath());
                // A bundle that does not load is looked for again at the next call.
                nuxo::StErrorContextInstaller quiet(false, true);
                if (library->Load())
                    fCompilerLibrary = library;
                else
                    library->Release();
            }
        }
    }
    if (fCompilerLibrary != nullptr) fCompilerLibrary->Retain();
    return fCompilerLibrary;
}

nuxo::VLocalizationManager* VZqApplication::RetainCompilerLocalizer() {
    if (fCompilerLocalizer == nullptr) {
        VRefPtr<nuxo::VLibrary> library = VRefPtr<nuxo::VLibrary>::Adopt(RetainCompilerLibrary());
        VRefPtr<nuxo::VFolder> resources;
        if (library != nullptr) resources = VRefPtr<nuxo::VFolder>::Adopt(library->RetainFolder(nuxo::kBF_RESOURCES_FOLDER));
        if (resources != nullptr) {
            const int32_t dialect = GetDefaultDialect();
            const nuxo::DialectCode language = nuxo::VComponentManager::GetLocalizationLanguage(
                resources.Get(), false, nuxo::DialectCode(dialect > 0 ? dialect : 1033));
            fCompilerLocalizer = new nuxo::VLocalizationManager(language);
            fCompilerLocalizer->LoadDefaultLocalizationFolders(resources.Get());
        }
    }
    if (fCompilerLocalizer != nullptr) fCompilerLocalizer->Retain();
    return fCompilerLocalizer;
}

nuxo::VTask* VZqApplication::RetainPreferredTaskForUserInterface() {
    VZqTask* first = GetZqTask(1);
    if (first == nullptr) return nullptr;
    nuxo::VTask* task = first->GetBaseTask();
    if (task != nullptr) task->Retain();
    first->Release();
    return task;
}
