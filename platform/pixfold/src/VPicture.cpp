// Pictures kept as bytes; see the header.
#include "nuxo/VPicture.h"

#include <cstring>

namespace nuxo {

void VPicture::FromVPicture_Retain(const VPicture* source, bool, bool) {
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        fSettings = VPictureDrawingSettings();
        return;
    }
    FromValueSameKind(source);
    fSettings = source->fSettings;
}

bool VPicture::IsSamePictData(const VPicture* other) const {
    if (other == nullptr) return false;
    if (other == this) return true;
    const VBlobWithPtr& a = GetBytes();
    const VBlobWithPtr& b = other->GetBytes();
    if (a.GetSize() != b.GetSize()) return false;
    return a.GetSize() == 0 || std::memcmp(a.GetDataPtr(), b.GetDataPtr(), size_t(a.GetSize())) == 0;
}

void VPicture::FromBytes(const void* data, VSize size) {
    VPictureBytes bytes(data, size);
    FromValueSameKind(&bytes);
}

void VPicture::EncapsulateBlob(const VBlob& blob) {
    VBlobWithPtr copy(blob);
    FromBytes(copy.GetDataPtr(), copy.GetSize());
}

}  // namespace nuxo
