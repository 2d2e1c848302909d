// Errors reported on the current task's stack of error contexts.
// Routines push an error and then return false, null or an error code; nothing is thrown.
#pragma once

#include "nuxo/Kernel.h"

namespace nuxo {

class VString;

// Pushes the error with up to three text parameters ("p1" to "p3") for its message.
void _ThrowError(VError code, const VString* p1 = nullptr, const VString* p2 = nullptr,
                 const VString* p3 = nullptr);

}  // namespace nuxo
