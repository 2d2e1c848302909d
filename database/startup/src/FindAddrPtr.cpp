// Ownership of resolved server addresses.
#include "FindAddrPtr.h"

int32_t freefindAddrPtr(FindAddrPtr address, bool) {
    delete address;
    return 0;
}

int32_t DuplicateFindAddrPtr(FindAddrPtr* ioAddress) {
    if (ioAddress != nullptr && *ioAddress != nullptr) *ioAddress = new VResolvedServerAddress(**ioAddress);
    return 0;
}
