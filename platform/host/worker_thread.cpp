#include "platform/host/worker_thread.h"

#include <errno.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/host/signal_mask.h"

namespace pc {

namespace {

// Enough for libdeflate and the block walk's code tables.
constexpr size_t kWorkerStack = 512 << 10;

// The number a setting of LX_ORB_THREADS holds, from 1 to 256; 0 when it
// holds none.
unsigned threadCountIn(const char* text) {
  char* end = nullptr;
  long number = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && number >= 1 && number <= 256 ? static_cast<unsigned>(number) : 0;
}

}  // namespace

std::optional<std::string> mistypedThreadCount() {
  const char* text = std::getenv("LX_ORB_THREADS");
  if (!text || *text == '\0' || threadCountIn(text) != 0) return std::nullopt;
  return std::string("LX_ORB_THREADS=") + text + " is not a number from 1 to 256; one thread per processor is used";
}

unsigned threadsToUse() {
  if (const char* text = std::getenv("LX_ORB_THREADS"))
    if (unsigned wanted = threadCountIn(text)) return wanted;
  // Asked once: the answer does not change during a run.
  static const unsigned processors = [] {
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
      return static_cast<unsigned>(CPU_COUNT(&allowed));
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1u;
  }();
  return processors;
}

bool startWorkerThread(pthread_t& thread, void* (*body)(void*), void* argument) {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  ::pthread_attr_setstacksize(&attributes, kWorkerStack);
  bool started = false;
  {
    BlockedSignals block(BlockedSignals::allButFaults());  // the thread starts with this mask
    started = ::pthread_create(&thread, &attributes, body, argument) == 0;
  }
  ::pthread_attr_destroy(&attributes);
  return started;
}

}  // namespace pc
