// The plug-in's own code on the stack of a thread: the host's calls into the dispatcher and the
// editor's window events. A host answers some of our requests (automation, a size change) by
// closing the editor or the whole instance from inside its callback; tearing down then would pull
// the window or the instance out from under the code that made the request. Such teardown waits
// here until the outermost of our frames on this thread has returned.
#pragma once

namespace tavren::shield {

class EntryScope {
public:
    EntryScope() noexcept;
    // At the outermost exit, runs what was deferred on this thread, in order, each guarded.
    ~EntryScope();
    EntryScope(const EntryScope&) = delete;
    EntryScope& operator=(const EntryScope&) = delete;

private:
    // An inner scope a fault skipped (the guard leaves without unwinding) is corrected by the
    // outer one putting its own depth back.
    int outerDepth_;
};

// Whether the caller runs nested inside another of the plug-in's entries on this thread.
bool insideOurCallback() noexcept;

// Runs action(context) once the outermost scope of this thread has been left (at once when there
// is none).
void deferTeardown(void (*action)(void*), void* context);
// Forgets the deferred actions for context (an owner going away first).
void cancelTeardown(void* context) noexcept;

} // namespace tavren::shield
