// Argument routines that commands read and write their arguments through: readers raise a
// syntax error on the record's block when an argument cannot be read, and leave their empty value.
#pragma once

#include <cstdint>

#include "nuxo/VString.h"
#include "runtimezqLink.h"

// Argument `index` (from 1) as text; false, with syntax error 8 raised and the text untouched,
// when there is no such argument or it cannot be read as text.
bool GetStringParam(runtimezqLink* link, int32_t index, nuxo::VString& outText);

// Sets the OK variable of the block's language context to 1 or 0.
void SetOKVariable(runtimezqLink* link, bool ok);
