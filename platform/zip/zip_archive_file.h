#pragma once
// An archive's host file as a libzip source: read from the file as it was
// opened (inside its directory, race-free, locked for the whole update),
// written to a temporary file beside it that takes its place only when libzip
// commits the write, the finished archive passes its checks and the name still
// refers to the file that was opened. A small new archive is written to a
// file without a name (O_TMPFILE) that gets the archive's name when complete,
// so that nothing of it can be left behind; where the file system or /proc
// offers none, it goes the way of the others.
#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/shared_fd.h"
#include "platform/host/unique_fd.h"

namespace pc::zip {

class ArchiveFile {
 public:
  // `existing` is the archive open for reading (and locked) with its status,
  // or an invalid descriptor for an archive still to be made.
  ArchiveFile(SharedFd directory, std::string name, UniqueFd existing, const struct stat& existingInfo);
  ~ArchiveFile();  // removes a temporary file that was not committed
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  // A source for zip_open_from_source; it refers to this object, which must
  // outlive it.
  zip_source_t* makeSource(zip_error_t* error);

  // A file of these permissions goes into the archive: the archive is never
  // readable or writable by a group or others who may not read or write the
  // file (a new archive takes at most its bits, an existing one is narrowed).
  void admitReadersOf(mode_t fileMode);

  // The archive to be written holds at most `bytes`: a new one that fits the
  // write buffer is made without a name.
  void expectAtMost(uint64_t bytes);

  // What the last failed commit found wrong, when it was not a system error:
  // the finished archive failing its checks, or the archive changed meanwhile.
  const std::string& commitProblem() const { return commitProblem_; }

  // The temporary files of interrupted runs (no live process held them) that
  // were removed on the way, by name.
  const std::vector<std::string>& staleTemporariesRemoved() const { return staleRemoved_; }

  // The names a temporary file of the archive `name` takes.
  static std::string temporaryName(const std::string& name, int attempt);

 private:
  static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t read(void* data, zip_uint64_t length);
  zip_int64_t stat(void* data, zip_uint64_t length);
  zip_int64_t beginWrite();
  zip_int64_t write(const void* data, zip_uint64_t length);
  bool writeAt(const char* data, uint64_t length, uint64_t offset);
  bool flushPending();
  bool makeNamedTemporary();
  int createTemporary(const std::string& candidate, struct stat& made);
  bool removeIfStale(const std::string& candidate, bool& missing);
  void removeStaleTemporary();
  void copyUserAttributes();
  enum class Linked { Done, Failed, Unavailable };
  Linked linkUnnamed();
  zip_int64_t commitWrite();
  zip_int64_t failCommit(int zipError, int systemError, std::string problem = {});
  void discardTemporary();
  void forgetCleanup();
  zip_int64_t fail(int zipError, int systemError);

  SharedFd directory_;
  std::string name_;
  UniqueFd existing_;
  struct stat existingInfo_ {};
  uint64_t readPosition_ = 0;
  UniqueFd temporary_;
  std::string temporaryName_;
  bool cleanupRegistered_ = false;  // for removal should a signal end the program
  mode_t readerBits_ = 066;         // group and other bits that every file added allows
  std::string commitProblem_;
  std::vector<std::string> staleRemoved_;
  uint64_t writePosition_ = 0;
  uint64_t writtenSize_ = 0;
  // A small archive is put together in memory and written in one piece (libzip
  // writes it in many small parts and goes back to finish each header).
  static constexpr uint64_t kWriteBuffer = 1 << 20;
  bool buffering_ = true;
  bool unnamed_ = false;  // written to a file without a name (expectAtMost)
  std::vector<char> pending_;
  zip_error_t error_;
};

}  // namespace pc::zip
