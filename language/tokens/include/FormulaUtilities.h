// Small questions asked of method text without running it.
#pragma once

#include <cstdint>

#include "nuxo/VString.h"

class ILanguageDatabase;

// The type of the one token the text parses to as a method line (no table), 8 when it parses to
// none or to more than one. A bare name gives 9 (a variable) or 11 (a project method).
int32_t GetSingleTokenType(ILanguageDatabase* database, const nuxo::VString& text);
