#pragma once
/// @file error_stop.h
/// The error stop: the one way a program of this system ends on an error it
/// does not handle. A routine given an argument it cannot work with (a
/// position off the screen, an item beyond the caller's list) throws
/// lxorb::ErrorStop; the program catches it at its top, where the terminal
/// has been given back, prints the one line describe() gives and exits with
/// kErrorStopExitCode.
#include <stdexcept>
#include <string>
#include <string_view>

namespace lxorb {

/// What kind of error stopped the program.
enum class StopKind {
  InvalidArgument,  ///< an argument outside what the routine can work with
  OutOfMemory       ///< the program's data segment is full
};

/// The exception of an error stop; what() names the kind and the place.
class ErrorStop : public std::runtime_error {
 public:
  /// An error stop of `kind` that arose in `where` (a routine or what it did).
  ErrorStop(StopKind kind, std::string where);
  /// What kind of error it is.
  StopKind kind() const { return kind_; }
  /// Where it arose.
  const std::string& where() const { return where_; }

 private:
  StopKind kind_;
  std::string where_;
};

/// Throws the error stop of `kind` that arose in `where`.
[[noreturn]] void errorStop(StopKind kind, std::string_view where);

/// The one line a program prints for an error stop: "Error stop: invalid
/// argument (cursor position)".
std::string describe(const ErrorStop& stop);

/// The exit code of a program that ends in an error stop.
constexpr int kErrorStopExitCode = 70;

}  // namespace lxorb
