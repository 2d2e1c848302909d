// Pushes thread-library failures on the current task's error stack.
#include "XThreadErrors.h"

#include "nuxo/VErrorBase.h"

namespace nuxo {

void ThrowPosixError(int inErrorNumber) { _ThrowError(MakeVError(kPosixErrorSignature, inErrorNumber)); }

}  // namespace nuxo
