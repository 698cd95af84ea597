// The double fork both the opener and the updater start their programs with: the child that the
// caller waits for ends at once, and the program runs in a grandchild in a session of its own that
// init adopts, so the host never gets a zombie and never waits for the program.
#pragma once

namespace tavren::platform {

// Runs execute(context) in the grandchild, which returns only when the exec failed; true when it
// did not fail. Between fork and exec only async-signal-safe calls may run in a host with many
// threads, so everything execute needs is made before this call.
bool startInOwnSession(void (*execute)(const void* context), const void* context);

} // namespace tavren::platform
