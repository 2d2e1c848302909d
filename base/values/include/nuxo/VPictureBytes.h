// The picture kind (12) until the graphics framework brings its own: a value that keeps a
// picture's bytes without knowing them, so that arrays of pictures can hold, copy and stream
// them. Its stream form is a 64-bit byte count and the bytes; 8 zero bytes are an empty picture.
#pragma once

#include "nuxo/VBlob.h"

namespace nuxo {

constexpr ValueKind VK_IMAGE = 12;

class VPictureBytes : public VValueSingle {
public:
    VPictureBytes() = default;
    VPictureBytes(const void* data, VSize size) : fBytes(data, size) {}
    VPictureBytes(const VPictureBytes& other) : VValueSingle(other), fBytes(other.fBytes) {}

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override { return new VPictureBytes(*this); }
    void Clear() override { fBytes.SetSize(0); }
    bool FromValueSameKind(const VValue* other) override;
    // Pictures are never ordered.
    CompareResult CompareTo(const VValueSingle& other, bool diacritical = false) const override;
    VError ReadFromStream(VStream* stream, int32_t parameter = 0) override;
    VError WriteToStream(VStream* stream, int32_t parameter = 0) const override;

    const VBlobWithPtr& GetBytes() const { return fBytes; }

    static const VValueInfo_default<VPictureBytes, VK_IMAGE> sInfo;

private:
    VBlobWithPtr fBytes;
};

}  // namespace nuxo
