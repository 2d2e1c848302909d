#include "RequestReplies.h"

#include "SetOperations.h"
#include "VDBBaseContext.h"
#include "VDBLanguageContext.h"
#include "VDBTableContext.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqSet.h"
#include "dbzq/CDBZqTable.h"

using nuxo::VRefPtr;

VRefPtr<CDBZqSet> VReplyReader::ReadSet(VDBLanguageContext* inContext, int16_t inTable) {
    VRefPtr<CDBZqTable> table = VRefPtr<CDBZqTable>::Adopt(RetainProcessDBZqTable(inContext, inTable));
    if (!table || table->GetOwner() == nullptr || fStream.GetLastError() != nuxo::VE_OK) return nullptr;
    nuxo::VError err = nuxo::VE_OK;
    VRefPtr<CDBZqSet> set = VRefPtr<CDBZqSet>::Adopt(
        table->GetOwner()->ReadSetFromStream(fStream, table.Get(), GetProcessDBZqBaseContext(inContext), &err));
    return err == nuxo::VE_OK ? set : nullptr;
}

VRefPtr<CDBZqSelection> VReplyReader::ReadSelection(VDBLanguageContext* inContext, int16_t inTable) {
    VRefPtr<CDBZqTable> table = VRefPtr<CDBZqTable>::Adopt(RetainProcessDBZqTable(inContext, inTable));
    if (!table || table->GetOwner() == nullptr || fStream.GetLastError() != nuxo::VE_OK) return nullptr;
    nuxo::VError err = nuxo::VE_OK;
    VRefPtr<CDBZqSelection> selection = VRefPtr<CDBZqSelection>::Adopt(
        table->GetOwner()->ReadSelectionFromStream(fStream, table.Get(), GetProcessDBZqBaseContext(inContext), &err));
    return err == nuxo::VE_OK ? selection : nullptr;
}

int16_t InstallReplySelection(VDBLanguageContext* inContext, nuxo::VStream& ioReply, bool inGoTo, int16_t* outTable,
                              int32_t* outPosition) {
    VReplyReader reply(ioReply);
    int16_t table = 0;
    int32_t position = -1;
    if (!reply.Read(table) || !reply.Read(position)) return kSetNotInstalled;
    if (outTable != nullptr) *outTable = table;
    if (outPosition != nullptr) *outPosition = position;
    VDBBaseContext* base = inContext != nullptr ? inContext->GetBaseContext() : nullptr;
    VDBTableContext* context = base != nullptr && table > 0 ? base->GetTableContext(table, true) : nullptr;
    if (context == nullptr) return kSetNotInstalled;
    return context->SetDBZqSelectionFromStream(ioReply, inGoTo, position) != 0 ? kSetNotInstalled : 0;
}
