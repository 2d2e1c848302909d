// A picture of the graphics framework, as the language's values hold it: the picture's stored
// bytes (kept as they came, whatever their format) and the drawing settings kept beside them.
// Pictures are compared by their bytes; decoding and drawing come with the drawing layer.
#pragma once

#include "nuxo/VPictureBytes.h"

namespace nuxo {

// How a picture is drawn in its frame; kept beside the data, copied with it.
struct VPictureDrawingSettings {
    int32_t fMode = 0;
    int32_t fOriginX = 0;
    int32_t fOriginY = 0;
    bool operator==(const VPictureDrawingSettings&) const = default;
};

class VPicture : public VPictureBytes {
public:
    VPicture() = default;
    VPicture(const VPicture& other) : VPictureBytes(other), fSettings(other.fSettings) {}
    VPicture(const void* data, VSize size) : VPictureBytes(data, size) {}
    explicit VPicture(const VPictureBytes& bytes) : VPictureBytes(bytes) {}

    VValue* Clone() const override { return new VPicture(*this); }

    // Takes the source's content (data and drawing settings); a null source empties the picture.
    // The two flags are the framework's sharing options; the bytes are always taken whole.
    void FromVPicture_Retain(const VPicture* source, bool flag1 = false, bool flag2 = false);
    // Whether both hold the same picture data (byte for byte).
    bool IsSamePictData(const VPicture* other) const;
    // The picture built from raw stored bytes.
    void FromBytes(const void* data, VSize size);
    // A picture that encapsulates a copy of a blob's bytes.
    void EncapsulateBlob(const VBlob& blob);
    // The size of the picture data in bytes (negative when unknown); the argument names a codec
    // and is not used while pictures are kept as bytes.
    int64_t GetDataSize(const void* /*codec*/ = nullptr) const { return int64_t(GetBytes().GetSize()); }
    const void* GetDataPtr() const { return GetBytes().GetDataPtr(); }
    bool IsEmpty() const { return GetBytes().GetSize() == 0; }

    const VPictureDrawingSettings& GetDrawingSettings() const { return fSettings; }
    void SetDrawingSettings(const VPictureDrawingSettings& settings) { fSettings = settings; }
    // Copies only the drawing settings (the data is the same).
    void CopyDrawingSettings(const VPicture& other) { fSettings = other.fSettings; }

private:
    VPictureDrawingSettings fSettings;
};

}  // namespace nuxo
