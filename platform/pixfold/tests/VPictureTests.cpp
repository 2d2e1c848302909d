// Pictures kept as bytes: copies, comparison by data, drawing settings and blobs; pictures held
// in JSON objects.
#include <gtest/gtest.h>

#include "nuxo/VBlob.h"
#include "nuxo/VJSONPicture.h"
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

TEST(VJSONPicture, HoldsItsOwnCopyAndIsFoundBehindItsObject) {
    nuxo::VPicture picture("abcd", 4);
    nuxo::VJSONObject* object = nuxo::VJSONPicture::CreateJSONObject(&picture);
    ASSERT_NE(object, nullptr);
    picture.FromBytes("zz", 2);  // the object kept its own copy
    nuxo::VJSONPicture* held = nuxo::VJSONPicture::CastJSONObject(object);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetPicture().GetDataSize(), 4);
    EXPECT_EQ(held->IJSON_GetBinarySignature(), nuxo::MakeOsType("pict"));
    object->Release();

    EXPECT_EQ(nuxo::VJSONPicture::CreateJSONObject(nullptr), nullptr);
    EXPECT_EQ(nuxo::VJSONPicture::CastJSONObject(nullptr), nullptr);
    auto* plain = new nuxo::VJSONObject;
    EXPECT_EQ(nuxo::VJSONPicture::CastJSONObject(plain), nullptr);
    plain->Release();
}
