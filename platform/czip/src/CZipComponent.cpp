// The 'CZip' component: a creator registered with the component manager, and archive opening.
#include "czip/CZipComponent.h"

#include "nuxo/VFile.h"

using namespace nuxo;

namespace czip {

namespace {
CComponent* CreateZipComponent(OsType, OsType) { return CZipComponent::Create(); }
}  // namespace

void CZipComponent::Register() { VComponentManager::RegisterComponentCreator(kZipComponentType, CreateZipComponent, true); }

CZipComponent* CZipComponent::Create() { return new CZipComponent(); }

void CZipComponent::Retain() { fCount.fetch_add(1); }

void CZipComponent::Release() {
    if (fCount.fetch_sub(1) == 1) delete this;
}

VZipArchive* CZipComponent::OpenArchive(const VFile& file, const VString& password) const {
    if (!file.Exists()) return nullptr;
    return VZipArchive::Open(file, password);
}

}  // namespace czip
