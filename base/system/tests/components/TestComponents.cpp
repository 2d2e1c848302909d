// A component library for the registry's tests: six types whose requirement records show
// plain components, a met and an unmet requirement, a cycle, and a record that lies about its size.
#include <atomic>
#include <cstring>

#include "nuxo/VComponentManager.h"
#include "nuxo/VMemory.h"

using namespace nuxo;

namespace {

std::atomic<int> sRegisterCalls{0}, sLeaveCalls{0};

struct Spec {
    OsType fType;
    uint32_t fVersion;
    std::vector<VComponentRequirement> fNeeds;
    int32_t fClaimedCount;  // what the record says; more than it holds for the lying one
};

const Spec* Specs() {
    static const Spec specs[] = {
        {MakeOsType("tca1"), 2, {}, 0},
        {MakeOsType("tcb1"), 1, {{MakeOsType("tca1"), 0xFFFFFFFFu}, {MakeOsType("tcb1"), 1}}, 2},
        {MakeOsType("tcc1"), 1, {{MakeOsType("tca1"), 3}}, 1},
        {MakeOsType("tcd1"), 1, {{MakeOsType("tce1"), 0xFFFFFFFFu}}, 1},
        {MakeOsType("tce1"), 1, {{MakeOsType("tcd1"), 0xFFFFFFFFu}}, 1},
        {MakeOsType("tcf1"), 1, {}, 1000},
    };
    return specs;
}
constexpr int kSpecCount = 6;

class TestComponent : public CComponent {
public:
    explicit TestComponent(const Spec& spec) : fSpec(spec) {}
    void Retain() override { ++fCount; }
    void Release() override {
        if (--fCount == 0) {
            VComponentManager::UnRegisterComponentInstance(this);
            delete this;
        }
    }
    void* GetComponentRequirements() const override {
        size_t size = sizeof(VComponentRequirementsHeader) + fSpec.fNeeds.size() * sizeof(VComponentRequirement);
        if (size < 52) size = 52;
        auto* record = static_cast<char*>(VMemory::NewPtr(size, 0));
        memset(record, 0, size);
        VComponentRequirementsHeader header{};
        header.fFormatVersion = 0x10000;
        header.fSize = uint32_t(size);
        header.fComponentVersion = fSpec.fVersion;
        header.fCount = fSpec.fClaimedCount;
        memcpy(record, &header, sizeof(header));
        if (!fSpec.fNeeds.empty())
            memcpy(record + sizeof(header), fSpec.fNeeds.data(), fSpec.fNeeds.size() * sizeof(VComponentRequirement));
        return record;
    }
    OsType GetComponentType() const override { return fSpec.fType; }
    OsType GetComponentGroup() const override { return MakeOsType("test"); }

private:
    const Spec& fSpec;
    std::atomic<int> fCount{1};
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void Main(OsType reason, VLibrary*) {
    if (reason == MakeOsType("regs")) ++sRegisterCalls;
    if (reason == MakeOsType("leav")) ++sLeaveCalls;
}

__attribute__((visibility("default"))) bool GetNthComponentType(int32_t index, OsType& outType) {
    if (index < 1 || index > kSpecCount) return false;
    outType = Specs()[index - 1].fType;
    return true;
}

__attribute__((visibility("default"))) CComponent* CreateComponent(OsType type, OsType) {
    for (int i = 0; i < kSpecCount; ++i)
        if (Specs()[i].fType == type) return new TestComponent(Specs()[i]);
    return nullptr;
}

__attribute__((visibility("default"))) int TestMainCalls(bool leave) { return leave ? sLeaveCalls : sRegisterCalls; }

}
