// The bounds every parse keeps, whatever the document: the characters its text and attribute
// values may expand to through entities (ten times its bytes and a million more), the depth of its
// elements, and the memory the parser library may hold for it at once. A document beyond them is
// refused with 'xmlc' 3 before it can exhaust memory, time or the stack of a recursive walk.
// The counting callbacks throw XMLBoundExceeded through Xerces-C; the parse's caller catches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "nuxo/VString.h"

namespace nuxo::xml_internal {

// Deeper documents would overflow the walks over elements (the DOM's, the bag writer's).
constexpr int32_t kMaxElementDepth = 1024;

struct XMLBoundExceeded {
    VString fMessage;
};

class XMLBounds {
public:
    explicit XMLBounds(uint64_t inInputBytes) { AddInput(inInputBytes); }

    // Bytes read from the document or from an external entity it pulls in.
    void AddInput(uint64_t inBytes) { fLimit += 10 * inBytes; }

    void Characters(uint64_t inCount) {
        fCharacters += inCount;
        if (fCharacters > fLimit) {
            VString message("the document expands to more than ");
            message.AppendLong8(int64_t(fLimit));
            message.AppendCString(" characters");
            throw XMLBoundExceeded{message};
        }
    }
    void EnterElement() {
        if (++fDepth > kMaxElementDepth) {
            VString message("elements nest deeper than ");
            message.AppendLong(kMaxElementDepth);
            throw XMLBoundExceeded{message};
        }
    }
    void LeaveElement() {
        if (fDepth > 0) --fDepth;
    }

private:
    uint64_t fLimit = 1 << 20;
    uint64_t fCharacters = 0;
    int32_t fDepth = 0;
};

// The parser library's memory for one parse, bounded: an attribute value expanded without end is
// built whole before any callback could count it. Past the bound it throws the library's own
// OutOfMemoryException, and Exceeded() tells the two apart.
class BoundedMemoryManager : public XERCES_CPP_NAMESPACE::MemoryManager {
public:
    explicit BoundedMemoryManager(uint64_t inInputBytes) : fLimit((64u << 20) + 40 * inInputBytes) {}

    XERCES_CPP_NAMESPACE::MemoryManager* getExceptionMemoryManager() override {
        return XERCES_CPP_NAMESPACE::XMLPlatformUtils::fgMemoryManager;
    }
    void* allocate(XMLSize_t inSize) override {
        if (inSize > fLimit - fUsed) {
            fExceeded = true;
            throw XERCES_CPP_NAMESPACE::OutOfMemoryException();
        }
        // The size goes in a header as wide as the strictest alignment.
        void* block = ::operator new(inSize + kHeader, std::nothrow);
        if (block == nullptr) throw XERCES_CPP_NAMESPACE::OutOfMemoryException();
        *static_cast<size_t*>(block) = inSize;
        fUsed += inSize;
        return static_cast<char*>(block) + kHeader;
    }
    void deallocate(void* inBlock) override {
        if (inBlock == nullptr) return;
        void* block = static_cast<char*>(inBlock) - kHeader;
        fUsed -= *static_cast<size_t*>(block);
        ::operator delete(block);
    }
    bool Exceeded() const { return fExceeded; }

private:
    static constexpr size_t kHeader = alignof(std::max_align_t);
    uint64_t fLimit;
    uint64_t fUsed = 0;
    bool fExceeded = false;
};

}  // namespace nuxo::xml_internal
