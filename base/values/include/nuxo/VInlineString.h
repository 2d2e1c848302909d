// The plain text record held inside language values: a length, a counted buffer shared with
// VString (null while empty), the capacity the buffer was made for, and a tag naming the instance.
// The buffer's reference counter sits at unit index (capacity + 2) rounded down to even.
#pragma once

#include "nuxo/Kernel.h"

namespace nuxo {

struct VInlineString {
    int32_t fLength = 0;
    UniChar* fBuffer = nullptr;
    int32_t fCapacity = 0;
    uint32_t fTag = 0;
};

}  // namespace nuxo
