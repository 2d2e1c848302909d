// The JSON string literal of a text appended to another text: what VString::GetJSONString writes,
// for writers that build one long text piece by piece.
#pragma once

#include <cstdint>

#include "nuxo/VString.h"

namespace nuxo {

// Options as for VString::GetJSONString: 0x01 between double quotes, 0x10 verbatim (nothing
// escaped), 0x400 also escape '&' and '\''. On failure (a text too long) ioJson keeps its text.
VError AppendJSONStringForm(const VString& inText, VString& ioJson, uint32_t inOptions);

}  // namespace nuxo
