#pragma once
// The threads that deflate beside the thread that runs the program. Each
// starts with every signal blocked but its own faults, so that a signal that
// ends the program is handled by the thread that holds signals back while it
// makes a temporary file, never by a worker meanwhile.
#include <pthread.h>

namespace pc::zip {

// Runs `body(argument)` on a new thread with a stack big enough for
// libdeflate and the walk over a deflated chunk's blocks; false when the
// thread could not start.
bool startWorkerThread(pthread_t& thread, void* (*body)(void*), void* argument);

}  // namespace pc::zip
