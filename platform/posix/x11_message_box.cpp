// The message box on X11 until the editor's pump carries its own drawn dialog: nothing is shown
// and the answer is No at once, so a caller's flow (files written, clipboard offered) completes
// and nothing is opened that the user did not ask for.
#include "platform/window.h"

namespace tavren::window {

MessageChoice showMessageBox(Window*, std::string_view, std::string_view, MessageButtons) {
    return MessageChoice::no;
}

} // namespace tavren::window
