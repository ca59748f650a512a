#pragma once

#include <Qt>

namespace forms {

// Key codes as KeyDown events give them: letters and digits are their
// upper-case character codes, the others the classic virtual-key numbers.
enum KeyCode {
    KeyBack = 0x08,
    KeyTab = 0x09,
    KeyReturn = 0x0D,
    KeyEscape = 0x1B,
    KeySpace = 0x20,
    KeyPageUp = 0x21,
    KeyPageDown = 0x22,
    KeyEnd = 0x23,
    KeyHome = 0x24,
    KeyLeft = 0x25,
    KeyUp = 0x26,
    KeyRight = 0x27,
    KeyDown = 0x28,
    KeyDelete = 0x2E,
};

// The key code of a Qt key; 0 for a key without one.
int keyCodeOf(int qtKey);

// The shift state (ShiftMask, CtrlMask, AltMask of form.h) of Qt's modifiers.
int shiftOf(Qt::KeyboardModifiers modifiers);

}
