/*
 * Tells whether standard error is connected to a terminal.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace tavren::platform {

bool errorStreamIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

} // namespace tavren::platform
