// The headless windows, their manager and the virtual screen.
#include "panelor/VWindow.h"

#include <algorithm>

#include "nuxo/XMacSystem.h"

namespace nuxo {

VWindowMgr* VWindowMgr::sInstance = nullptr;

bool VWindowMgr::Init() {
    if (sInstance == nullptr) sInstance = new VWindowMgr;
    return true;
}

void VWindowMgr::DeInit() {
    delete sInstance;
    sInstance = nullptr;
}

// ---- windows

VWindow VWindow::Create(const VRect& contentRect, int32_t kind, int32_t level, const VString& title) {
    VWindowMgr* manager = VWindowMgr::Get();
    if (manager == nullptr) return VWindow();
    auto record = std::make_shared<Record>();
    record->fContent = contentRect;
    record->fKind = kind;
    record->fLevel = level;
    record->fTitle = title;
    VWindow window(record);
    manager->_Add(window);
    return window;
}

void VWindow::Show() {
    if (fWindow != nullptr && !fWindow->fClosed) fWindow->fVisible = true;
}

void VWindow::Hide() {
    if (fWindow == nullptr) return;
    fWindow->fVisible = false;
    if (VWindowMgr* manager = VWindowMgr::Get(); manager != nullptr && manager->fFocus == *this)
        manager->fFocus = VWindow();
}

void VWindow::ShowAndSelect(bool makeKey) {
    Show();
    BringToFront();
    if (makeKey) MakeKey();
}

void VWindow::Close() {
    if (fWindow == nullptr || fWindow->fClosed) return;
    Hide();
    fWindow->fClosed = true;
    if (VWindowMgr* manager = VWindowMgr::Get()) manager->_Remove(*this);
}

void VWindow::BringToFront() {
    if (VWindowMgr* manager = VWindowMgr::Get(); manager != nullptr && fWindow != nullptr && !fWindow->fClosed)
        manager->_ToFront(*this);
}

void VWindow::MakeKey() {
    if (VWindowMgr* manager = VWindowMgr::Get(); manager != nullptr && IsVisible()) manager->fFocus = *this;
}

void VWindow::SetContentRect(const VRect& rect) {
    if (fWindow != nullptr) fWindow->fContent = rect;
}

VRect VWindow::GetContentRect() const { return fWindow != nullptr ? fWindow->fContent : VRect(); }

bool VWindow::IsVisible() const { return fWindow != nullptr && fWindow->fVisible; }

bool VWindow::IsActive() const {
    VWindowMgr* manager = VWindowMgr::Get();
    return manager != nullptr && fWindow != nullptr && manager->fFocus == *this;
}

bool VWindow::IsClosed() const { return fWindow == nullptr || fWindow->fClosed; }

void VWindow::SetTitle(const VString& title) {
    if (fWindow != nullptr) fWindow->fTitle = title;
}

VString VWindow::GetTitle() const { return fWindow != nullptr ? fWindow->fTitle : VString(); }

int32_t VWindow::GetKind() const { return fWindow != nullptr ? fWindow->fKind : 0; }

int32_t VWindow::GetLevel() const { return fWindow != nullptr ? fWindow->fLevel : 0; }

// ---- the manager

void VWindowMgr::_Add(const VWindow& window) {
    // A new window goes in front of those of its level and below, behind higher levels.
    auto at = std::find_if(fWindows.begin(), fWindows.end(),
                           [&](const VWindow& other) { return other.GetLevel() <= window.GetLevel(); });
    fWindows.insert(at, window);
}

void VWindowMgr::_Remove(const VWindow& window) {
    fWindows.erase(std::remove(fWindows.begin(), fWindows.end(), window), fWindows.end());
    if (fFocus == window) fFocus = VWindow();
}

void VWindowMgr::_ToFront(const VWindow& window) {
    _Remove(window);
    const VWindow focus = fFocus;
    _Add(window);
    fFocus = focus;
}

VWindow VWindowMgr::GetFrontWindow() const {
    for (const VWindow& window : fWindows)
        if (window.IsVisible()) return window;
    return VWindow();
}

VWindow VWindowMgr::GetMainWindow() const { return GetFrontWindow(); }

VWindow VWindowMgr::GetWindowAt(double x, double y) const {
    for (const VWindow& window : fWindows) {
        const VRect r = window.GetContentRect();
        if (window.IsVisible() && x >= r.GetLeft() && x < r.GetLeft() + r.GetWidth() && y >= r.GetTop() &&
            y < r.GetTop() + r.GetHeight())
            return window;
    }
    return VWindow();
}

VWindowListIterator::VWindowListIterator() {
    if (VWindowMgr* manager = VWindowMgr::Get()) fWindows = manager->fWindows;
}

VWindow VWindowListIterator::Next() {
    if (fIndex < fWindows.size()) ++fIndex;
    return Current();
}

// ---- the screen

bool VDisplay::GetScreenRect(int32_t index, VRect& outRect) {
    if (index != -1 && index != 0) return false;
    outRect = VRect(0, 0, kWidth, kHeight);
    return true;
}

bool VDisplay::GetWorkingRect(int32_t index, VRect& outRect) { return GetScreenRect(index, outRect); }

void VAlert::Alert(const VString& text) { XMacSystem::DisplayNotification(text, VString(), 0, nullptr); }

}  // namespace nuxo
