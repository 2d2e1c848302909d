// The 'CZip' component: a creator registered with the component manager, and archive opening.
#include "czip/CZipComponent.h"

#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VMemory.h"

using namespace nuxo;

namespace czip {

namespace {
CComponent* CreateZipComponent(OsType, OsType) { return CZipComponent::Create(); }
}  // namespace

void CZipComponent::Register() { VComponentManager::RegisterComponentCreator(kZipComponentType, CreateZipComponent, true); }

CZipComponent* CZipComponent::Create() { return new CZipComponent(); }

void CZipComponent::Retain() { fCount.fetch_add(1); }

void CZipComponent::Release() {
    if (fCount.fetch_sub(1) != 1) return;
    // The manager remembers the components it made without a reference: this one leaves it first.
    if (VComponentManager::IsInitialized()) {
        StErrorContextInstaller quiet(false, true);
        VComponentManager::UnRegisterComponentInstance(this);
    }
    delete this;
}

void* CZipComponent::GetComponentRequirements() const {
    auto* header = static_cast<VComponentRequirementsHeader*>(VMemory::NewPtrClear(52, 0));
    if (header == nullptr) return nullptr;
    header->fFormatVersion = 0x10000;
    header->fSize = 52;
    header->fComponentVersion = 1;
    header->fCount = 0;
    return header;
}

VZipArchive* CZipComponent::OpenArchive(const VFile& file, const VString& password) const {
    if (!file.Exists()) return nullptr;
    return VZipArchive::Open(file, password);
}

}  // namespace czip
