/*
 * Starts a thread with a fixed stack size and a restricted signal mask, leaving the caller's own
 * mask as it was.
 */
#include "platform/programs/worker_thread.h"

#include <signal.h>

#include <initializer_list>

namespace pc::zip {

namespace {
// Enough for libdeflate and the block walk's code tables.
constexpr size_t kWorkerStack = 512 << 10;
}  // namespace

bool startWorkerThread(pthread_t& thread, void* (*body)(void*), void* argument) {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  ::pthread_attr_setstacksize(&attributes, kWorkerStack);
  sigset_t blocked, previous;
  // A new thread inherits its creator's mask, so it is set before pthread_create; setting it
  // inside `body` would leave a moment open to signals.
  sigfillset(&blocked);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&blocked, fault);
  ::pthread_sigmask(SIG_SETMASK, &blocked, &previous);
  bool started = ::pthread_create(&thread, &attributes, body, argument) == 0;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::pthread_attr_destroy(&attributes);
  return started;
}

}  // namespace pc::zip
