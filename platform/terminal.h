// Whether the error stream goes to a person at a terminal, so that tools draw progress only then.
#pragma once

namespace tavren::platform {

bool errorStreamIsTerminal();

} // namespace tavren::platform
