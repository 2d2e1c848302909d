// The stack margin of the interpreter: each level of expression nesting and of method call
// checks the free stack of the running task first, so that runaway nesting ends in an error
// instead of a crash.
#pragma once

#include <cstddef>

class calcblock;
class VDBLanguageContext;

// The least free stack an evaluation starts with, and the same while the process runs its
// error-handler method.
constexpr size_t kMinFreeStack = 65536;
constexpr size_t kMinFreeStackInHandler = 40960;

// The free stack of the current task in bytes (a fiber's stack as the tasks map it, a thread's as
// the system reports it).
size_t GetFreeStack();

// Raises the language error -9996 (the stack is nearly exhausted) on the block and lets the
// context turn it into its error code.
void RaiseStackError(calcblock* block, VDBLanguageContext* context);
