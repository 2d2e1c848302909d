// The root class of most base-library classes.
// It has no allocation operators: objects live on the ordinary heap; only raw blocks go through
// the memory manager, which sCppMemMgr points to from the start of the process.
#pragma once

#include "nuxo/Kernel.h"

namespace nuxo {

class VString;
class VCppMemMgr;

class VObject {
public:
    VObject() = default;
    VObject(const VObject&) = default;
    VObject& operator=(const VObject&) = default;
    virtual ~VObject();

    // Writes a debugging text of at most ioSize bytes into buffer, sets ioSize to the bytes written
    // and returns their character set. The default writes nothing.
    virtual CharSet DebugDump(char* buffer, int& ioSize) const;

    void DebugDump(VString& outText) const;
    void DebugGetClassName(VString& outName) const;

    static VCppMemMgr* sCppMemMgr;
};

}  // namespace nuxo
