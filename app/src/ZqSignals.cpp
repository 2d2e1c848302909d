// The program's signal handlers: only async-signal-safe work in the handlers.
#include "ZqSignals.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// Made once and never closed: a handler running late never writes into a reused descriptor.
std::atomic<int> sInterruptEvent{-1};
std::atomic<uint32_t> sInterruptRequests{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");

bool Install(int inSignal, void (*inHandler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = inHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(inSignal, &action, nullptr) == 0;
}

}  // namespace

void Signal_BrokenPipe(int) {}

void Signal_Interrupt(int) {
    const int saved = errno;
    sInterruptRequests.fetch_add(1);
    const int event = sInterruptEvent.load();
    if (event >= 0) {
        uint64_t one = 1;
        ssize_t written = write(event, &one, sizeof(one));
        (void)written;  // a full counter wakes the loop all the same
    }
    errno = saved;
}

bool InstallZqSignalHandlers() {
    if (sInterruptEvent.load() < 0) {
        int made = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        int expected = -1;
        if (made >= 0 && !sInterruptEvent.compare_exchange_strong(expected, made)) close(made);
    }
    if (sInterruptEvent.load() < 0) return false;
    const bool pipe = Install(SIGPIPE, &Signal_BrokenPipe);
    const bool interrupt = Install(SIGINT, &Signal_Interrupt);
    const bool terminate = Install(SIGTERM, &Signal_Interrupt);
    return pipe && interrupt && terminate;
}

int GetInterruptEvent() { return sInterruptEvent.load(); }

uint32_t TakeInterruptRequests() {
    const int event = sInterruptEvent.load();
    if (event >= 0) {
        uint64_t count;
        ssize_t drained = read(event, &count, sizeof(count));
        (void)drained;  // nothing to read is no request
    }
    return sInterruptRequests.exchange(0);
}
