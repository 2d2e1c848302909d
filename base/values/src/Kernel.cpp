// Build-time facts about the library.
#include "nuxo/Kernel.h"

namespace nuxo {

const char* GetProductVersion() { return ZQ_VERSION; }

}  // namespace nuxo
