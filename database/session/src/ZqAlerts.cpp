#include "ZqAlerts.h"

#include "LegacyServices.h"
#include "nuxo/XMacSystem.h"

using namespace nuxo;

VString MessageListText(int32_t inList, int32_t inItem) {
    VString text;
    gs(text, inList, inItem);
    if (text.IsEmpty()) {
        text.FromLong(inList);
        text.AppendUniChar(u'/');
        VString item;
        item.FromLong(inItem);
        text.AppendString(item);
    }
    return text;
}

void attention(const VString& inText) {
    int32_t response = eAlertNoAnswer;
    XMacSystem::DisplayNotification(VString(), inText, kAlertCaution, &response);
}

void attention(int32_t inList, int32_t inItem) { attention(MessageListText(inList, inItem)); }

bool daccord(const VString& inText) {
    int32_t response = eAlertNoAnswer;
    XMacSystem::DisplayNotification(VString(), inText, 1 | kAlertAffirmativeFirst, &response);
    return response == eAlertOK;
}

bool daccord(int32_t inList, int32_t inItem) { return daccord(MessageListText(inList, inItem)); }
