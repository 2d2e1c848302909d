// A store of pseudo-resources: bytes kept under a four-character type and a number inside a
// database (its engine base, a project's resources, a server's copy). The kinds of store derive
// from this class; callers see only these operations.
#pragma once

#include <cstdint>

#include "nuxo/VBlob.h"

class CPseudoResContainer {
public:
    virtual ~CPseudoResContainer() = default;

    // Stores the bytes as the resource of that type and number, replacing it. Without resource
    // information the resource gets no name and the current time as modification time; the
    // stored stamp is written to outStamp when asked. 0, or an error code.
    virtual nuxo::VError AddResData(const void* data, nuxo::VSize size, uint32_t type, int32_t number,
                                    const void* resourceInfo, uint32_t* outStamp, bool final) = 0;
    // Reads the resource into the blob; an absent resource leaves the blob empty and is no
    // error. outOtherByteOrder tells, when asked, that the bytes were stored in the other byte
    // order. 0, or an error code.
    virtual nuxo::VError GetResBlob(uint32_t type, int32_t number, bool fromCache, nuxo::VBlobWithPtr& outBlob,
                                    bool* outOtherByteOrder) = 0;
};
