#pragma once
// Files without a name made ahead, on a thread of their own, in the
// directory archives were last written to. Making one (an inode put on the
// file system's list of orphans) is the dearest step of writing a small
// archive; a run that writes one archive after another in a directory takes
// each made while it wrote the one before. Such a file cannot be opened by
// anyone else, however open its mode, and goes with its last descriptor:
// nothing is left behind, whatever ends the run.
#include <pthread.h>

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/host/shared_fd.h"
#include "platform/host/unique_fd.h"

namespace pc::zip {

// A file without a name in `directory` (O_TMPFILE), open for reading and
// writing, of `mode` less the umask, and locked before it has a name: a run
// that finds it under the archive's name waits until it is complete. Invalid,
// with errno set, where none can be made.
UniqueFd makeUnnamedFile(int directory, mode_t mode);

class UnnamedFilesAhead {
 public:
  // Made ahead at most, and no more than a sixteenth of the descriptors the
  // process may have open (so that they are never why another file cannot be
  // opened); fewer while few were taken, twice as many as were (a run of one
  // archive makes two it does not use, not 32). The making starts again when
  // a quarter of that is left, the thread woken once for every 24 taken.
  static constexpr size_t kMost = 32;
  static constexpr size_t kDescriptorShare = 16;
  // The mode they are made with, less the umask (the process's, which a run
  // does not change): the caller narrows it.
  static constexpr mode_t kMode = 0666;

  UnnamedFilesAhead();
  ~UnnamedFilesAhead();  // stops the thread; what was made goes
  UnnamedFilesAhead(const UnnamedFilesAhead&) = delete;
  UnnamedFilesAhead& operator=(const UnnamedFilesAhead&) = delete;

  // A file without a name in `directory`, open for reading and writing and
  // locked, of mode kMode less the umask: one made ahead there, else one made
  // now. Invalid, with errno set, when none can be made.
  UniqueFd take(const SharedFd& directory);

 private:
  static void* run(void* self);
  void work();

  size_t ahead() const;  // made ahead at most now, with the lock held

  const size_t most_;  // made ahead at most (kMost, or fewer where descriptors are few)
  size_t taken_ = 0;   // taken so far
  std::mutex mutex_;
  std::condition_variable wanted_;  // for the thread
  SharedFd directory_;              // where the files are made
  std::deque<UniqueFd> made_;
  std::vector<UniqueFd> discarded_;  // made for another directory, closed by the thread
  bool making_ = false;              // the thread is asked to make more, or is at it
  bool failed_ = false;              // none could be made in the directory
  bool stopping_ = false;
  bool started_ = false;
  pthread_t thread_{};
};

}  // namespace pc::zip
