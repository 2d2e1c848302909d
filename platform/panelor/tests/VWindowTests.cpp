// The headless windows: order by level and recency, focus, hit testing, the iterator's end, and
// the one virtual screen.
#include <gtest/gtest.h>

#include <vector>

#include "panelor/VWindow.h"

using namespace nuxo;

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(VWindowMgr::Init()); }
    void TearDown() override { VWindowMgr::DeInit(); }

    static std::vector<VString> Titles() {
        std::vector<VString> titles;
        VWindowListIterator it;
        for (VWindow w = it.Current(); !w.IsNull(); w = it.Next()) titles.push_back(w.GetTitle());
        return titles;
    }
    static bool Same(const std::vector<VString>& a, const std::vector<const char*>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!a[i].EqualToStringRaw(VString(b[i]))) return false;
        return true;
    }
};

}  // namespace

TEST_F(WindowTest, OrderFocusAndHitTesting) {
    VWindow document = VWindow::Create(VRect(0, 0, 100, 100), 8, 0, VString("document"));
    VWindow palette = VWindow::Create(VRect(50, 50, 100, 100), 4, 2, VString("palette"));
    VWindow second = VWindow::Create(VRect(200, 200, 10, 10), 8, 0, VString("second"));
    EXPECT_TRUE(Same(Titles(), {"palette", "second", "document"}));
    EXPECT_TRUE(VWindowMgr::Get()->GetFrontWindow().IsNull());  // all hidden yet

    document.ShowAndSelect(true);
    EXPECT_TRUE(Same(Titles(), {"palette", "document", "second"}));  // a higher level stays in front
    EXPECT_EQ(VWindowMgr::Get()->GetFocusWindow(), document);
    EXPECT_TRUE(document.IsActive());
    palette.Show();
    EXPECT_EQ(VWindowMgr::Get()->GetFrontWindow(), palette);
    EXPECT_EQ(VWindowMgr::Get()->GetWindowAt(60, 60), palette);
    EXPECT_EQ(VWindowMgr::Get()->GetWindowAt(10, 10), document);
    EXPECT_TRUE(VWindowMgr::Get()->GetWindowAt(205, 205).IsNull());  // hidden

    VWindow copy = document;
    copy.SetTitle(VString("renamed"));
    EXPECT_TRUE(document.GetTitle().EqualToStringRaw(VString("renamed")));
    document.Close();
    EXPECT_TRUE(copy.IsClosed());
    EXPECT_TRUE(VWindowMgr::Get()->GetFocusWindow().IsNull());
    EXPECT_TRUE(Same(Titles(), {"palette", "second"}));
    copy.Show();
    EXPECT_FALSE(copy.IsVisible());  // a closed window stays closed
}

TEST_F(WindowTest, TheIteratorEndsOnANullWindow) {
    VWindowListIterator empty;
    EXPECT_TRUE(empty.Current().IsNull());
    EXPECT_TRUE(empty.Next().IsNull());
    VWindow only = VWindow::Create(VRect(0, 0, 1, 1), 8, 0, VString("only"));
    VWindowListIterator it;
    EXPECT_EQ(it.Current(), only);
    EXPECT_TRUE(it.Next().IsNull());
    EXPECT_TRUE(it.Next().IsNull());
}

TEST(Display, OneVirtualScreen) {
    VRect rect;
    EXPECT_TRUE(VDisplay::GetScreenRect(0, rect));
    EXPECT_EQ(rect, VRect(0, 0, 1920, 1080));
    EXPECT_TRUE(VDisplay::GetScreenRect(-1, rect));
    EXPECT_TRUE(VDisplay::GetWorkingRect(0, rect));
    EXPECT_EQ(rect, VRect(0, 0, 1920, 1080));
    EXPECT_FALSE(VDisplay::GetScreenRect(1, rect));
    EXPECT_FALSE(VDisplay::GetWorkingRect(1, rect));
    EXPECT_EQ(VDisplay::GetCount(), 1);
    EXPECT_EQ(VDisplay::GetBackingScaleFactor(0), 1);
    EXPECT_FALSE(XMacEvent::IsShiftKeyDown() || XMacEvent::IsOptionKeyDown() || XMacEvent::IsControlKeyDown());
    VString path("x");
    EXPECT_FALSE(VGetFileDialog::Choose(VString("Open"), path));
    EXPECT_TRUE(path.IsEmpty());
    // No window manager: no window can be made.
    VWindowMgr::DeInit();
    EXPECT_TRUE(VWindow::Create(VRect(0, 0, 1, 1), 8, 0, VString()).IsNull());
}
