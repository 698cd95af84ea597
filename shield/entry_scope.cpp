/*
 * Counts how deeply the plug-in's entries are nested and holds teardown back until the count is
 * zero again. Each EntryScope raises depth and later restores it; the outermost then drains the
 * queue filled by deferTeardown. All three variables are thread-local, so an action runs, and can
 * be cancelled, only on the thread that deferred it.
 */
#include "shield/entry_scope.h"

#include "shield/guarded_call.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tavren::shield {

namespace {

struct Deferred {
    void (*action)(void*);
    void* context;
};

thread_local int depth = 0;
thread_local std::vector<Deferred> deferred;
thread_local bool running = false;

void runDeferred() {
    // An action may enter the plug-in again (an instance's teardown closes its editor) and
    // defer more; those run in the same loop.
    running = true;
    while (!deferred.empty()) {
        // Copied and erased before the call, because the action may itself add to this vector or
        // cancel entries in it.
        const Deferred next = deferred.front();
        deferred.erase(deferred.begin());
        // Holds depth at 1 during the action, so teardown requested there is queued; running keeps
        // this scope's exit from starting a second drain.
        EntryScope scope;
        guardedCall("Teardown", [&] { next.action(next.context); });
    }
    running = false;
}

} // namespace

EntryScope::EntryScope() noexcept : outerDepth_(depth) {
    ++depth;
}

EntryScope::~EntryScope() {
    depth = outerDepth_;
    if (depth == 0 && !running) runDeferred();
}

bool insideOurCallback() noexcept {
    return depth > 1;
}

void deferTeardown(void (*action)(void*), void* context) {
    if (depth == 0) {
        action(context);
        return;
    }
    deferred.push_back({action, context});
}

void cancelTeardown(void* context) noexcept {
    deferred.erase(std::remove_if(deferred.begin(), deferred.end(),
                                  [context](const Deferred& d) { return d.context == context; }),
                   deferred.end());
}

} // namespace tavren::shield
