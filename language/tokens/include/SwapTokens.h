// Tokenised code in the other byte order: a packed method or one line of tokens is rewritten in
// place, token by token. Line headers are converted by the swap description registered for them
// (kind 31, see SwapDescriptions.h); without one they are left as they are.
#pragma once

#include <cstdint>

// The direction of a walk: the data is in this machine's order and goes to the other (counts are
// read before the swap), or the data arrives in the other order (counts are read after it).
enum : int16_t { kSwapFromNative = 0, kSwapToNative = 1 };

// The swap description of a tokenised line's 16-byte header.
constexpr int16_t kSwapKindLineHeader = 31;

// Whether the last walk of this thread failed (1) or not (0).
extern thread_local int16_t errSwap;

// Walks length bytes of tokens; 0 when every token was converted, 1 when the walk stopped at a
// token it does not know or that runs past the end (errSwap is set then, unless already set).
int16_t SwapLine(int16_t direction, int32_t length, uint8_t* tokens);
// Walks a packed method of size bytes: its header words, then each line's length, header and
// tokens. Reports through errSwap; what was converted before a failure stays converted.
void SwapProcZq(int16_t direction, int64_t size, uint8_t* method);
