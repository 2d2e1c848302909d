// The headless windowing backend: windows are off-screen records (geometry, level, kind, title,
// visibility) on one virtual screen of 1920 × 1080 at scale 1. Nothing is drawn; the window
// manager keeps their order from front to back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "nuxo/VString.h"
#include "pixfold/VRect.h"

namespace nuxo {

class VWindowMgr;

// A copyable handle that may be null; two handles of one window compare equal.
class VWindow {
public:
    VWindow() = default;
    // A new hidden window of that kind and level, registered with the window manager (which
    // must exist; otherwise the handle stays null).
    static VWindow Create(const VRect& contentRect, int32_t kind, int32_t level, const VString& title);

    bool IsNull() const { return fWindow == nullptr; }
    bool operator==(const VWindow& other) const { return fWindow == other.fWindow; }
    bool operator!=(const VWindow& other) const { return fWindow != other.fWindow; }

    void Show();
    void Hide();
    // Shown and brought to the front; key focus only when asked.
    void ShowAndSelect(bool makeKey);
    // Removed from the manager; the handle stays valid and reads as closed.
    void Close();
    void BringToFront();
    void MakeKey();
    void SetContentRect(const VRect& rect);
    VRect GetContentRect() const;
    // Headless windows have no frame: the frame is the content.
    VRect GetFrameRect() const { return GetContentRect(); }
    bool IsVisible() const;
    bool IsActive() const;
    bool IsClosed() const;
    void SetTitle(const VString& title);
    VString GetTitle() const;
    int32_t GetKind() const;
    int32_t GetLevel() const;

private:
    friend class VWindowMgr;
    struct Record {
        VRect fContent;
        int32_t fKind = 0;
        int32_t fLevel = 0;
        VString fTitle;
        bool fVisible = false;
        bool fClosed = false;
    };
    explicit VWindow(std::shared_ptr<Record> record) : fWindow(std::move(record)) {}
    std::shared_ptr<Record> fWindow;
};

// The windows of the program, front to back; null until created. Used from the main task only.
class VWindowMgr {
public:
    static VWindowMgr* Get() { return sInstance; }
    static bool Init();
    static void DeInit();

    // The frontmost visible window of any kind, null when none.
    VWindow GetFrontWindow() const;
    // The frontmost visible window, of the highest level first.
    VWindow GetMainWindow() const;
    VWindow GetFocusWindow() const { return fFocus; }
    // The frontmost visible window whose content holds the global point.
    VWindow GetWindowAt(double x, double y) const;
    size_t GetCount() const { return fWindows.size(); }

private:
    friend class VWindow;
    friend class VWindowListIterator;
    void _Add(const VWindow& window);
    void _Remove(const VWindow& window);
    void _ToFront(const VWindow& window);

    static VWindowMgr* sInstance;
    std::vector<VWindow> fWindows;  // front first
    VWindow fFocus;
};

// Walks all windows front to back; the window after the last one is a null window.
class VWindowListIterator {
public:
    VWindowListIterator();
    VWindow Current() const { return fIndex < fWindows.size() ? fWindows[fIndex] : VWindow(); }
    VWindow Next();

private:
    std::vector<VWindow> fWindows;  // a copy: closing windows while walking is safe
    size_t fIndex = 0;
};

// The screens: one virtual screen, index 0, 1920 × 1080 at scale 1, without menu bar or dock.
class VDisplay {
public:
    static constexpr double kWidth = 1920;
    static constexpr double kHeight = 1080;

    // The main screen for -1; false for a screen that does not exist.
    static bool GetScreenRect(int32_t index, VRect& outRect);
    static bool GetWorkingRect(int32_t index, VRect& outRect);
    static int32_t GetPrimaryIndex() { return 0; }
    static int32_t GetCount() { return 1; }
    static double GetBackingScaleFactor(int32_t) { return 1; }
};

// The state of the keyboard and mouse: without a user every key is up and the mouse rests at
// the screen's origin.
class XMacEvent {
public:
    static bool IsOptionKeyDown() { return false; }
    static bool IsShiftKeyDown() { return false; }
    static bool IsControlKeyDown() { return false; }
    static bool IsMouseButtonDown() { return false; }
    static void GetMousePosition(double& outX, double& outY) {
        outX = 0;
        outY = 0;
    }
};

// File choosers: without a user every choice is cancelled.
class VGetFileDialog {
public:
    // False: nothing was chosen.
    static bool Choose(const VString& prompt, VString& outPosixPath) {
        (void)prompt;
        outPosixPath.Clear();
        return false;
    }
};

class VAlert {
public:
    // Shown through the base's alert provider (headless: one line on stderr and in the system log).
    static void Alert(const VString& text);
};

}  // namespace nuxo
