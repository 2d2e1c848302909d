// A picture held in a JSON object: how a picture travels where objects go (object properties,
// collection elements, JSON conversions of picture values). The object's delegate keeps its own
// copy of the picture; the object has no properties of its own.
#pragma once

#include "nuxo/VJSONObject.h"
#include "nuxo/VObject.h"
#include "nuxo/VPicture.h"

namespace nuxo {

class VJSONPicture : public VObject, public IJSONObject {
public:
    // The binary signature of a picture object's delegate.
    static constexpr OsType kSignature = MakeOsType("pict");

    // A new JSON object (one reference) holding a copy of the picture; null for a null picture.
    static VJSONObject* CreateJSONObject(const VPicture* picture);
    // The picture delegate behind a JSON object, or null when the object is not a picture.
    static VJSONPicture* CastJSONObject(const VJSONObject* object);

    const VPicture& GetPicture() const { return fPicture; }

    OsType IJSON_GetBinarySignature() const override { return kSignature; }
    bool IJSON_IsEmpty(const VJSONObject*) const override { return fPicture.IsEmpty(); }

private:
    explicit VJSONPicture(const VPicture& picture) : fPicture(picture) {}

    VPicture fPicture;
};

}  // namespace nuxo
