#pragma once
// The threads that work beside the thread that runs the program (deflating,
// sorting the names of a large directory), and how many a run may use. Each
// starts with every signal blocked but its own faults, so that a signal that
// ends the program is handled by the thread that holds signals back while it
// makes a temporary file, never by a worker meanwhile.
#include <pthread.h>

namespace pc {

// LX_ORB_THREADS when it holds a number from 1 to 256, else one per
// processor this process may run on.
unsigned threadsToUse();
// Tells on standard error, once, of an LX_ORB_THREADS set to anything else;
// a program calls it before it writes anything (or takes the screen), and
// threadsToUse() calls it too.
void tellOfMistypedThreadCount();

// Runs `body(argument)` on a new thread with a stack big enough for
// libdeflate and the walk over a deflated chunk's blocks; false when the
// thread could not start.
bool startWorkerThread(pthread_t& thread, void* (*body)(void*), void* argument);

}  // namespace pc
