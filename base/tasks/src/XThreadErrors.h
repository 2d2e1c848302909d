// Reporting of system failures met by the thread layer: a thread-library error number is pushed
// as an error of signature 'POSX' on the current task's error stack.
#pragma once

#include "nuxo/Kernel.h"

namespace nuxo {

void ThrowPosixError(int inErrorNumber);

}  // namespace nuxo
