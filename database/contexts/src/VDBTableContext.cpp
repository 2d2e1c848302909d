#include "VDBTableContext.h"

#include "SetOperations.h"
#include "VDBZqTableProxy.h"
#include "VNamedSet.h"

VDBTableContext::VDBTableContext(VDBBaseContext* inOwner, VDBZqTableProxy* inTable) : fOwner(inOwner), fTable(inTable) {}

VDBTableContext::~VDBTableContext() = default;

int16_t VDBTableContext::GetTableNo() const { return fTable != nullptr ? fTable->GetTableNo() : 0; }

VUserSet* VDBTableContext::GetUserSet(bool inCreate) {
    if (!fUserSet && inCreate && fTable != nullptr && !fTable->IsSubTableProxy())
        fUserSet = nuxo::VRefPtr<VUserSet>::Adopt(VUserSet::Create(GetTableNo()));
    return fUserSet.Get();
}

void VDBTableContext::PublishLockedSet(VDBLanguageContext* inContext, CDBZqSet* inLocked) {
    static const nuxo::VString kLockedSet("LockedSet");
    ens_createset(inContext, kLockedSet, GetTableNo(), inLocked, -1, -1);
}
