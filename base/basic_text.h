#pragma once
/// @file basic_text.h
/// Texts of code page 437 bytes, and helpers with the 1-based positions the
/// routines use: a position of 0 means "not found", a substring that starts
/// beyond the end is empty, and an invalid position or length is an error
/// stop (invalid argument).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/common/error_stop.h"

namespace lxorb {

/// A text: code page 437 bytes, as every routine takes and gives them.
using Text = std::string;

/// Helpers for texts with 1-based positions.
namespace text {

/// The characters from position `start` on, at most `length` of them.
inline Text mid(const Text& s, long start, long length) {
  if (start < 1) errorStop(StopKind::InvalidArgument, "substring from position below 1");
  if (length < 0) errorStop(StopKind::InvalidArgument, "substring of negative length");
  if (static_cast<size_t>(start) > s.size()) return Text();
  return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length));
}

/// The characters from position `start` on to the end.
inline Text mid(const Text& s, long start) {
  if (start < 1) errorStop(StopKind::InvalidArgument, "substring from position below 1");
  if (static_cast<size_t>(start) > s.size()) return Text();
  return s.substr(static_cast<size_t>(start - 1));
}

/// The first `count` characters (all of a shorter text).
inline Text left(const Text& s, long count) {
  if (count < 0) errorStop(StopKind::InvalidArgument, "substring of negative length");
  return s.substr(0, static_cast<size_t>(count));
}

/// The last `count` characters (all of a shorter text).
inline Text right(const Text& s, long count) {
  if (count < 0) errorStop(StopKind::InvalidArgument, "substring of negative length");
  size_t n = static_cast<size_t>(count);
  return n >= s.size() ? s : s.substr(s.size() - n);
}

/// 1-based position of `sought` in `s` at or after `start`, 0 when absent
/// (case-sensitive). An empty `sought` is found at `start` when that lies in `s`.
inline long find(long start, const Text& s, const Text& sought) {
  if (start < 1) errorStop(StopKind::InvalidArgument, "search from position below 1");
  if (static_cast<size_t>(start) > s.size()) return 0;
  size_t at = s.find(sought, static_cast<size_t>(start - 1));
  return at == Text::npos ? 0 : static_cast<long>(at + 1);
}

/// 1-based position of `sought` in `s`, 0 when absent.
inline long find(const Text& s, const Text& sought) { return find(1, s, sought); }

/// True when `sought` occurs in `s`.
inline bool contains(const Text& s, const Text& sought) { return s.find(sought) != Text::npos; }

/// Capitals for a to z only, as DOS and the command line see them.
Text upper(const Text& s);

/// `count` blanks (none for 0 or fewer).
inline Text spaces(long count) { return count > 0 ? Text(static_cast<size_t>(count), ' ') : Text(); }

/// `count` times the character `c` (none for 0 or fewer).
inline Text repeat(long count, char c) { return count > 0 ? Text(static_cast<size_t>(count), c) : Text(); }

/// The text without its leading blanks.
inline Text trimLeft(const Text& s) {
  size_t at = s.find_first_not_of(' ');
  return at == Text::npos ? Text() : s.substr(at);
}

/// The text without its trailing blanks.
inline Text trimRight(const Text& s) {
  size_t at = s.find_last_not_of(' ');
  return at == Text::npos ? Text() : s.substr(0, at + 1);
}

/// A number as the console prints it: a blank in place of the sign when not
/// negative, then the digits (the caller adds the blank that follows).
inline Text signedDigits(long value) { return value < 0 ? std::to_string(value) : " " + std::to_string(value); }

/// A fixed-width field: blanks on the right, or cut to the width.
inline Text field(const Text& s, size_t width) {
  Text out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

/// The decimal number at the start of a text, leading blanks skipped (0 when none).
inline long value(const Text& s) {
  size_t i = s.find_first_not_of(' ');
  if (i == Text::npos) return 0;
  bool negative = false;
  if (s[i] == '-' || s[i] == '+') negative = s[i++] == '-';
  long result = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) result = result * 10 + (s[i] - '0');
  return negative ? -result : result;
}

/// The character of a code 0 to 255.
inline char byteChar(int code) { return static_cast<char>(static_cast<unsigned char>(code)); }
/// The code 0 to 255 of a character.
inline int code(char c) { return static_cast<unsigned char>(c); }

}  // namespace text

}  // namespace lxorb
