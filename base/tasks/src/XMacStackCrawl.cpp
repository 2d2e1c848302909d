// Stack crawls over the C library's backtrace, backtrace_symbols and dladdr.
#include "nuxo/XMacStackCrawl.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "nuxo/VString.h"
#include "nuxo/VSystem.h"

namespace nuxo {

void XMacStackCrawl::LoadFrames(uint32_t inSkip, uint32_t inMax) {
    void* frames[58];
    int captured = backtrace(frames, 58);
    fCount = 0;
    if (captured > int(inSkip)) {
        int32_t keep = std::min<int64_t>(std::min<int64_t>(inMax, kMaxFrames), captured - int(inSkip));
        std::memcpy(fFrames, frames + inSkip, sizeof(void*) * size_t(keep));
        fCount = keep;
    }
}

void XMacStackCrawl::Dump(FILE* inFile) const {
    if (fCount <= 0 || inFile == nullptr)
        return;
    char** symbols = backtrace_symbols(fFrames, fCount);
    for (int32_t i = 0; i < fCount; ++i)
        std::fprintf(inFile, "  :: frame %u: %s\n", unsigned(fCount - 1 - i), symbols != nullptr ? symbols[i] : "?");
    std::free(symbols);
}

void XMacStackCrawl::Dump(VString& ioText) const {
    for (int32_t i = 0; i < fCount; ++i) {
        VString address;
        address.FromHexLong(reinterpret_cast<uintptr_t>(fFrames[i]), true);
        VString symbol;
        Dl_info info{};
        if (dladdr(fFrames[i], &info) != 0 && info.dli_sname != nullptr)
            VSystem::DemangleSymbol(info.dli_sname, symbol);
        else
            symbol = "<inline>";
        ioText.AppendString("   {").AppendLong(fCount - 1 - i).AppendString("} ").AppendString(address);
        ioText.AppendString(" - ").AppendString(symbol).AppendString("\n");
    }
}

bool XMacStackCrawl::operator<(const XMacStackCrawl& other) const {
    if (fCount != other.fCount)
        return fCount < other.fCount;
    return std::lexicographical_compare(fFrames, fFrames + fCount, other.fFrames, other.fFrames + other.fCount);
}

}  // namespace nuxo
