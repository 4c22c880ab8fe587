#pragma once
// A failure of a host call as a value: the errno it set, and its one text.
#include <string>

namespace pc {

class HostError {
 public:
  HostError() = default;  // no failure
  explicit HostError(int number) : number_(number) {}
  // The failure errno holds now.
  static HostError fromErrno();

  int number() const { return number_; }
  explicit operator bool() const { return number_ != 0; }
  // The host's words for it ("Too many open files").
  std::string text() const;
  // True for a failure that says nothing of the path it was met on (too many
  // open files, no memory, an I/O error, ...), as against a name that is not
  // there, not a directory or not allowed.
  bool isResourceFailure() const;

 private:
  int number_ = 0;
};

}  // namespace pc
