#include "DBZqConversions.h"

#include "nuxo/VProgressIndicator.h"
#include "nuxo/VString.h"

DBZq_Rel_AutoLoadState ConvertAutoLoadState(ELinkAutoLoadState inState) {
    switch (inState) {
        case eLinkAutoLoadAutomatic: return DBZq_Rel_Auto;
        case eLinkAutoLoadManual: return DBZq_Rel_NotAuto;
        default: return DBZq_Rel_AsStructure;
    }
}

ELinkAutoLoadState ConvertAutoLoadState(DBZq_Rel_AutoLoadState inState) {
    switch (inState) {
        case DBZq_Rel_Auto: return eLinkAutoLoadAutomatic;
        case DBZq_Rel_NotAuto: return eLinkAutoLoadManual;
        default: return eLinkAutoLoadAsStructure;
    }
}

nuxo::VProgressIndicator* CreateProgressIndicator(int32_t inAction, bool) {
    auto* indicator = new nuxo::VProgressIndicator;
    // The standard indicators take their titles from the shell's action list; the plain one
    // names the only action these contexts start.
    if (inAction == kProgressActionDeleteRecords) indicator->SetTitle(nuxo::VString("Deleting records"));
    return indicator;
}
