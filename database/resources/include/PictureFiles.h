// Pictures between the system and its files, plug-ins and forms: the file dialogs that choose
// picture files, whether a stored picture uses a deprecated format, conversion to a preferred
// format, a copy in a memory handle, and the language's drawing modes against the picture
// framework's mosaic codes.
#pragma once

#include <cstdint>
#include <vector>

#include "LegacyHandles.h"
#include "nuxo/VString.h"

namespace nuxo {
class VFile;
class VFolder;
class VPicture;
class VValueSingle;
}  // namespace nuxo

// The language's picture display formats, 1 to 9.
using PictureDrawingMode_Zq = int32_t;
// The picture framework's mosaic codes, 1 to 8.
using PictureMosaic = int32_t;

// Out of range: mosaic 1, drawing mode 4. Modes 3 and 4 both give mosaic 1, which gives mode 4.
PictureMosaic MakePictureMosaic(PictureDrawingMode_Zq mode);
PictureDrawingMode_Zq MakePictureDrawingModeZq(PictureMosaic mosaic);

// The extension of the picture data's format, recognised from its first bytes (".png", ".jpg",
// ".gif", ".bmp", ".tif", ".pdf", ".svg", ".pic" for the old PICT format), or empty.
nuxo::VString GetPictureDataExtension(const nuxo::VPicture& picture);
// Whether the picture holds old PICT data.
bool IsDeprecatedPicture(const nuxo::VPicture& picture);

// The file chosen in the open-file dialog (retained), or null: cancelled, not a picture, or no
// dialog to show (headless).
nuxo::VFile* GetVPictureFile(const nuxo::VFolder* defaultFolder);
// The file chosen in the save-file dialog (owned by the caller), or null as above.
nuxo::VFile* PutVPictureFile(const nuxo::VFolder* defaultFolder, nuxo::VString* outChosenKind,
                             const nuxo::VPicture* picture);

// Keeps the picture as it is when it holds ".pic" data or data of a preferred extension (the
// first such becomes the selected one), or when the first preferred is ".pic"; otherwise it would
// be encoded into the first preferred extension. Error 3 (invalid parameter) for a value that is
// not a picture or an empty list; a picture with data that must be encoded gives
// VE_UNIMPLEMENTED until the picture framework encodes; an empty picture succeeds as it is.
nuxo::VError ConvertImageToPreferredFormat(nuxo::VValueSingle* value, const std::vector<nuxo::VString>& extensions);

// A new handle holding the picture's stored bytes, or null when memory is short.
Handle SaveVPictureInMacHandle(const nuxo::VPicture& picture);
