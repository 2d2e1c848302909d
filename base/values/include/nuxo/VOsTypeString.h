// A four-character code as a string: four units inline, so an ASCII code needs no allocation.
#pragma once

#include "nuxo/VString.h"

namespace nuxo {

class VOsTypeString : public VStr<4> {
public:
    explicit VOsTypeString(OsType code) { FromOsType(code); }
};

}  // namespace nuxo
