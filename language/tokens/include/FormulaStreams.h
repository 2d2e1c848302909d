// The stream form of a tokenised formula, with which formulas travel with queries between client
// and server: a signed 32-bit byte size (0 for no formula), then the formula block, its header
// and tokens in the stream's byte order.
#pragma once

#include "nuxo/Kernel.h"

struct calcrec;
namespace nuxo {
class VStream;
}

nuxo::VError wWriteCalcToStream(nuxo::VStream& ioStream, calcrec** inFormula);
// A new formula the caller disposes, or null (no formula, or an error, which is returned). The
// size is checked against the bytes left before anything is allocated.
nuxo::VError wReadCalcFromStream(nuxo::VStream& ioStream, calcrec*** outFormula);
