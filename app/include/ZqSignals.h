// The program's signal handlers. A handler only counts the signal in a lock-free word and writes
// to an eventfd made before any handler is installed; the main loop watches the eventfd and turns
// the count into quit requests on the main task.
#pragma once

#include <cstdint>

// SIGPIPE: nothing, so that a write to a closed pipe or socket fails with EPIPE in the writer.
void Signal_BrokenPipe(int inSignal);
// SIGINT and SIGTERM: one more quit request.
void Signal_Interrupt(int inSignal);

// Makes the eventfd (once for the process) and installs the handlers: SIGPIPE, then SIGINT and
// SIGTERM, replacing the base library's. False when the eventfd or a handler could not be had.
bool InstallZqSignalHandlers();
// The eventfd the main loop watches; -1 before InstallZqSignalHandlers.
int GetInterruptEvent();
// The requests counted since the last call, the eventfd drained.
uint32_t TakeInterruptRequests();
