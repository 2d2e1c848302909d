// The zip archive component, four-character type 'CZip': the application retains it at start-up
// and the project package opens packed projects through it.
#pragma once

#include "czip/VZipArchive.h"
#include "nuxo/VComponentManager.h"

namespace czip {

constexpr nuxo::OsType kZipComponentType = nuxo::MakeOsType("CZip");

class CZipComponent : public nuxo::CComponent {
public:
    // Registers the component's creator with the component manager (again is no error).
    static void Register();
    // A new component (count 1).
    static CZipComponent* Create();

    void Retain() override;
    void Release() override;
    // No other component is needed.
    void* GetComponentRequirements() const override;
    nuxo::OsType GetComponentType() const override { return kZipComponentType; }
    nuxo::OsType GetComponentGroup() const override { return nuxo::kCOMPONENT_GROUP_ANY; }

    // The archive in the file, retained, or null when it cannot be opened; `password` decrypts
    // encrypted entries when not empty.
    VZipArchive* OpenArchive(const nuxo::VFile& file, const nuxo::VString& password) const;

private:
    CZipComponent() = default;
    ~CZipComponent() override = default;
    std::atomic<int32_t> fCount{1};
};

}  // namespace czip
