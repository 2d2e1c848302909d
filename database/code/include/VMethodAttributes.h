// The attributes of a project method as JSON: the REST scope's texts, which the method catalogues
// read and write at opening.
#pragma once

#include <cstdint>

#include "nuxo/VString.h"

// How a method is exposed over REST.
enum EMethodRESTMode : int32_t {
    eMethodREST_None = 0,
    eMethodREST_Table = 1,
    eMethodREST_CurrentRecord = 2,
    eMethodREST_CurrentSelection = 3,
};

extern const char* const kMethodRESTScopeNone;       // "none"
extern const char* const kMethodRESTScopeTable;      // "table"
extern const char* const kMethodRESTScopeRecord;     // "currentRecord"
extern const char* const kMethodRESTScopeSelection;  // "currentSelection"

// True and the mode for one of the four texts (exact); false, the mode untouched, otherwise.
bool RESTScopeAttributeToRESTMode(const nuxo::VString& inScope, EMethodRESTMode& outMode);
// True and the text for 0 to 3; false, the text untouched, otherwise.
bool RESTModeToRESTScopeAttribute(EMethodRESTMode inMode, nuxo::VString& outScope);
