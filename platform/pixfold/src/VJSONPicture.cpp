#include "nuxo/VJSONPicture.h"

namespace nuxo {

VJSONObject* VJSONPicture::CreateJSONObject(const VPicture* picture) {
    if (picture == nullptr) return nullptr;
    auto* delegate = new VJSONPicture(*picture);
    auto* object = new VJSONObject(nullptr, delegate);
    delegate->Release();  // the object holds the only reference
    return object;
}

VJSONPicture* VJSONPicture::CastJSONObject(const VJSONObject* object) {
    if (object == nullptr) return nullptr;
    return dynamic_cast<VJSONPicture*>(object->GetDelegate());
}

}  // namespace nuxo
