// A server address already looked up, as the network layer hands it out and the start-up record
// keeps it: an IP text and a port. Callers hold it through FindAddrPtr and never look inside;
// whoever holds the pointer frees it.
#pragma once

#include "nuxo/VString.h"

struct VResolvedServerAddress {
    nuxo::VString fIP;
    int32_t fPort = -1;
};

using FindAddrPtr = VResolvedServerAddress*;

// Frees the record (null does nothing); 0. The flag names the old transport, which has no
// records of its own here.
int32_t freefindAddrPtr(FindAddrPtr address, bool legacy);
// Replaces the pointer by an independent copy of its record (null stays null); 0.
int32_t DuplicateFindAddrPtr(FindAddrPtr* ioAddress);
