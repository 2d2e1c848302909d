// The system-log output of the process's logger: each bag whose level the mask lets through
// becomes one system-log message under the output's identifier.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nuxo/VLogger.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {

class VSysLogOutput : public VObject, public ILogListener {
public:
    // Receives the system-log priority and the message's text (UTF-8).
    using Writer = std::function<void(int inPriority, const std::string& inText)>;

    // Without a writer, messages go to syslog(3), opened under the identifier.
    explicit VSysLogOutput(const VString& inIdentifier, Writer inWriter = nullptr);
    ~VSysLogOutput() override;

    // Bit n lets level n through (DUMP 0 ... FATAL 7).
    void SetLevelMask(uint32_t inMask) { fLevelMask = inMask; }
    uint32_t GetLevelMask() const { return fLevelMask; }
    const std::string& GetIdentifier() const { return fIdentifier; }

    void Put(std::vector<const VValueBag*>& inBags) override;

    // The system-log priority of a logger level.
    static int PriorityOfLevel(uint32_t inLevel);

private:
    std::string fIdentifier;  // kept: the system log holds on to the text it was opened with
    Writer fWriter;
    uint32_t fLevelMask = VLogger::kDefaultMask;
};

}  // namespace nuxo
