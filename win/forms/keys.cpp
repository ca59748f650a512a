/*
 * Translates Qt's keys and modifiers into the codes and mask bits that key events carry, by plain
 * mapping without any state.
 */
#include "keys.h"

#include "form.h"

namespace forms {

int keyCodeOf(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey; // Qt's codes for these are their upper-case characters
    switch (qtKey) {
    case Qt::Key_Backspace:
        return KeyBack;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; it gives KeyTab too, and only the shift state
    // tells the two apart.
    case Qt::Key_Backtab:
        return KeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyReturn;
    case Qt::Key_Escape:
        return KeyEscape;
    case Qt::Key_Space:
        return KeySpace;
    case Qt::Key_PageUp:
        return KeyPageUp;
    case Qt::Key_PageDown:
        return KeyPageDown;
    case Qt::Key_End:
        return KeyEnd;
    case Qt::Key_Home:
        return KeyHome;
    case Qt::Key_Left:
        return KeyLeft;
    case Qt::Key_Up:
        return KeyUp;
    case Qt::Key_Right:
        return KeyRight;
    case Qt::Key_Down:
        return KeyDown;
    case Qt::Key_Delete:
        return KeyDelete;
    default:
        return 0;
    }
}

// Bits add up, so Shift with Ctrl gives ShiftMask | CtrlMask; other modifiers, such as Meta or the
// keypad's, are dropped.
int shiftOf(Qt::KeyboardModifiers modifiers)
{
    int shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        shift |= CtrlMask;
    if (modifiers & Qt::AltModifier)
        shift |= AltMask;
    return shift;
}

}
