#include "panelor/VEventMgr.h"

namespace nuxo {

namespace {

struct KeyCodes {
    uint32_t fWindows;
    int32_t fMac;
    uint8_t fChar;
};

// The function-key character code of the legacy key message.
constexpr uint8_t kFunctionKey = 16;

constexpr KeyCodes kKeys[] = {
    {0x70, 0x7A, kFunctionKey},  // F1
    {0x71, 0x78, kFunctionKey},  // F2
    {0x72, 0x63, kFunctionKey},  // F3
    {0x73, 0x76, kFunctionKey},  // F4
    {0x74, 0x60, kFunctionKey},  // F5
    {0x75, 0x61, kFunctionKey},  // F6
    {0x76, 0x62, kFunctionKey},  // F7
    {0x77, 0x64, kFunctionKey},  // F8
    {0x78, 0x65, kFunctionKey},  // F9
    {0x79, 0x6D, kFunctionKey},  // F10
    {0x7A, 0x67, kFunctionKey},  // F11
    {0x7B, 0x6F, kFunctionKey},  // F12
    {0x7C, 0x69, kFunctionKey},  // F13
    {0x7D, 0x6B, kFunctionKey},  // F14
    {0x7E, 0x71, kFunctionKey},  // F15
    {0x2F, 0x72, 5},             // help
    {0x24, 0x73, 1},             // home
    {0x21, 0x74, 11},            // page up
    {0x2E, 0x75, 127},           // forward delete
    {0x23, 0x77, 4},             // end
    {0x22, 0x79, 12},            // page down
    {0x25, 0x7B, 28},            // left
    {0x27, 0x7C, 29},            // right
    {0x28, 0x7D, 31},            // down
    {0x26, 0x7E, 30},            // up
    {0x1B, 0x35, 27},            // escape
    {0x0D, 0x24, 13},            // return
    {0x09, 0x30, 9},             // tab
    {0x08, 0x33, 8},             // backspace
};

}  // namespace

int32_t VEventMgr::WindowsKeyToMacKeyCode(uint32_t inWindowsKey) {
    for (const KeyCodes& key : kKeys)
        if (key.fWindows == inWindowsKey) return key.fMac;
    return -1;
}

uint8_t VEventMgr::MacKeyCodeToCharCode(int32_t inMacKeyCode) {
    for (const KeyCodes& key : kKeys)
        if (key.fMac == inMacKeyCode) return key.fChar;
    return 0;
}

}  // namespace nuxo
