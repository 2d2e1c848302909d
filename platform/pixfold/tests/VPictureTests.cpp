// Pictures kept as bytes: copies, comparison by data, drawing settings and blobs.
#include <gtest/gtest.h>

#include "nuxo/VBlob.h"
#include "nuxo/VPicture.h"

TEST(VPicture, CopiesCompareAndSettings) {
    nuxo::VPicture a("abcd", 4);
    nuxo::VPictureDrawingSettings settings;
    settings.fMode = 3;
    a.SetDrawingSettings(settings);
    nuxo::VPicture b(a);
    EXPECT_TRUE(b.IsSamePictData(&a));
    EXPECT_EQ(b.GetDrawingSettings().fMode, 3);
    EXPECT_EQ(b.GetDataSize(), 4);

    nuxo::VPicture c;
    EXPECT_FALSE(c.IsSamePictData(&a));
    c.FromVPicture_Retain(&a);
    EXPECT_TRUE(c.IsSamePictData(&a));
    c.FromVPicture_Retain(nullptr);
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_FALSE(c.IsSamePictData(nullptr));

    nuxo::VBlobWithPtr blob("xyz", 3);
    c.EncapsulateBlob(blob);
    EXPECT_EQ(c.GetDataSize(), 3);
    nuxo::VPicture d("xyz", 3);
    EXPECT_TRUE(d.IsSamePictData(&c));
}
