// The legacy memory manager's handle calls over the language's relocatable blocks: a resource's
// data travels as such a handle. Locking a handle moves nothing here (blocks never move while
// their handle lives), so HLock and HUnlock only keep the calls where callers expect them.
#pragma once

#include <cstdint>

#include "LegacyHandles.h"

// 0, or -108 when the last call on this thread ran out of memory.
inline int16_t MemError() { return erreure; }
inline Handle NewHandle(int32_t size) { return nouvhandle(size); }
inline Handle NewHandleClear(int32_t size) { return nouvhandle(size, 0); }
// Bytes added by growing are left as they are.
inline void SetHandleSize(Handle h, int32_t size) { sethsize(h, size); }
inline void HLock(Handle) {}
inline void HUnlock(Handle) {}
inline void DisposeHandle(Handle h) { effhandle(h); }
