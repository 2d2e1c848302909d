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
    alignas(UniChar) char buffer[kBufferBytes + 2];
    int size = kBufferBytes;
    CharSet charSet = DebugDump(buffer, size);
    if (size < 0) size = 0;
    if (size > kBufferBytes) size = kBufferBytes;
    if (charSet == VTC_UTF_16) {
        outText.FromUniString(reinterpret_cast<const UniChar*>(buffer), size / 2);
    } else {
        buffer[size] = 0;
        outText = VString(buffer);
    }
}

void VObject::DebugGetClassName(VString& outName) const { outName.Clear(); }

}  // namespace nuxo
