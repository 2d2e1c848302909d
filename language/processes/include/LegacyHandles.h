// Relocatable memory blocks of the older layers (values, tokens, legacy forms), with the legacy
// last error `erreure`. A handle points to a master record whose first field is the data
// pointer, so `*h` is the bytes; the master also keeps the exact size asked for, which is what
// GetHandleSize answers (never the allocator's rounded size).
#pragma once

#include <cstdint>

using Handle = char**;

// The legacy last error of the calling thread: 0, or -108 when memory ran out. Every process runs
// on a thread of its own (fibers are threads handed control), so each process keeps its own.
extern thread_local int16_t erreure;

constexpr int16_t kMemFullErr = -108;

Handle nouvhandle(int32_t size);
Handle nouv2handle(int32_t size);
Handle nouvhandle(int32_t size, uint8_t fill);
// Both give the error code; bytes added by growing are left as they are (or set to fill).
int16_t sethsize(Handle h, int32_t size);
int16_t sethsize(Handle h, int32_t size, uint8_t fill);
void set2hsize(Handle h, int32_t size);
void set2hsize(Handle h, int32_t size, uint8_t fill);
// Frees the block the reference holds and sets the reference to null.
int16_t effhandle(Handle* ref);
int16_t effhandle(Handle h);
int16_t handletohandle(Handle h, Handle* outCopy);
bool handle3handle(Handle h, Handle* outCopy);

// 0 for a null handle.
int32_t GetHandleSize(Handle h);
inline char* HandleData(Handle h) { return h == nullptr ? nullptr : *h; }

// Test hook: the n-th handle allocation or growth from now on, on this thread, fails as if memory
// ran out (0 switches it off).
void SetHandleFailureCountdown(int32_t n);
