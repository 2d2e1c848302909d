// An event of the windowing framework: what the display backend hands the application (a key, a
// mouse action, a wheel turn). Headless there is no display: events come only from code that
// posts them (tests, and later the display backend).
#pragma once

#include <cstdint>

#include "nuxo/IRefCountable.h"
#include "nuxo/Kernel.h"
#include "nuxo/VObject.h"

namespace nuxo {

class VEvent : public VObject, public IRefCountable {
public:
    // Kinds.
    static constexpr OsType kKey = MakeOsType("kEvt");
    static constexpr OsType kMouse = MakeOsType("mEvt");
    static constexpr OsType kWheel = MakeOsType("wEvt");
    // Sub-kinds.
    static constexpr OsType kKeyDown = MakeOsType("kDnE");
    static constexpr OsType kKeyUp = MakeOsType("kUpE");
    static constexpr OsType kMouseDown = MakeOsType("mDnE");
    static constexpr OsType kMouseUp = MakeOsType("mUpE");
    static constexpr OsType kMouseMoved = MakeOsType("mMvE");

    VEvent(OsType inKind, OsType inSubKind) : fKind(inKind), fSubKind(inSubKind) {}

    OsType GetKind() const { return fKind; }
    OsType GetSubKind() const { return fSubKind; }

    // Global position of mouse and wheel events.
    double GetX() const { return fX; }
    double GetY() const { return fY; }
    void SetPosition(double inX, double inY) {
        fX = inX;
        fY = inY;
    }
    // Wheel deltas.
    double GetDeltaX() const { return fDeltaX; }
    double GetDeltaY() const { return fDeltaY; }
    void SetDeltas(double inX, double inY) {
        fDeltaX = inX;
        fDeltaY = inY;
    }
    // Keys: the legacy key message (character code in the low byte, key code in the next) and the
    // legacy modifier flags; mouse events carry modifiers too.
    uint32_t GetKeyMessage() const { return fKeyMessage; }
    void SetKeyMessage(uint32_t inMessage) { fKeyMessage = inMessage; }
    uint16_t GetModifiers() const { return fModifiers; }
    void SetModifiers(uint16_t inModifiers) { fModifiers = inModifiers; }
    // The mouse button of a mouse event: 0 the first (left), 1 the second (right), 2 the third.
    int32_t GetButton() const { return fButton; }
    void SetButton(int32_t inButton) { fButton = inButton; }
    // When the event happened, in ticks of 1/60 s.
    uint32_t GetTicks() const { return fTicks; }
    void SetTicks(uint32_t inTicks) { fTicks = inTicks; }
    // Keys: the Windows virtual-key code of the key (0: none) and the character it typed (0: none).
    uint32_t GetWindowsKey() const { return fWindowsKey; }
    void SetWindowsKey(uint32_t inKey) { fWindowsKey = inKey; }
    char16_t GetCharacter() const { return fCharacter; }
    void SetCharacter(char16_t inCharacter) { fCharacter = inCharacter; }
    // A key event the system made because the key is held down.
    bool IsAutoRepeat() const { return fAutoRepeat; }
    void SetAutoRepeat(bool inRepeat) { fAutoRepeat = inRepeat; }

private:
    OsType fKind;
    OsType fSubKind;
    double fX = 0;
    double fY = 0;
    double fDeltaX = 0;
    double fDeltaY = 0;
    uint32_t fKeyMessage = 0;
    uint16_t fModifiers = 0;
    int32_t fButton = 0;
    uint32_t fWindowsKey = 0;
    char16_t fCharacter = 0;
    uint32_t fTicks = 0;
    bool fAutoRepeat = false;
};

}  // namespace nuxo
