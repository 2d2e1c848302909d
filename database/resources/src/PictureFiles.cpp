// Picture files, deprecated pictures and the mosaic codes. Pictures are kept as their stored bytes
// (no codecs yet), so the format of a picture is the format its bytes begin with.
#include "PictureFiles.h"

#include <cstring>

#include "ResourceHandles.h"
#include "nuxo/VPicture.h"

using nuxo::VString;

namespace {

bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t length, size_t at = 0) {
    return size >= at + length && std::memcmp(data + at, magic, length) == 0;
}

// An old PICT: a 16-bit size, a frame of four 16-bit values, then the version opcode (0x1101
// for version 1, 0x0011 0x02FF for version 2), big-endian; files put 512 bytes of header first.
bool IsPICT(const uint8_t* data, size_t size, size_t at) {
    if (size < at + 12) return false;
    const uint8_t* p = data + at + 10;
    return (p[0] == 0x11 && p[1] == 0x01) || (size >= at + 14 && p[0] == 0x00 && p[1] == 0x11 && p[2] == 0x02 && p[3] == 0xFF);
}

}  // namespace

PictureMosaic MakePictureMosaic(PictureDrawingMode_Zq mode) {
    static const PictureMosaic kMosaics[10] = {1, 2, 5, 1, 1, 7, 8, 3, 4, 6};
    return mode >= 1 && mode <= 9 ? kMosaics[mode] : 1;
}

PictureDrawingMode_Zq MakePictureDrawingModeZq(PictureMosaic mosaic) {
    static const PictureDrawingMode_Zq kModes[9] = {4, 4, 1, 7, 8, 2, 9, 5, 6};
    return mosaic >= 1 && mosaic <= 8 ? kModes[mosaic] : 4;
}

VString GetPictureDataExtension(const nuxo::VPicture& picture) {
    const auto* data = static_cast<const uint8_t*>(picture.GetDataPtr());
    const size_t size = size_t(picture.GetDataSize());
    if (data == nullptr || size == 0) return VString();
    if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) return VString(".png");
    if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return VString(".jpg");
    if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) return VString(".gif");
    if (StartsWith(data, size, "BM", 2)) return VString(".bmp");
    if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4)) return VString(".tif");
    if (StartsWith(data, size, "%PDF", 4)) return VString(".pdf");
    if (StartsWith(data, size, "<svg", 4) || StartsWith(data, size, "<?xml", 5)) return VString(".svg");
    if (IsPICT(data, size, 0) || IsPICT(data, size, 512)) return VString(".pic");
    return VString();
}

bool IsDeprecatedPicture(const nuxo::VPicture& picture) {
    return GetPictureDataExtension(picture).EqualToStringRaw(VString(".pic"));
}

// No dialog can be shown yet (the window framework's file dialogs are not built): none chosen.
nuxo::VFile* GetVPictureFile(const nuxo::VFolder*) { return nullptr; }

nuxo::VFile* PutVPictureFile(const nuxo::VFolder*, VString* outChosenKind, const nuxo::VPicture*) {
    if (outChosenKind != nullptr) outChosenKind->Clear();
    return nullptr;
}

nuxo::VError ConvertImageToPreferredFormat(nuxo::VValueSingle* value, const std::vector<VString>& extensions) {
    auto* picture = dynamic_cast<nuxo::VPicture*>(value);
    if (picture == nullptr || extensions.empty()) return nuxo::VE_INVALID_PARAMETER;
    const VString held = GetPictureDataExtension(*picture);
    if (held.EqualToString(VString(".pic"), false)) return nuxo::VE_OK;
    for (const VString& extension : extensions)
        if (!held.IsEmpty() && held.EqualToString(extension, false)) return nuxo::VE_OK;  // already selected
    if (extensions.front().EqualToString(VString(".pic"), false)) return nuxo::VE_OK;
    return picture->IsEmpty() ? nuxo::VE_OK : nuxo::VE_UNIMPLEMENTED;
}

Handle SaveVPictureInMacHandle(const nuxo::VPicture& picture) {
    const int64_t size = picture.GetDataSize();
    if (size < 0 || size > INT32_MAX) return nullptr;
    Handle handle = NewHandle(int32_t(size));
    if (handle != nullptr && size > 0) std::memcpy(*handle, picture.GetDataPtr(), size_t(size));
    return handle;
}
