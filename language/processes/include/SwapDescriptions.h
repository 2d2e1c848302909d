// Swap descriptions of packed records: how a record of a structure kind is turned into the other
// byte order in place. The structure stores register the descriptions of their records; a kind
// without one is left as it is.
#pragma once

#include <cstdint>
#include <vector>

// The record's fields in order: 2, 4 or 8 swaps an integer of that width, a negative -n skips n
// bytes that are never swapped (text, flags). An empty list removes the kind's description.
void RegisterSwapDescription(int16_t kind, std::vector<int16_t> fields);

// Swaps the record of that kind in place; outEnd (when given) receives the address after the
// record's described bytes (the record itself for kind 0 or an unknown kind).
void SwapBytes2(int16_t kind, void* record, int32_t, void** outEnd, int32_t);
