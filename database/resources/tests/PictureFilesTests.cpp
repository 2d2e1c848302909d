// Drawing modes and mosaic codes, deprecated pictures, conversion and the copy in a handle.
#include <gtest/gtest.h>

#include <string>

#include "PictureFiles.h"
#include "ProcessTestSupport.h"
#include "ResourceHandles.h"
#include "nuxo/VPicture.h"
#include "nuxo/VScalars.h"

using nuxo::VString;

TEST(PictureFiles, DrawingModesAndMosaicCodes) {
    const int32_t mosaics[] = {1, 2, 5, 1, 1, 7, 8, 3, 4, 6, 1};  // modes 0 to 10
    for (int32_t mode = 0; mode <= 10; ++mode) EXPECT_EQ(MakePictureMosaic(mode), mosaics[mode]) << mode;
    const int32_t modes[] = {4, 4, 1, 7, 8, 2, 9, 5, 6, 4};  // mosaics 0 to 9
    for (int32_t mosaic = 0; mosaic <= 9; ++mosaic) EXPECT_EQ(MakePictureDrawingModeZq(mosaic), modes[mosaic]) << mosaic;
    EXPECT_EQ(MakePictureDrawingModeZq(MakePictureMosaic(3)), 4);
    for (int32_t mode : {1, 2, 5, 6, 7, 8, 9}) EXPECT_EQ(MakePictureDrawingModeZq(MakePictureMosaic(mode)), mode);
}

class PictureFilesTest : public nuxo_test::ProcessTest {};

TEST_F(PictureFilesTest, OldPICTDataIsDeprecatedAndKeptByTheConversion) {
    // A version 2 PICT: size, frame, then 0x0011 0x02FF; a file puts 512 bytes before it.
    std::string pict(10, '\0');
    pict += std::string("\x00\x11\x02\xFF", 4);
    const std::string file = std::string(512, '\0') + pict;
    const std::string png = "\x89PNG\r\n\x1A\n....";
    struct Case {
        std::string bytes;
        const char* extension;
        bool deprecated;
    };
    const Case kCases[] = {{pict, ".pic", true}, {file, ".pic", true}, {png, ".png", false}, {"", "", false},
                           {"plain bytes", "", false}};
    for (const Case& c : kCases) {
        nuxo::VPicture picture(c.bytes.data(), c.bytes.size());
        EXPECT_TRUE(GetPictureDataExtension(picture).EqualToStringRaw(VString(c.extension))) << c.extension;
        EXPECT_EQ(IsDeprecatedPicture(picture), c.deprecated) << c.extension;
    }

    nuxo::VPicture old(pict.data(), pict.size()), modern(png.data(), png.size()), empty;
    const std::vector<VString> pngThenJpg{VString(".png"), VString(".jpg")}, jpgOnly{VString(".jpg")};
    EXPECT_EQ(ConvertImageToPreferredFormat(&old, jpgOnly), nuxo::VE_OK);  // ".pic" data stays
    EXPECT_EQ(ConvertImageToPreferredFormat(&modern, pngThenJpg), nuxo::VE_OK);
    EXPECT_EQ(ConvertImageToPreferredFormat(&modern, jpgOnly), nuxo::VE_UNIMPLEMENTED);  // no encoder yet
    EXPECT_EQ(ConvertImageToPreferredFormat(&empty, jpgOnly), nuxo::VE_OK);
    nuxo::VLong number;
    EXPECT_EQ(ConvertImageToPreferredFormat(&number, jpgOnly), nuxo::VE_INVALID_PARAMETER);
    EXPECT_EQ(ConvertImageToPreferredFormat(&modern, {}), nuxo::VE_INVALID_PARAMETER);

    Handle copy = SaveVPictureInMacHandle(modern);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(*copy, size_t(GetHandleSize(copy))), png);
    DisposeHandle(copy);
    VString kind("stale");
    EXPECT_EQ(PutVPictureFile(nullptr, &kind, &modern), nullptr);  // no dialog without a screen
    EXPECT_TRUE(kind.IsEmpty());
    EXPECT_EQ(GetVPictureFile(nullptr), nullptr);
}
