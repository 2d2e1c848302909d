// The platform part of an international manager: the ICU locale of its dialect, made on first use
// and kept until the manager dies, and the dialect-independent case mapping.
// A copy takes only the dialect; its locale is made again on demand.
#pragma once

#include <string>

#include "nuxo/Kernel.h"

namespace nuxo {

class XLinuxIntlMgr {
public:
    explicit XLinuxIntlMgr(DialectCode dialect) : fDialect(dialect) {}
    XLinuxIntlMgr(const XLinuxIntlMgr& other) : fDialect(other.fDialect) {}
    XLinuxIntlMgr& operator=(const XLinuxIntlMgr&) = delete;
    virtual ~XLinuxIntlMgr() = default;

    DialectCode GetDialectCode() const { return fDialect; }

    // The ICU locale identifier ("en_US"). For the system's dialect, the user's own locale when it
    // speaks the same language (so that its region's conventions hold), else the dialect's.
    const std::string& GetLocaleID() const;
    // The locale identifier of a dialect's BCP 47 code; the root locale ("") for an unknown dialect.
    static std::string CreateLocaleID(DialectCode dialect);

    // Maps sourceCount units to upper or lower case by the root locale. ioDestinationSize gives the
    // room in units and receives the result's length. When the room is too small the result is
    // false and ioDestinationSize the room needed.
    static bool ToUpperLowerCase(const UniChar* source, VIndex sourceCount, UniChar* destination,
                                 VIndex& ioDestinationSize, bool toUpperCase);

private:
    DialectCode fDialect;
    mutable std::string fLocaleID;
    mutable bool fLocaleMade = false;
};

using XMacIntlMgr = XLinuxIntlMgr;

}  // namespace nuxo
