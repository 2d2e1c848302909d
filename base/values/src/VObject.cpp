// The root class: its debugging dump and the process memory manager's pointer.
#include "nuxo/VObject.h"

#include "nuxo/VString.h"

namespace nuxo {

VCppMemMgr* VObject::sCppMemMgr = nullptr;

VObject::~VObject() = default;

CharSet VObject::DebugDump(char*, int& ioSize) const {
    ioSize = 0;
    return VTC_UTF_8;
}

void VObject::DebugDump(VString& outText) const {
    constexpr int kBufferBytes = 1024;
    alignas(UniChar) char buffer[kBufferBytes];
    int size = kBufferBytes;
    CharSet charSet = DebugDump(buffer, size);
    if (size < 0) size = 0;
    if (size > kBufferBytes) size = kBufferBytes;
    outText.FromBlock(buffer, VSize(size), charSet);
}

void VObject::DebugGetClassName(VString& outName) const { outName.Clear(); }

}  // namespace nuxo
