// Reference counting. The count changes with sequentially consistent read-modify-writes, so a
// reference may be taken on one thread and dropped on another.
#include "nuxo/IRefCountable.h"

namespace nuxo {

int32_t IRefCountable::Retain(const char*) const { return fRefCount.fetch_add(1) + 1; }

int32_t IRefCountable::Release(const char*) const {
    int32_t count = fRefCount.fetch_sub(1) - 1;
    if (count == 0) const_cast<IRefCountable*>(this)->DoOnRefCountZero();
    return count;
}

bool IRefCountable::TryRetain() const {
    int32_t count = fRefCount.load();
    while (count > 0) {
        if (fRefCount.compare_exchange_weak(count, count + 1)) return true;
    }
    return false;
}

void IRefCountable::DoOnRefCountZero() { delete this; }

}  // namespace nuxo
