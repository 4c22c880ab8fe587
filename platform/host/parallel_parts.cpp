#include "platform/host/parallel_parts.h"

#include <pthread.h>

#include <algorithm>
#include <vector>

#include "platform/host/worker_thread.h"

namespace pc {

namespace {

constexpr unsigned kMostParts = 8;

struct Part {
  const std::function<void(unsigned)>* body = nullptr;
  unsigned index = 0;
  pthread_t thread{};
  bool started = false;
};

void* runPart(void* argument) {
  auto* part = static_cast<Part*>(argument);
  (*part->body)(part->index);
  return nullptr;
}

}  // namespace

unsigned partsFor(size_t count, size_t leastPerPart) {
  size_t byCount = leastPerPart == 0 ? count : count / leastPerPart;
  return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>({byCount, threadsToUse(), kMostParts})));
}

void runInParts(unsigned parts, const std::function<void(unsigned part)>& body) {
  std::vector<Part> others(parts > 1 ? parts - 1 : 0);
  for (unsigned i = 0; i < others.size(); ++i) {
    others[i].body = &body;
    others[i].index = i + 1;
    others[i].started = startWorkerThread(others[i].thread, runPart, &others[i]);
  }
  if (parts > 0) body(0);
  for (Part& part : others) {
    if (part.started)
      ::pthread_join(part.thread, nullptr);
    else
      body(part.index);
  }
}

}  // namespace pc
