// Reference counting: the interface base that carries a thread-safe count.
// A new object holds one reference (its creator's); the release that brings the count to 0 calls
// DoOnRefCountZero, which deletes the object unless a class overrides it.
#pragma once

#include <atomic>

#include "nuxo/Kernel.h"

namespace nuxo {

class IRefCountable {
public:
    IRefCountable() : fRefCount(1) {}
    // A copy is a new object with a single reference of its own.
    IRefCountable(const IRefCountable&) : fRefCount(1) {}
    IRefCountable& operator=(const IRefCountable&) { return *this; }
    virtual ~IRefCountable() = default;

    // The label is for debugging only and never read. Both return the count after the change.
    virtual int32_t Retain(const char* label = nullptr) const;
    virtual int32_t Release(const char* label = nullptr) const;
    // Takes a reference unless the count is already 0, that is unless the object is being
    // destroyed: what a register that holds no references of its own may hand out.
    bool TryRetain() const;

    // Lets an owner break reference cycles: an override releases what the object holds on others.
    virtual void ReleaseDependencies() {}
    // Called by the release that ends the last reference; the default deletes the object.
    virtual void DoOnRefCountZero();

    int32_t GetRefCount() const { return fRefCount.load(); }

private:
    mutable std::atomic<int32_t> fRefCount;
};

}  // namespace nuxo
