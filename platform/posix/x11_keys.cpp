// The key translation table: X key symbols to the Windows virtual-key codes the editor's
// events carry on every platform.
#include "platform/posix/x11_window_state.h"

#include <X11/keysym.h>

namespace tavren::window::x11_detail {

// Turns a key symbol into a key code by trying the contiguous symbol ranges first and a table of
// single keys after them. A symbol found in neither gives 0, and translate then delivers the press
// only if it produced a character. The message box sends its own key presses through here too, so
// its key constants must match these values.
int virtualKey(KeySym sym) {
    if (sym >= XK_0 && sym <= XK_9) return static_cast<int>(0x30 + (sym - XK_0));
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<int>(0x60 + (sym - XK_KP_0));
    // Both letter cases give one code, since it stands for the key and not the character: XK_c and
    // XK_C both become 0x41 + 2 = 0x43.
    if (sym >= XK_a && sym <= XK_z) return static_cast<int>(0x41 + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return static_cast<int>(0x41 + (sym - XK_A));
    if (sym >= XK_F1 && sym <= XK_F12) return static_cast<int>(0x70 + (sym - XK_F1));
    switch (sym) {
    case XK_BackSpace:
        return 0x08;
    case XK_Tab:
        return 0x09;
    case XK_Return:
    case XK_KP_Enter:
        return 0x0D;
    case XK_Shift_L:
    case XK_Shift_R:
        return 0x10;
    case XK_Control_L:
    case XK_Control_R:
        return 0x11;
    case XK_Escape:
        return 0x1B;
    case XK_space:
        return 0x20;
    case XK_End:
        return 0x23;
    case XK_Home:
        return 0x24;
    case XK_Left:
        return 0x25;
    case XK_Up:
        return 0x26;
    case XK_Right:
        return 0x27;
    case XK_Down:
        return 0x28;
    case XK_Delete:
        return 0x2E;
    case XK_KP_Multiply:
        return 0x6A;
    case XK_KP_Add:
        return 0x6B;
    case XK_KP_Subtract:
        return 0x6D;
    case XK_KP_Separator: // the keypad's comma of German and other layouts
    case XK_KP_Decimal:
        return 0x6E;
    case XK_KP_Divide:
        return 0x6F;
    case XK_plus:
    case XK_equal:
        return 0xBB;
    case XK_comma:
        return 0xBC;
    case XK_minus:
        return 0xBD;
    case XK_period:
        return 0xBE;
    default:
        return 0;
    }
}

} // namespace tavren::window::x11_detail
