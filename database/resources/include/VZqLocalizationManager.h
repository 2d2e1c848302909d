// The program's localization manager: the base library's manager of one dialect, loaded from the
// resources folder (files directly in it, then its localization folders for the dialect), over
// the legacy resource chain in which string lists are also looked for.
#pragma once

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"

namespace nuxo {
class VFolder;
class VLocalizationManager;
}  // namespace nuxo

class VResourceChain;

class VZqLocalizationManager : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // A manager for the dialect (retained by the caller), or null without a resources folder.
    static VZqLocalizationManager* Create(VResourceChain* chain, int32_t dialect, const nuxo::VFolder* folder);
    // The system's user-interface dialect when the folder has localization folders for it, else
    // 1033 (English, United States). False when the folder is missing.
    static bool DetectApplicationLanguage(const nuxo::VFolder* folder, int32_t& outDialect);

    ~VZqLocalizationManager() override;

    int32_t GetDialect() const { return fDialect; }
    // The base library's manager (not retained), or null.
    nuxo::VLocalizationManager* GetBaseLocalizationManager() const { return fBase; }
    VResourceChain* GetResourceChain() const { return fChain; }
    // This manager for its own dialect (retained); another over the same folder and chain when
    // that dialect has localization folders of its own; otherwise null.
    VZqLocalizationManager* RetainLocalizationManagerForDialect(int32_t dialect);

private:
    VZqLocalizationManager(VResourceChain* chain, int32_t dialect, nuxo::VLocalizationManager* base,
                           const nuxo::VFolder* folder);

    int32_t fDialect;
    VResourceChain* fChain;                // retained, may be null
    nuxo::VLocalizationManager* fBase;     // retained
    nuxo::VFolder* fFolder;                // retained
};
