#include "IClassFunctionFactory.h"

#include <atomic>

namespace {
std::atomic<IClassFunctionFactory*> sFactory{nullptr};
}

IClassFunctionFactory* IClassFunctionFactory::Get() { return sFactory.load(std::memory_order_acquire); }

void IClassFunctionFactory::Set(IClassFunctionFactory* inFactory) { sFactory.store(inFactory, std::memory_order_release); }
