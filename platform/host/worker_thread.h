#pragma once
// The threads that work beside the thread that runs the program (deflating,
// sorting the names of a large directory), and how many a run may use. Each
// starts with every signal blocked but its own faults, so that a signal that
// ends the program is handled by the thread that holds signals back while it
// makes a temporary file, never by a worker meanwhile.
#include <pthread.h>

#include <optional>
#include <string>

namespace pc {

// LX_ORB_THREADS when it holds a number from 1 to 256, else one per
// processor this process may run on.
unsigned threadsToUse();
// What a program should tell its user of an LX_ORB_THREADS set to anything
// but such a number (an empty one counts as unset), or nothing.
std::optional<std::string> mistypedThreadCount();

// Runs `body(argument)` on a new thread with a stack big enough for
// libdeflate and the walk over a deflated chunk's blocks; false when the
// thread could not start.
bool startWorkerThread(pthread_t& thread, void* (*body)(void*), void* argument);

}  // namespace pc
