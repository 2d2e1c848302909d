// A listener of the process logger that writes one line per log bag to the standard output, in
// the log files' format, flushed at once: what a run without interface shows of its log.
#pragma once

#include <cstdint>
#include <cstdio>

#include "nuxo/VLogger.h"
#include "nuxo/VObject.h"

namespace nuxo {

class VStandardOutputLog : public VObject, public ILogListener {
public:
    // With inFlush, every batch is flushed as it is written.
    explicit VStandardOutputLog(bool inFlush, FILE* inOutput = stdout) : fFlush(inFlush), fOutput(inOutput) {}

    // Bit n lets level n through (DUMP 0 ... FATAL 7).
    void SetLevelMask(uint32_t inMask) { fLevelMask = inMask; }
    uint32_t GetLevelMask() const { return fLevelMask; }

    void Put(std::vector<const VValueBag*>& inBags) override;

private:
    bool fFlush;
    FILE* fOutput;
    uint32_t fLevelMask = VLogger::kDefaultMask;
};

}  // namespace nuxo
