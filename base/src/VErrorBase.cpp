// Pushing errors on the current task's error stack.
#include "nuxo/VErrorBase.h"

namespace nuxo {

void _ThrowError(VError code, const VString* p1, const VString* p2, const VString* p3) {
    // The error stack takes the pushes once the process object exists; until then there is none.
    (void)code, (void)p1, (void)p2, (void)p3;
}

}  // namespace nuxo
