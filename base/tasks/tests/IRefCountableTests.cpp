// Reference counting and VRefPtr: the count starts at 1, the last release runs the zero hook,
// and the count is exact under concurrent use.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"

using namespace nuxo;

namespace {

class VCounted : public VObject, public IRefCountable {
public:
    explicit VCounted(int* destroyed) : fDestroyed(destroyed) {}
    ~VCounted() override { ++*fDestroyed; }

private:
    int* fDestroyed;
};

// Stays alive at count 0: its hook does not call the base behaviour.
class VCached : public VObject, public IRefCountable {
public:
    void DoOnRefCountZero() override { ++fZeroCalls; }
    int fZeroCalls = 0;
};

}  // namespace

TEST(IRefCountable, CountsAndDestroysOnTheLastRelease) {
    int destroyed = 0;
    auto* object = new VCounted(&destroyed);
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(object->Retain(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(destroyed, 1);

    VCached cached;
    EXPECT_EQ(cached.Release(), 0);
    EXPECT_EQ(cached.fZeroCalls, 1);
}

TEST(IRefCountable, ConcurrentRetainsAndReleasesBalance) {
    int destroyed = 0;
    auto* object = new VCounted(&destroyed);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([object] {
            for (int i = 0; i < 1000000; ++i) {
                object->Retain();
                object->Release();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(VRefPtr, RetainsAdoptsCopiesAndMoves) {
    int destroyed = 0;
    auto* object = new VCounted(&destroyed);
    {
        VRefPtr<VCounted> adopted = VRefPtr<VCounted>::Adopt(object);  // takes the creator's reference
        EXPECT_EQ(object->GetRefCount(), 1);
        VRefPtr<VCounted> retained(object);
        EXPECT_EQ(object->GetRefCount(), 2);
        VRefPtr<VCounted> copy(retained);
        EXPECT_EQ(object->GetRefCount(), 3);
        VRefPtr<VCounted> moved(std::move(copy));
        EXPECT_EQ(copy.Get(), nullptr);
        EXPECT_EQ(object->GetRefCount(), 3);
        VRefPtr<VCounted>& alias = moved;
        moved = alias;  // storing the same object again is harmless
        moved.Set(object);
        EXPECT_EQ(object->GetRefCount(), 3);
        moved = nullptr;
        EXPECT_EQ(object->GetRefCount(), 2);
        VCounted* forgotten = retained.Forget();
        EXPECT_EQ(forgotten->GetRefCount(), 2);
        forgotten->Release();
    }
    EXPECT_EQ(destroyed, 1);
}
