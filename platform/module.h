// Keeping the plug-in's code mapped while a thread of its own outlives every instance: a host
// may close the last instance and release the library while the relay thread still runs in it.
//
// Windows counts references to a loaded library: the thread holds one and gives it back in the
// same call that ends it. On Linux the library is linked with -z nodelete, so a host's dlclose
// never unmaps it and no reference is needed.
#pragma once

namespace tavren::platform {

// A reference to the library that holds this code, raising its load count; null when none could
// be taken or none is needed.
void* holdOwnLibrary();

// Gives back a reference that a thread will never use (it could not be started). Null is fine.
void releaseOwnLibrary(void* reference);

// Starts body(argument) on a thread of its own that nobody joins. False when the system refused.
bool startDetachedThread(void (*body)(void* argument), void* argument);

// [the detached thread, as its last step] Gives the reference back and ends the calling thread
// in one step, so no instruction of the library runs after its release. A null reference just
// ends the thread.
[[noreturn]] void releaseOwnLibraryAndExitThread(void* reference);

} // namespace tavren::platform
