// A command of the framework's command system (a menu item, a shortcut): an identifier such as
// "CMD_QUIT", triggered with a command context that may carry one value.
#pragma once

#include <cstdint>
#include <optional>

#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {

class VCommandContext : public VObject {
public:
    VCommandContext() = default;
    explicit VCommandContext(int64_t inValue) : fValue(inValue) {}
    bool HasValue() const { return fValue.has_value(); }
    // The value read as an integer; 0 when the context carries none.
    int64_t GetLong() const { return fValue.value_or(0); }

private:
    std::optional<int64_t> fValue;
};

class VCommand : public VObject {
public:
    explicit VCommand(const VString& inIdentifier) : fIdentifier(inIdentifier) {}
    const VString& GetIdentifier() const { return fIdentifier; }

private:
    VString fIdentifier;
};

}  // namespace nuxo
