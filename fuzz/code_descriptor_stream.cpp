// Code descriptors from streams (breakpoints and the remote debugger send them): any bytes, in
// either byte order. A descriptor whose kind field names its own kind is written again and reads
// back with the same kind and identifier (the kind is written twice: bytes whose two kinds differ
// make a descriptor that does not); a failed read hands out nothing.
#include <typeinfo>

#include "FuzzSupport.h"
#include "VCodeDescriptor.h"
#include "VCodeDescriptors.h"
#include "nuxo/VPtrStream.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    StErrorContextInstaller errors(false, true);
    fuzz::Input input(inData, inSize);
    const bool swap = (input.Byte() & 1) != 0;
    VConstPtrStream stream(input.Data(), input.Size());
    stream.SetNeedSwap(swap);
    if (stream.OpenReading() != VE_OK) return 0;
    VCodeDescriptor* read = reinterpret_cast<VCodeDescriptor*>(1);
    const VError error = VCodeDescriptor::ReadCodeDescFromStream(stream, 0, &read);
    stream.CloseReading();
    FUZZ_CHECK(error == VE_OK || read == nullptr, "a failed read hands out a descriptor");
    if (read == nullptr) return 0;
    VRefPtr<VCodeDescriptor> held = VRefPtr<VCodeDescriptor>::Adopt(read);
    VString label;
    held->GetLabelString(label, true);
    VRefPtr<VCodeDescriptor> kind = VRefPtr<VCodeDescriptor>::Adopt(VCodeDescriptor::NewCodeDesc(held->GetKind()));
    const VCodeDescriptor* own = kind.Get();
    const VCodeDescriptor* made = held.Get();
    if (own == nullptr || typeid(*own) != typeid(*made)) return 0;
    VPtrStream again;
    again.SetNeedSwap(swap);
    again.OpenWriting();
    FUZZ_CHECK(VCodeDescriptor::WriteCodeDescToStream(again, held.Get()) == VE_OK, "written");
    again.CloseWriting();
    again.OpenReading();
    VCodeDescriptor* second = nullptr;
    FUZZ_CHECK(VCodeDescriptor::ReadCodeDescFromStream(again, 0, &second) == VE_OK, "read again");
    VRefPtr<VCodeDescriptor> secondHeld = VRefPtr<VCodeDescriptor>::Adopt(second);
    again.CloseReading();
    FUZZ_CHECK(second != nullptr, "a descriptor reads back");
    FUZZ_CHECK(second->GetKind() == held->GetKind() && second->GetMethodID() == held->GetMethodID(),
               "kind %d id %d, then kind %d id %d", int(held->GetKind()), int(held->GetMethodID()),
               int(second->GetKind()), int(second->GetMethodID()));
    return 0;
}
