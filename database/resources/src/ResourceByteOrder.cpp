// Reading the structure descriptions at start-up.
#include "ResourceByteOrder.h"

#include <new>

#include "SwapDescriptions.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VProcess.h"
#include "nuxo/VRefPtr.h"

namespace {

constexpr int16_t kFileNotFound = -43;
constexpr int16_t kMemoryFull = -108;

}  // namespace

int16_t InitTokens() {
    nuxo::VProcess* process = nuxo::VProcess::Get();
    if (process == nullptr) return kFileNotFound;
    nuxo::VRefPtr<nuxo::VFolder> resources =
        nuxo::VRefPtr<nuxo::VFolder>::Adopt(process->RetainFolder(nuxo::MakeOsType("RSRC")));
    return InitTokens(resources.Get());
}

int16_t InitTokens(const nuxo::VFolder* resources) {
    if (resources == nullptr) return kFileNotFound;
    nuxo::VRefPtr<nuxo::VFile> file =
        nuxo::VRefPtr<nuxo::VFile>::Adopt(new nuxo::VFile(*resources, nuxo::VString("ByteSwap.TXT"), nuxo::FPS_POSIX));
    if (!file->Exists()) return kFileNotFound;
    nuxo::VMemoryBuffer<> content;
    if (file->GetContent(content) != nuxo::VE_OK) return kFileNotFound;
    try {
        return VSwapMgr::Get().Load(static_cast<const char*>(content.GetDataPtr()), content.GetDataSize());
    } catch (const std::bad_alloc&) {
        return kMemoryFull;
    }
}

int32_t MyCoreEndianFlipProcInit() { return 0; }
