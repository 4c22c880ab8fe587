#include "platform/zip/unnamed_files_ahead.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>

#include <algorithm>

#include <utility>

#include "platform/host/worker_thread.h"

namespace pc::zip {

UniqueFd makeUnnamedFile(int directory, mode_t mode) {
  UniqueFd file(::openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
  if (file) ::flock(file.get(), LOCK_EX);
  return file;
}

namespace {

size_t mostAhead() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur == RLIM_INFINITY) return UnnamedFilesAhead::kMost;
  return std::min<size_t>(UnnamedFilesAhead::kMost, limit.rlim_cur / UnnamedFilesAhead::kDescriptorShare);
}

}  // namespace

UnnamedFilesAhead::UnnamedFilesAhead() : most_(mostAhead()) {}

size_t UnnamedFilesAhead::ahead() const { return std::min(most_, 2 * taken_); }

UnnamedFilesAhead::~UnnamedFilesAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wanted_.notify_one();
  if (started_) ::pthread_join(thread_, nullptr);
}

UniqueFd UnnamedFilesAhead::take(const SharedFd& directory) {
  UniqueFd file;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Another directory than the last: what was made for that one goes. The
    // same descriptor is the same directory, as this holds it open.
    if (directory.get() != directory_.get()) {
      for (UniqueFd& unused : made_) discarded_.push_back(std::move(unused));
      made_.clear();
      directory_ = directory;
      failed_ = false;
    }
    if (!made_.empty()) {
      file = std::move(made_.front());
      made_.pop_front();
    }
    ++taken_;
    if (!started_ && most_ > 0) started_ = startWorkerThread(thread_, run, this);
    // Woken only when it runs low: a wake costs the waker a system call.
    wake = started_ && !making_ && !failed_ && made_.size() <= ahead() / 4;
    if (wake) making_ = true;
  }
  if (wake) wanted_.notify_one();
  if (!file) file = makeUnnamedFile(directory.get(), kMode);
  return file;
}

void* UnnamedFilesAhead::run(void* self) {
  static_cast<UnnamedFilesAhead*>(self)->work();
  return nullptr;
}

void UnnamedFilesAhead::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    while (!stopping_ && !making_ && discarded_.empty()) wanted_.wait(lock);
    // Closed here, not on the thread that takes them: the last close of a
    // file without a name frees its inode.
    std::vector<UniqueFd> closing = std::move(discarded_);
    discarded_.clear();
    if (stopping_) {
      for (UniqueFd& unused : made_) closing.push_back(std::move(unused));
      made_.clear();
      lock.unlock();
      return;
    }
    const bool more = making_ && !failed_ && made_.size() < ahead();
    SharedFd directory = directory_;
    lock.unlock();
    closing.clear();
    UniqueFd file;
    if (more) file = makeUnnamedFile(directory.get(), kMode);
    lock.lock();
    if (!more) {
      making_ = false;
    } else if (directory.get() != directory_.get()) {
      if (file) discarded_.push_back(std::move(file));
    } else if (!file) {
      failed_ = true;
      making_ = false;
    } else {
      made_.push_back(std::move(file));
      if (made_.size() >= ahead()) making_ = false;
    }
  }
}

}  // namespace pc::zip
