#pragma once
// The error stop: the one way a program of this system ends on an error it does
// not handle. It is an exception caught at the top of the program, which gives
// the terminal back, prints one line naming the error and exits non-zero.
#include <stdexcept>
#include <string>
#include <string_view>

namespace lxorb {

enum class StopKind { InvalidArgument, OutOfMemory };

class ErrorStop : public std::runtime_error {
 public:
  ErrorStop(StopKind kind, std::string where);
  StopKind kind() const { return kind_; }
  const std::string& where() const { return where_; }

 private:
  StopKind kind_;
  std::string where_;
};

[[noreturn]] void errorStop(StopKind kind, std::string_view where);

// The one line the program prints for an error stop.
std::string describe(const ErrorStop& stop);

// Exit code of a program that ends in an error stop.
constexpr int kErrorStopExitCode = 70;

}  // namespace lxorb
