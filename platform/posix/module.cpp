/*
 * Runs a plain function on a detached thread and ends such a thread with pthread_exit; holding the
 * library needs no work here.
 */
#include "platform/module.h"

#include <pthread.h>

namespace tavren::platform {

namespace {

struct ThreadStart {
    void (*body)(void*);
    void* argument;
};

// Copies the start record and frees it before the body runs, because a body that ends through
// pthread_exit never comes back here.
void* threadMain(void* start) {
    const ThreadStart s = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    s.body(s.argument);
    return nullptr;
}

} // namespace

// The library is linked with -z nodelete: once loaded it stays mapped until the process ends.
void* holdOwnLibrary() {
    return nullptr;
}

void releaseOwnLibrary(void*) {}

bool startDetachedThread(void (*body)(void*), void* argument) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto* start = new ThreadStart{body, argument};
    pthread_t thread;
    const int result = pthread_create(&thread, &attributes, threadMain, start);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        // No thread took the record over, so it is freed here.
        delete start;
        return false;
    }
    return true;
}

void releaseOwnLibraryAndExitThread(void*) {
    pthread_exit(nullptr);
}

} // namespace tavren::platform
