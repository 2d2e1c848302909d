// Session services of the application database: flushing, the opening time, the connection a
// client shares between its processes, the user alias, the requests a client sends to its server,
// the busy mark of process one and the register polling period.
#include "DatabaseParameters.h"
#include "VDBBaseContext.h"
#include "VZqCoreApplication.h"
#include "VZqDatabase_application_impl.h"
#include "VZqTask.h"
#include "dbzq/DBZqTypes.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

namespace {

constexpr int32_t kMinimumRegisterPolling = 60;
// The connection-time-out selector and the value that gives the calling process alone a time-out
// of 7200 while the user interacts.
constexpr int32_t kSelectorConnectionTimeOut = 13;
constexpr int32_t kInfiniteForUserInteraction = -7200;

// A client's requests go through the client/server connection, which this program does not have.
VError NoConnection() { return VE_DBZQ_NOT_AVAILABLE; }

}  // namespace

void VZqDatabase_application_impl::FlushData(bool inWait, bool inEmptyCache, int32_t inReason) {
    // A client asks its server (request 72) once the client/server connection exists.
    if (!IsRemote()) VZqDatabase::FlushData(inWait, inEmptyCache, inReason);
}

void VZqDatabase_application_impl::FlushStructure(bool inWait) {
    VRefPtr<CDBZqManager> manager = fManager;
    if (!manager) manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
    if (manager) manager->FlushAll(inWait, false, 206);
}

void VZqDatabase_application_impl::GetOpeningTime(VTime& outTime, VDuration* outSinceThen) const {
    outTime = fOpeningTime;
    if (outSinceThen == nullptr) return;
    if (fOpeningTime.IsNull()) {
        outSinceThen->SetNull(true);
        return;
    }
    VTime now;
    now.FromSystemTime();
    now.Substract(fOpeningTime, *outSinceThen);
}

int32_t VZqDatabase_application_impl::GetServerVersion() const {
    // A client reads "max_client_version" from its server's information.
    return progvers;
}

VZqConnection* VZqDatabase_application_impl::RetainSharedConnection() {
    fSharedConnectionLock.Lock();
    return fSharedConnection;
}

void VZqDatabase_application_impl::ReleaseSharedConnection() { fSharedConnectionLock.Unlock(); }

void VZqDatabase_application_impl::CloseAndDeleteSharedConnection() {
    // No client connection is ever made here: there is nothing to close.
    fSharedConnection = nullptr;
}

void VZqDatabase_application_impl::SetUserAlias(const VString& inAlias) {
    if (fUserAlias.EqualToString(inAlias, true)) return;
    fUserAlias = inAlias;
    VZqTask* process = GetCurrentZqTask();
    auto* context = process != nullptr ? dynamic_cast<VDBBaseContext_dbzq*>(process->GetDatabaseContext()) : nullptr;
    if (context != nullptr)
        VDBBaseContext_dbzq::UpdateDBZqBaseContextExtraData(context->GetDBZqBaseContext(), this, process, false);
    // A client tells its server (request 101) once the connection exists.
}

void VZqDatabase_application_impl::SetInfiniteTimeOutForUserInteraction() {
    if (!IsRemote()) return;
    VZqTask* process = GetCurrentZqTask();
    GetSetDBParam(1, kSelectorConnectionTimeOut, true, kInfiniteForUserInteraction, nullptr, nullptr, this,
                  process != nullptr ? process->GetLanguageContext() : nullptr);
}

VError VZqDatabase_application_impl::SendRestartServerRequest(VValueBag* ioBag, bool inAddLastUser) {
    if (ioBag == nullptr) return MakeVError(kNuxoSignature, 3);
    if (inAddLastUser) ioBag->SetAttribute(StPackedDictionaryKey("last_user_uuid"), fServerUserUUID);
    return NoConnection();
}

VError VZqDatabase_application_impl::SendCancelShutdownServerRequest(bool) { return NoConnection(); }

void VZqDatabase_application_impl::SetProcessOneIsBusy(bool inBusy) { fProcessOneBusy += inBusy ? 1 : -1; }

void VZqDatabase_application_impl::SetRegisterPolling(int32_t inSeconds) {
    fRegisterPolling = inSeconds < kMinimumRegisterPolling ? kMinimumRegisterPolling : inSeconds;
}
