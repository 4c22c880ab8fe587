#include "host_arguments.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/common/cp437.h"
#include "standard_descriptors.h"
#include "usage_text.h"

namespace {

bool namesHostEntry(const std::string& argument) {
  struct stat status {};
  return ::fstatat(AT_FDCWD, argument.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// A long option given in full or by an unambiguous beginning, as GNU programs take them.
bool isLongOption(const std::string& argument, std::string_view option) {
  return argument.size() > 2 && option.starts_with(argument);
}

enum class Option { Help, Version, Unknown };

Option optionOf(const std::string& argument) {
  if (argument == "-h" || isLongOption(argument, "--help")) return Option::Help;
  if (argument == "-V" || isLongOption(argument, "--version")) return Option::Version;
  return Option::Unknown;
}

bool isOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

// The pattern a shell expanded into these names, as near as they tell it:
// what they all begin and end with, and "*" between.
std::string likelyPattern(const std::vector<std::string>& names) {
  size_t shortest = names[0].size();
  for (const std::string& name : names) shortest = std::min(shortest, name.size());
  size_t prefix = 0;
  while (prefix < shortest &&
         std::all_of(names.begin(), names.end(), [&](const std::string& n) { return n[prefix] == names[0][prefix]; }))
    ++prefix;
  size_t suffix = 0;
  auto fromEnd = [&](const std::string& n) { return n[n.size() - 1 - suffix]; };
  while (prefix + suffix < shortest &&
         std::all_of(names.begin(), names.end(), [&](const std::string& n) { return fromEnd(n) == fromEnd(names[0]); }))
    ++suffix;
  return names[0].substr(0, prefix) + "*" + names[0].substr(names[0].size() - suffix);
}

int refuse(const std::string& why) {
  std::fprintf(stderr, "lx_orb: %s\n", why.c_str());
  return kArgumentsRefused;
}

int answer(const char* text) {
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  tellOfUnwritableOutput(errno);
  return kOutputFailed;
}

// Several patterns: the shell's expansion of one when every one names a
// host entry, else more than the one the program takes.
int refusePatterns(const std::vector<std::string>& patterns) {
  if (std::all_of(patterns.begin(), patterns.end(), namesHostEntry))
    return refuse("the shell expanded the pattern into " + std::to_string(patterns.size()) +
                  " names; quote it: lx_orb " + shellQuoted(likelyPattern(patterns)));
  std::string given;
  for (const std::string& pattern : patterns) given += " " + shellQuoted(pattern);
  return refuse("one pattern at a time, and " + std::to_string(patterns.size()) + " were given:" + given +
                "; run lx_orb once for each");
}

// A character that code page 437 lacks would reach DOS as '?', a wild card
// that matches more than the user named.
std::optional<int> refuseUnshowable(const std::string& pattern) {
  const std::string inCodePage = pc::cp437::fromUtf8(pattern, '\0');
  if (inCodePage.find('\0') == std::string::npos) return std::nullopt;
  std::string withWildcards = inCodePage;
  std::replace(withWildcards.begin(), withWildcards.end(), '\0', '?');
  return refuse("the pattern " + shellQuoted(pattern) +
                " holds characters that DOS cannot take (code page 437 lacks them); a ? in the place of each "
                "matches them: lx_orb " +
                shellQuoted(pc::cp437::toUtf8(withWildcards)));
}

HostArguments answeredWith(int exitCode) {
  HostArguments out;
  out.answered = exitCode;
  return out;
}

}  // namespace

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

HostArguments readHostArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> patterns;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && isOption(argument)) {
      switch (optionOf(argument)) {
        case Option::Help: return answeredWith(answer(kHelpText));
        case Option::Version: return answeredWith(answer(kVersionText));
        case Option::Unknown:
          return answeredWith(refuse("unknown option " + shellQuoted(argument) + "; lx_orb --help lists the options"));
      }
    } else {
      patterns.push_back(argument);
    }
  }
  if (patterns.size() > 1) return answeredWith(refusePatterns(patterns));
  if (patterns.empty()) return {};
  if (std::optional<int> refused = refuseUnshowable(patterns[0])) return answeredWith(*refused);
  HostArguments out;
  out.pattern = patterns[0];
  return out;
}
