// A captured call stack (return addresses) with its two printed forms: the C library's symbol
// lines for files, and demangled names for log messages. Frames print from the outermost kept
// frame (numbered count - 1) down to 0.
#pragma once

#include <cstdio>

#include "nuxo/Kernel.h"

namespace nuxo {

class VString;

class XMacStackCrawl {
public:
    static constexpr int32_t kMaxFrames = 48;

    XMacStackCrawl() = default;
    virtual ~XMacStackCrawl() = default;

    // Skips the inSkip innermost frames and keeps at most inMax (never more than 48).
    void LoadFrames(uint32_t inSkip, uint32_t inMax);
    int32_t GetCount() const { return fCount; }
    // "  :: frame %u: <symbol line>\n" per frame.
    void Dump(FILE* inFile) const;
    // "   {n} 0x... - <demangled name or <inline>>\n" per frame, appended.
    void Dump(VString& ioText) const;
    // Fewer frames first, then the addresses.
    bool operator<(const XMacStackCrawl& other) const;

private:
    void* fFrames[kMaxFrames] = {};
    int32_t fCount = 0;
};

}  // namespace nuxo
