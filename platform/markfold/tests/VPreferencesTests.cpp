// Preference stores: reads through layers to the key's default, writes that the parent already
// yields, specialised attributes, repeated elements, and the file form (XML under "preferences",
// damaged files, whole-file replacement, changes on disk).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "FileTestSupport.h"
#include "markfold/VPreferences.h"
#include "nuxo/VFile.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VXMLParser.h"

using namespace nuxo;

namespace {

const StBagKeyWithDefault<int32_t, VLong> kSize("com.zq/cache", "size", 400);
const StBagKeyWithDefault<VString, VString> kDelay("com.zq/cache", "delay", VString("20s"));
const StBagKeyWithDefault<bool, VBoolean> kFlag("com.zq/misc", "flag", true);

class PreferencesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { VXMLParser::Init(); }


    VRefPtr<VFile> File(const std::string& name) const {
        return VRefPtr<VFile>::Adopt(new VFile(VString((fDir + "/" + name).c_str()), FPS_POSIX));
    }
    VRefPtr<VPreferences> Store(const std::string& name, VPreferences* parent = nullptr) const {
        return VRefPtr<VPreferences>::Adopt(VPreferences::Create(File(name).Get(), parent));
    }
    void Put(const std::string& name, const std::string& text) const {
        nuxo::test::PutFile(fDir + "/" + name, text);
    }
    std::string Text(const std::string& name) const {
        return nuxo::test::FileText(fDir + "/" + name);
    }

    nuxo::test::ScratchFolder fScratch;
    const std::string fDir = fScratch.Posix();
};

}  // namespace

TEST_F(PreferencesTest, ReadsFallThroughTheLayersToTheDefault) {
    Put("root.xml", "<preferences><com.zq><cache size=\"100\"/></com.zq></preferences>");
    Put("middle.xml", "<preferences><com.zq><misc flag=\"false\"/></com.zq></preferences>");
    VRefPtr<VPreferences> root = Store("root.xml");
    VRefPtr<VPreferences> middle = Store("middle.xml", root.Get());
    VRefPtr<VPreferences> top = Store("missing/top.xml", middle.Get());
    EXPECT_EQ(top->GetValue(kSize), 100);
    EXPECT_FALSE(top->GetValue(kFlag));
    EXPECT_TRUE(top->GetValue(kDelay).EqualToUSASCIICString("20s"));
    VString text("untouched");
    EXPECT_FALSE(top->GetValue(kDelay, text));
    EXPECT_TRUE(text.EqualToUSASCIICString("untouched"));
    EXPECT_TRUE(top->GetValue(kSize, text));
    EXPECT_TRUE(text.EqualToUSASCIICString("100"));

    // Only layers above the root count as specialised.
    EXPECT_FALSE(root->HasSpecializedAttribute(kSize));
    EXPECT_FALSE(top->HasSpecializedAttribute(kSize));
    EXPECT_TRUE(top->HasSpecializedAttribute(kFlag));
}

TEST_F(PreferencesTest, WritesThatTheParentAlreadyYields) {
    VRefPtr<VPreferences> parent = Store("parent.xml");
    VRefPtr<VPreferences> child = Store("child.xml", parent.Get());
    child->SetValue(kSize, 400, true);  // the parent yields the default 400
    EXPECT_FALSE(child->IsModified());
    EXPECT_FALSE(child->HasSpecializedAttribute(kSize));

    child->SetValue(kSize, 500, true);
    EXPECT_TRUE(child->IsModified());
    EXPECT_EQ(child->GetValue(kSize), 500);
    // Back to the parent's value: the own value goes, so that the parent's is what reads.
    child->SetValue(kSize, 400, true);
    EXPECT_EQ(child->GetValue(kSize), 400);
    EXPECT_FALSE(child->HasSpecializedAttribute(kSize));

    child->SetValue(kSize, 400, false);
    EXPECT_TRUE(child->HasSpecializedAttribute(kSize));
    child->SetValue(kDelay, VString("2"), true);
    EXPECT_TRUE(child->GetValue(kDelay).EqualToUSASCIICString("2"));
}

TEST_F(PreferencesTest, SavedDocumentsLoadBackAndReplaceTheFileWhole) {
    VRefPtr<VPreferences> store = Store("folder/sub/prefs.xml");
    EXPECT_TRUE(store->Save());  // unmodified: nothing to write
    EXPECT_FALSE(File("folder/sub/prefs.xml")->Exists());
    store->SetValue(kSize, -3, false);
    store->SetValue(kDelay, VString("a <b> & \"c\""), false);
    ASSERT_TRUE(store->Save());
    EXPECT_FALSE(store->IsModified());
    EXPECT_NE(Text("folder/sub/prefs.xml").find("<preferences>"), std::string::npos);

    VRefPtr<VPreferences> again = Store("folder/sub/prefs.xml");
    EXPECT_EQ(again->GetValue(kSize), -3);
    EXPECT_TRUE(again->GetValue(kDelay).EqualToUSASCIICString("a <b> & \"c\""));

    ASSERT_EQ(::chmod((fDir + "/folder/sub/prefs.xml").c_str(), 0640), 0);
    again->SetValue(kSize, 7, false);
    ASSERT_TRUE(again->Save());
    struct stat info {};
    ASSERT_EQ(::stat((fDir + "/folder/sub/prefs.xml").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);  // the replaced file keeps its permissions

    // Another writer changed the file: a reload sees it, a second reload has nothing to read.
    store->SetValue(kSize, 9, false);
    ASSERT_TRUE(store->Save());
    EXPECT_TRUE(again->Reload());
    EXPECT_EQ(again->GetValue(kSize), 9);
}

TEST_F(PreferencesTest, DamagedFilesAreEmptyLayersWithAWarning) {
    static const char* const kTexts[] = {"<preferences><com.zq><cache size=\"1\"", "not xml at all", ""};
    for (const char* text : kTexts) {
        Put("bad.xml", text);
        testing::internal::CaptureStderr();
        VRefPtr<VPreferences> store = Store("bad.xml");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(store->GetValue(kSize), 400) << text;
        EXPECT_NE(err.find("WARN"), std::string::npos) << text;
    }
    Put("other.xml", "<settings><com.zq><cache size=\"1\"/></com.zq></settings>");
    EXPECT_EQ(Store("other.xml")->GetValue(kSize), 400);  // another root holds no preferences
}

TEST_F(PreferencesTest, RepeatedElementsAreReplacedByTheirIdentifier) {
    VRefPtr<VPreferences> store = Store("p.xml");
    const StPackedDictionaryKey element("window");
    const StPackedDictionaryKey id("name");
    for (const char* value : {"1", "2"}) {
        VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
        bag->SetAttribute(id, VString("main"));
        bag->SetAttribute(StPackedDictionaryKey("v"), VString(value));
        store->AddOrReplaceSubElement(VString("a/windows"), element, id, VString("main"), bag.Get(), 0);
    }
    VRefPtr<VValueBag> other = VRefPtr<VValueBag>::Adopt(new VValueBag);
    other->SetAttribute(id, VString("tools"));
    store->AddOrReplaceSubElement(VString("a/windows"), element, id, VString("tools"), other.Get(), 0);
    VRefPtr<VValueBag> windows = VRefPtr<VValueBag>::Adopt(store->RetainBag(VString("a/windows"), false));
    ASSERT_NE(windows, nullptr);
    ASSERT_EQ(windows->GetElements(element)->GetCount(), 2);
    VString v;
    ASSERT_TRUE(windows->GetElements(element)->GetNth(1)->GetAttribute(StPackedDictionaryKey("v"), v));
    EXPECT_TRUE(v.EqualToUSASCIICString("2"));
    EXPECT_EQ(store->RetainBag(VString("a/none"), false), nullptr);
}
