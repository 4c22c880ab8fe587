#pragma once
// LX_ORB_THREADS set for the life of an object, and put back as it was.
#include <stdlib.h>

#include <optional>
#include <string>

namespace testing_support {

class ThreadCount {
 public:
  explicit ThreadCount(unsigned threads) {
    if (const char* was = ::getenv("LX_ORB_THREADS")) before_ = was;
    ::setenv("LX_ORB_THREADS", std::to_string(threads).c_str(), 1);
  }
  ~ThreadCount() {
    if (before_)
      ::setenv("LX_ORB_THREADS", before_->c_str(), 1);
    else
      ::unsetenv("LX_ORB_THREADS");
  }
  ThreadCount(const ThreadCount&) = delete;
  ThreadCount& operator=(const ThreadCount&) = delete;

 private:
  std::optional<std::string> before_;
};

}  // namespace testing_support
