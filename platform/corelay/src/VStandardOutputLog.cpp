// The standard-output log.
#include "corelay/VStandardOutputLog.h"

#include "nuxo/StStringConverter.h"
#include "nuxo/VSplitableLogFile.h"
#include "nuxo/VString.h"

namespace nuxo {

void VStandardOutputLog::Put(std::vector<const VValueBag*>& inBags) {
    bool wrote = false;
    for (const VValueBag* bag : inBags) {
        VString source, message;
        uint32_t level = 0;
        VLog4jMsgFileLogger::GetLogInfosFromBag(bag, source, level, message);
        if (level >= 32 || (fLevelMask & (1u << level)) == 0) continue;
        StStringConverter<char> sourceText(source, VTC_UTF_8), messageText(message, VTC_UTF_8);
        const std::string line =
            VLog4jMsgFileLogger::FormatLogLine(sourceText.GetCPointer() != nullptr ? sourceText.GetCPointer() : "", level,
                                               messageText.GetCPointer() != nullptr ? messageText.GetCPointer() : "");
        std::fwrite(line.data(), 1, line.size(), fOutput);
        wrote = true;
    }
    if (wrote && fFlush) std::fflush(fOutput);
}

}  // namespace nuxo
