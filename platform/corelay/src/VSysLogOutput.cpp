// The system-log output.
#include "corelay/VSysLogOutput.h"

#include <syslog.h>

#include "nuxo/StStringConverter.h"
#include "nuxo/VSplitableLogFile.h"

namespace nuxo {

VSysLogOutput::VSysLogOutput(const VString& inIdentifier, Writer inWriter) : fWriter(std::move(inWriter)) {
    StStringConverter<char> identifier(inIdentifier, VTC_UTF_8);
    if (identifier.GetCPointer() != nullptr) fIdentifier = identifier.GetCPointer();
    if (!fWriter) openlog(fIdentifier.c_str(), LOG_PID, LOG_USER);
}

VSysLogOutput::~VSysLogOutput() {
    if (!fWriter) closelog();
}

int VSysLogOutput::PriorityOfLevel(uint32_t inLevel) {
    switch (inLevel) {
        case EML_Information: return LOG_INFO;
        case EML_Warning: return LOG_WARNING;
        case EML_Error: return LOG_ERR;
        case EML_Fatal: return LOG_CRIT;
        case EML_Assert: return LOG_ERR;
        default: return LOG_DEBUG;  // dump, trace, debug
    }
}

void VSysLogOutput::Put(std::vector<const VValueBag*>& inBags) {
    for (const VValueBag* bag : inBags) {
        VString source, message;
        uint32_t level = 0;
        VLog4jMsgFileLogger::GetLogInfosFromBag(bag, source, level, message);
        if (level >= 32 || (fLevelMask & (1u << level)) == 0) continue;
        StStringConverter<char> messageText(message, VTC_UTF_8);
        const std::string text = messageText.GetCPointer() != nullptr ? messageText.GetCPointer() : "";
        if (fWriter)
            fWriter(PriorityOfLevel(level), text);
        else
            syslog(PriorityOfLevel(level), "%s", text.c_str());
    }
}

}  // namespace nuxo
