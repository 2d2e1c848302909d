#include "VMethodAttributes.h"

const char* const kMethodRESTScopeNone = "none";
const char* const kMethodRESTScopeTable = "table";
const char* const kMethodRESTScopeRecord = "currentRecord";
const char* const kMethodRESTScopeSelection = "currentSelection";

namespace {
const char* const kScopes[] = {kMethodRESTScopeNone, kMethodRESTScopeTable, kMethodRESTScopeRecord,
                               kMethodRESTScopeSelection};
}

bool RESTScopeAttributeToRESTMode(const nuxo::VString& inScope, EMethodRESTMode& outMode) {
    for (int32_t mode = 0; mode < 4; ++mode) {
        if (inScope.EqualToStringRaw(nuxo::VString(kScopes[mode]))) {
            outMode = EMethodRESTMode(mode);
            return true;
        }
    }
    return false;
}

bool RESTModeToRESTScopeAttribute(EMethodRESTMode inMode, nuxo::VString& outScope) {
    if (inMode < 0 || inMode > 3) return false;
    outScope = nuxo::VString(kScopes[inMode]);
    return true;
}
