// Raw blocks from the process memory manager, each tagged with four characters naming its use.
// A null result is the only sign of exhausted memory: no error is pushed.
#pragma once

#include "nuxo/Kernel.h"
#include "nuxo/VCppMemMgr.h"
#include "nuxo/VObject.h"

namespace nuxo {

constexpr int32_t kMemTagString = int32_t(MakeOsType("str "));
constexpr int32_t kMemTagRetainedString = int32_t(MakeOsType("strX"));
constexpr int32_t kMemTagArray = int32_t(MakeOsType("arr "));
constexpr int32_t kMemTagMemoryBuffer = int32_t(MakeOsType("memb"));
constexpr int32_t kMemTagSort = int32_t(MakeOsType("sort"));
constexpr int32_t kMemTagGrow = int32_t(MakeOsType("grow"));
constexpr int32_t kMemTagValueArray = int32_t(MakeOsType("varr"));

class VMemory {
public:
    static void* NewPtr(size_t size, int32_t tag) { return VObject::sCppMemMgr->Malloc(size, false, tag, -1); }
    static void* NewPtrClear(size_t size, int32_t tag);
    static void DisposePtr(void* block) {
        if (block != nullptr) VObject::sCppMemMgr->Free(block);
    }
    static void* SetPtrSize(void* block, size_t size) { return VObject::sCppMemMgr->Realloc(block, size); }
};

}  // namespace nuxo
