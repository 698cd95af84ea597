/*
 * Tells whether stderr goes to a character device such as a console rather than to a file or pipe.
 */
#include "platform/terminal.h"

#include <cstdio>
#include <io.h>

namespace tavren::platform {

bool errorStreamIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

} // namespace tavren::platform
