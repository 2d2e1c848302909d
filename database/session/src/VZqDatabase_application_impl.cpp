// The application database object: construction, names and files, and its orderly end.
#include "VZqDatabase_application_impl.h"

#include "CPseudoResDBZq.h"
#include "VDBZqTableProxy.h"
#include "VZqCoreApplication.h"
#include "nuxo/VSplitableLogFile.h"
#include "ZqFileExtensions.h"
#include "dbzq/CDBZqManager.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFolder.h"

using namespace nuxo;

VZqDatabase_application_impl::VZqDatabase_application_impl(VDatabaseStartupParameters* inParameters,
                                                           bool inForceInterpreted, bool inRemote)
    : fParameters(inParameters), fForceInterpreted(inForceInterpreted) {
    SetRemote(inRemote);
    if (fParameters != nullptr) {
        fParameters->Retain();
        fParameters->GetDatabaseName(fDatabaseName);
    }
    fClientUUID.Regenerate();
    // No opening time until the opening succeeds.
    fOpeningTime.SetNull(true);
}

VZqDatabase_application_impl::~VZqDatabase_application_impl() {
    fSettings = nullptr;
    _ForgetConnectionCache();
    _ClearTableProxies();
    // A database without engine base never reached the engine: nothing to take down there,
    // unless a manager was given.
    VRefPtr<CDBZqManager> manager = fManager;
    if (!manager && fBase) manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
    if (fParameters != nullptr) {
        fParameters->Release();
        fParameters = nullptr;
    }
    // The legacy global must not outlive the record it points to.
    if (hparam == fParam) hparam = nullptr;
    // What the engine still holds of this database goes to disk before its base closes; a local
    // structure's resources close before its base.
    if (manager) manager->FlushAll(true, false, 206);
    if (fResContainer != nullptr) {
        fResContainer->Close(true);
        fResContainer = nullptr;
    }
    if (fBase) fBase->Close();
    fBase = nullptr;
    if (manager) {
        manager->SetNetworkManager(nullptr);
        manager->SetRequestLogger(nullptr);
    }
    fManager = nullptr;
}

void VZqDatabase_application_impl::GetStructureFileName(VString& outName) const {
    if (IsRemote())
        outName = fRemoteStructureFileName;
    else
        VZqDatabase::GetStructureFileName(outName);
}

void VZqDatabase_application_impl::GetDataFileName(VString& outName, bool inWithoutExtension) const {
    if (!IsRemote()) {
        VZqDatabase::GetDataFileName(outName, inWithoutExtension);
        return;
    }
    outName = fRemoteDataFileName;
    if (!inWithoutExtension) return;
    VString suffix(".");
    suffix.AppendString(kZqDataFileExtension);
    if (outName.GetLength() >= suffix.GetLength() && outName.EndsWithRawString(suffix))
        outName.Truncate(outName.GetLength() - suffix.GetLength());
}

void VZqDatabase_application_impl::GetName(VString& outName, bool inWithoutExtension) const {
    outName = fDatabaseName;
    if (inWithoutExtension) _RemoveStructureExtension(outName);
}

bool VZqDatabase_application_impl::HasAtLeastOneValidTableWithOneField() const {
    StLocker<VCriticalSection> lock(GetTablesLock());
    for (int16_t n = GetNextTableNo(0); n != 0; n = GetNextTableNo(n)) {
        std::vector<int16_t> fields;
        GetCritHandle(n)->GetValidFields(fields);
        if (!fields.empty()) return true;
    }
    return false;
}

void VZqDatabase_application_impl::_ForgetConnectionCache() {
    if (fParameters == nullptr) return;
    VRefPtr<VFolder> cache = VRefPtr<VFolder>::Adopt(fParameters->RetainClientCacheFolder());
    if (!cache) return;
    StErrorContextInstaller quiet(false, true);
    VFile mark(*cache, VString("inuse.txt"), FPS_POSIX);
    mark.Delete();
}
