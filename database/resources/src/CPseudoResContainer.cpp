// The container base: shared state, the default answers, the swap hooks and Clone.
#include "CPseudoResContainer.h"

#include <atomic>

#include "CPseudoResManager.h"
#include "ResourceAlerts.h"
#include "VResourceInfo.h"
#include "nuxo/VFile.h"

using namespace nuxo;

namespace {

std::atomic<ResSwapProc> sSwapProc{nullptr};

}  // namespace

void SetResourceSwapProc(ResSwapProc proc) { sSwapProc.store(proc); }

ResSwapProc GetResourceSwapProc() { return sSwapProc.load(); }

CPseudoResContainer::CPseudoResContainer(VFile* file, bool readOnly, CPseudoResManager* manager)
    : fFile(file), fManager(manager), fReadOnly(readOnly), fSwapProc(sSwapProc.load()) {
    if (fFile != nullptr) fFile->Retain();
    fFileNumber = CPseudoResManager::RegisterResContainer(this);
    if (fManager != nullptr) fManager->ResFileCreated(this);
}

CPseudoResContainer::~CPseudoResContainer() {
    CPseudoResManager::_UnregisterResContainer(this);
    if (fManager != nullptr) fManager->_ResFileDestroyed(this);
    if (fFile != nullptr) fFile->Release();
}

bool CPseudoResContainer::_SwapResource(bool swap, uint32_t type, int32_t size, void* data) {
    if (!swap) return true;
    return fSwapProc != nullptr && fSwapProc(true, type, size, data);
}

bool CPseudoResContainer::_SwapResourceEnvoi(bool swap, uint32_t type, int32_t size, void* data) {
    if (!swap) return true;
    return fSwapProc != nullptr && fSwapProc(false, type, size, data);
}

bool CPseudoResContainer::Clone(CPseudoResContainer* source, IResourceFilter* filter) {
    const int32_t types = source->CompteTypes();
    RemoveAll();
    if (types == 0) return true;
    bool goOn = true;
    bool allAdded = true;
    for (int32_t typeIndex = 1; typeIndex <= types && goOn; ++typeIndex) {
        const uint32_t type = source->GetIndTyp(int16_t(typeIndex));
        const int32_t count = source->CountRes(type);
        for (int32_t index = 1; index <= count && goOn; ++index) {
            Handle original = source->GetIndRes(type, index);
            if (original == nullptr) {
                ShowDamagedResourceAlert(type, index);
                return false;
            }
            int32_t number = 0;
            uint32_t heldType = 0;
            if (!source->GetResInfo(original, &number, &heldType) || heldType != type) return false;
            Handle data = original;
            uint32_t newType = type;
            bool copy = true;
            // Whether the data is enciphered is a property of where it comes from.
            if (filter != nullptr)
                copy = filter->Filter(type, number, source->IsCrypted(original), data, &newType, goOn);
            if (copy && data != nullptr) {
                VTime time;
                source->GetResModificationTime(type, number, time);
                VString name;
                source->GetResName(type, number, name);
                VResourceInfo info(name, time);
                if (AddResData(*data, GetHandleSize(data), newType, number, &info, nullptr, true) == kResOK)
                    source->HPurgeRes(original);
                else
                    allAdded = false;  // the others are still copied
            }
            if (data != original && data != nullptr) DisposeHandle(data);
        }
    }
    return goOn && allAdded;
}

// ---- default answers

int16_t CPseudoResContainer::AddResData(const void*, int32_t, uint32_t, int32_t, const VResourceInfo*, uint32_t*,
                                        bool) {
    return kResOK;
}
int16_t CPseudoResContainer::AddResHandle(Handle, uint32_t, int32_t, const VResourceInfo*, bool) { return kResOK; }
int32_t CPseudoResContainer::GetResID(uint32_t, const VString&) { return 0; }
int16_t CPseudoResContainer::GetResName(uint32_t, int32_t, VString&) { return kResOK; }
int16_t CPseudoResContainer::SetResName(uint32_t, int32_t, const VString&) { return kResOK; }
Handle CPseudoResContainer::GetResNameList(uint32_t) { return nullptr; }
std::vector<int32_t>* CPseudoResContainer::GetResIDList(uint32_t) { return nullptr; }
int16_t CPseudoResContainer::GetResIDList(uint32_t, std::vector<int32_t>&) { return kResFailed; }
int16_t CPseudoResContainer::GetResIDListGreaterStamp(uint32_t, uint32_t, std::vector<int32_t>&) { return kResFailed; }
std::vector<uint32_t>* CPseudoResContainer::GetTypeList() { return nullptr; }
int32_t CPseudoResContainer::GetResSize(uint32_t, int32_t) { return -1; }
uint32_t CPseudoResContainer::GetIndTyp(int16_t) const { return 0; }
Handle CPseudoResContainer::GetRes(uint32_t, int32_t, int16_t*) { return nullptr; }
int16_t CPseudoResContainer::GetResBlob(uint32_t, int32_t, bool, VBlob&, bool*) { return kResFailed; }
Handle CPseudoResContainer::GetIndRes(uint32_t, int32_t) { return nullptr; }
int16_t CPseudoResContainer::ApplyToRes(uint32_t, int32_t, IPseudoResFunctor&) { return kResOK; }
int16_t CPseudoResContainer::RemoveResource(uint32_t, int32_t) { return kResNotFound; }
int16_t CPseudoResContainer::RemoveResources(uint32_t) { return kResFailed; }
bool CPseudoResContainer::WasPurgeable(Handle) { return false; }
int32_t CPseudoResContainer::CompteTypes() const { return 0; }
Handle CPseudoResContainer::GetResConnect(uint32_t, int32_t) { return nullptr; }
bool CPseudoResContainer::GetResInfo(Handle, int32_t*, uint32_t*) { return false; }
bool CPseudoResContainer::ReloadRes(Handle) { return false; }
Handle CPseudoResContainer::GetResList() { return nullptr; }
int16_t CPseudoResContainer::WriteResource(Handle) { return kResFailed; }
int16_t CPseudoResContainer::WriteResourceData(uint32_t, int32_t, const void*, uint32_t, uint32_t*) {
    return kResFailed;
}
bool CPseudoResContainer::FindID(uint32_t, int32_t) const { return false; }
int32_t CPseudoResContainer::LibereRes(int32_t, int32_t) { return 0; }

void CPseudoResContainer::Close(bool) {
    if (fCustFile != nullptr) {
        CPseudoResContainer* custom = fCustFile;
        fCustFile = nullptr;
        custom->Close(true);
    }
    delete this;
}

bool CPseudoResContainer::FindRes(Handle) const { return false; }
bool CPseudoResContainer::IsCrypted(Handle) { return false; }
bool CPseudoResContainer::HLockRes(Handle data) { return ActionRes(data, kResActionLock); }
bool CPseudoResContainer::HUnlockRes(Handle data) { return ActionRes(data, kResActionUnlock); }
bool CPseudoResContainer::HPurgeRes(Handle data) { return ActionRes(data, kResActionPurgeable); }
bool CPseudoResContainer::HUnpurgeRes(Handle data) { return ActionRes(data, kResActionNotPurgeable); }
int16_t CPseudoResContainer::SetPurgeable(uint32_t, int32_t, bool) { return kResFailed; }
bool CPseudoResContainer::DetachRes(Handle data) { return ActionRes(data, kResActionDetach); }
int16_t CPseudoResContainer::GetIndResAttributes(uint32_t, int32_t, int32_t*) { return kResOK; }

int16_t CPseudoResContainer::GetResStamp(uint32_t, int32_t, uint32_t& outStamp) {
    outStamp = 0;
    return kResFailed;
}

bool CPseudoResContainer::GetResModificationTime(uint32_t, int32_t, VTime&) { return false; }
int32_t CPseudoResContainer::CountRes(uint32_t) { return 0; }
int32_t CPseudoResContainer::CountRes() { return 0; }
int32_t CPseudoResContainer::UniqueID(uint32_t, int16_t*) const { return 0; }
int32_t CPseudoResContainer::UniqueID32(uint32_t, int16_t*) const { return 0; }
bool CPseudoResContainer::RemoveAll() { return false; }
uint32_t CPseudoResContainer::GetDatabaseStamp() const { return 0; }
// No store hands this kind to a cache file: each kind of store that keeps a cache names its own.
uint32_t CPseudoResContainer::CacheFileKind() { return MakeOsType("????"); }
bool CPseudoResContainer::ActionRes(Handle, int16_t) { return false; }
