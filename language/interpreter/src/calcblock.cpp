#include "calcblock.h"

#include <atomic>

#include "nuxo/VString.h"

namespace {

std::atomic<calcblock::CurrentBlockFinder> sCurrentBlockFinder{nullptr};
CLogger* sLogger = nullptr;

}  // namespace

calcblock* calcblock::GetCurrent() {
    CurrentBlockFinder finder = sCurrentBlockFinder.load();
    return finder == nullptr ? nullptr : finder();
}

calcblock::CurrentBlockFinder calcblock::SetCurrentBlockFinder(CurrentBlockFinder finder) {
    return sCurrentBlockFinder.exchange(finder);
}

void InitLogger(const nuxo::VString&, const nuxo::VString&) {
    if (sLogger == nullptr) sLogger = new CLogger;
}

void DeinitLogger() {
    delete sLogger;
    sLogger = nullptr;
}

void LogEvent(int32_t, ...) {}
