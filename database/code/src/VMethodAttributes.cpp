#include "VMethodAttributes.h"

#include "VDBZqTableProxy.h"
#include "VMethodLookup.h"
#include "VZqDatabase.h"
#include "nuxo/VJSONObject.h"

using namespace nuxo;

const char* const kMethodRESTScopeNone = "none";
const char* const kMethodRESTScopeTable = "table";
const char* const kMethodRESTScopeRecord = "currentRecord";
const char* const kMethodRESTScopeSelection = "currentSelection";

namespace {
const char* const kScopes[] = {kMethodRESTScopeNone, kMethodRESTScopeTable, kMethodRESTScopeRecord,
                               kMethodRESTScopeSelection};
}

bool RESTScopeAttributeToRESTMode(const VString& inScope, EMethodRESTMode& outMode) {
    for (int32_t mode = 0; mode < 4; ++mode) {
        if (inScope.EqualToStringRaw(VString(kScopes[mode]))) {
            outMode = EMethodRESTMode(mode);
            return true;
        }
    }
    return false;
}

bool RESTModeToRESTScopeAttribute(EMethodRESTMode inMode, VString& outScope) {
    if (inMode < 0 || inMode > 3) return false;
    outScope = VString(kScopes[inMode]);
    return true;
}

const VString VMethodInfoKeys::invisible("invisible");
const VString VMethodInfoKeys::publishedWeb("publishedWeb");
const VString VMethodInfoKeys::publishedSoap("publishedSoap");
const VString VMethodInfoKeys::publishedWsdl("publishedWsdl");
const VString VMethodInfoKeys::shared("shared");
const VString VMethodInfoKeys::publishedSql("publishedSql");
const VString VMethodInfoKeys::executedOnServer("executedOnServer");
const VString VMethodInfoKeys::preemptive("preemptive");
const VString VMethodInfoKeys::publishedZqMobile("publishedZqMobile");
const VString VMethodInfoKeys::scope("scope");
const VString VMethodInfoKeys::table("table");
const VString VMethodInfoKeys::access("access");
const VString VMethodInfoKeys::owner("owner");

bool VMethodInfoKeys::GetBool(const VJSONObject* inAttributes, const VString& inKey) {
    if (inAttributes == nullptr) return false;
    const VJSONValue value = inAttributes->GetProperty(inKey);
    return value.GetType() == kJSONTrue;
}

int32_t VMethodInfoKeys::GetThreadSafety(const VJSONObject* inAttributes) {
    if (inAttributes == nullptr) return 0;
    const VJSONValue value = inAttributes->GetProperty(preemptive);
    if (!value.IsString()) return 0;
    VString text;
    value.GetString(text);
    if (text.EqualToStringRaw(VString("capable"))) return 2;
    if (text.EqualToStringRaw(VString("incapable"))) return 1;
    return 0;
}

EMethodRESTMode VMethodInfoKeys::GetRESTMode(const VJSONObject* inAttributes) {
    if (inAttributes == nullptr) return eMethodREST_None;
    const VJSONValue rest = inAttributes->GetProperty(publishedZqMobile);
    if (!rest.IsObject()) return eMethodREST_None;
    const VJSONValue scopeValue = rest.GetObject()->GetProperty(scope);
    if (!scopeValue.IsString()) return eMethodREST_None;
    VString text;
    scopeValue.GetString(text);
    EMethodRESTMode mode = eMethodREST_None;
    return RESTScopeAttributeToRESTMode(text, mode) ? mode : eMethodREST_None;
}

void VMethodInfoKeys::GetRESTTable(const VJSONObject* inAttributes, VString& outTable) {
    outTable.Clear();
    if (inAttributes == nullptr) return;
    const VJSONValue rest = inAttributes->GetProperty(publishedZqMobile);
    if (!rest.IsObject()) return;
    const VJSONValue tableValue = rest.GetObject()->GetProperty(table);
    if (tableValue.IsString()) tableValue.GetString(outTable);
}

VString MethodPropertyFlagToString(int32_t inFlag) {
    switch (inFlag) {
        case eMethodFlag_Invisible: return VMethodInfoKeys::invisible;
        case eMethodFlag_Web: return VMethodInfoKeys::publishedWeb;
        case eMethodFlag_Soap: return VMethodInfoKeys::publishedSoap;
        case eMethodFlag_Wsdl: return VMethodInfoKeys::publishedWsdl;
        case eMethodFlag_Shared: return VMethodInfoKeys::shared;
        case eMethodFlag_Sql: return VMethodInfoKeys::publishedSql;
        case eMethodFlag_Server: return VMethodInfoKeys::executedOnServer;
        default: return VString();
    }
}

namespace {

// The byte takes the key's value when the key holds a JSON boolean.
bool ApplyBool(const VJSONObject* inAttributes, const VString& inKey, uint8_t& ioByte) {
    const VJSONValue value = inAttributes->GetProperty(inKey);
    if (!value.IsBool()) return false;
    ioByte = value.GetBool() ? 1 : 0;
    return true;
}

}  // namespace

int32_t UpdateLegacyInfosWithAttributes(const VJSONObject* inAttributes, const VZqDatabase* inDatabase,
                                        procrec& ioRecord, bool inWithAccess) {
    if (inDatabase == nullptr) return 3;
    if (inAttributes == nullptr) return 0;
    ApplyBool(inAttributes, VMethodInfoKeys::invisible, ioRecord.invisible);
    ApplyBool(inAttributes, VMethodInfoKeys::publishedWeb, ioRecord.web);
    if (ApplyBool(inAttributes, VMethodInfoKeys::publishedSoap, ioRecord.soap) && ioRecord.soap == 0)
        ioRecord.wsdl = 0;
    uint8_t wsdl = 0;
    if (ApplyBool(inAttributes, VMethodInfoKeys::publishedWsdl, wsdl) && (wsdl == 0 || ioRecord.soap != 0))
        ioRecord.wsdl = wsdl;
    ApplyBool(inAttributes, VMethodInfoKeys::shared, ioRecord.shared);
    ApplyBool(inAttributes, VMethodInfoKeys::publishedSql, ioRecord.sql);
    ApplyBool(inAttributes, VMethodInfoKeys::executedOnServer, ioRecord.server);

    const VJSONValue preemptive = inAttributes->GetProperty(VMethodInfoKeys::preemptive);
    if (preemptive.IsString()) {
        VString text;
        preemptive.GetString(text);
        if (text.EqualToString(VString("capable"), false))
            ioRecord.threadSafety = 2;
        else if (text.EqualToString(VString("incapable"), false))
            ioRecord.threadSafety = 1;
        else if (text.EqualToString(VString("indifferent"), false))
            ioRecord.threadSafety = 0;
    }

    const VJSONValue rest = inAttributes->GetProperty(VMethodInfoKeys::publishedZqMobile);
    if (rest.IsObject()) {
        const VJSONObject* publication = rest.GetObject();
        const VJSONValue scopeValue = publication->GetProperty(VMethodInfoKeys::scope);
        EMethodRESTMode newMode = eMethodREST_None;
        bool decided = false;
        if (scopeValue.IsString()) {
            VString scope;
            scopeValue.GetString(scope);
            if (!RESTScopeAttributeToRESTMode(scope, newMode)) {
                decided = true;  // an unknown scope leaves the publication as it was
            } else if (newMode == eMethodREST_None) {
                ioRecord.restMode = 0;
                ioRecord.restTable = 0;
                decided = true;
            }
        } else if (ioRecord.restMode == 0) {
            ioRecord.restTable = 0;
            decided = true;
        } else {
            newMode = EMethodRESTMode(ioRecord.restMode);
        }
        const VJSONValue tableValue = publication->GetProperty(VMethodInfoKeys::table);
        if (!decided && tableValue.IsString()) {
            VString tableName;
            tableValue.GetString(tableName);
            VDBZqTableProxy* table = FindTable(inDatabase->GetHostDatabase(), tableName);
            if (table != nullptr) {
                ioRecord.restMode = uint8_t(newMode);
                ioRecord.restTable = table->GetTableNo();
            }
        }
    }
    // Group names are resolved by the security manager; "with access" waits for it (see the header).
    (void)inWithAccess;
    return 0;
}
