#include "platform/dosfs/dos_names.h"

#include <array>

#include "platform/common/ascii_case.h"

namespace pc::dos_names {

namespace {

constexpr std::array<bool, 256> makeNameCharacters() {
  std::array<bool, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  for (char c : std::string_view("!#$%&'()-@^_`{}~")) table[static_cast<unsigned char>(c)] = true;
  return table;
}

constexpr std::array<bool, 256> kNameCharacters = makeNameCharacters();

bool allNameCharacters(std::string_view part) {
  for (char c : part)
    if (!isNameCharacter(static_cast<unsigned char>(c))) return false;
  return true;
}

// The alias form of one part of a host name: capitals, blanks and dots
// dropped, each other character DOS does not allow (a UTF-8 sequence counted
// once) as '_', at most `limit` characters.
std::string aliasPart(std::string_view part, size_t limit) {
  std::string out;
  for (size_t i = 0; i < part.size() && out.size() < limit; ++i) {
    auto c = static_cast<unsigned char>(part[i]);
    if (c == ' ' || c == '.') continue;
    if (c >= 0x80 && c <= 0xBF) continue;  // UTF-8 continuation byte: its lead byte stood for it
    char capitalised = asciiUpper(static_cast<char>(c));
    out += isNameCharacter(static_cast<unsigned char>(capitalised)) ? capitalised : '_';
  }
  return out;
}

// One field of a pattern template: the characters up to a '*', which fills
// the rest of the field with '?'; characters after a '*' are ignored.
bool templateField(std::string_view part, size_t width, std::string& out) {
  std::string field;
  bool star = false;
  for (char c : part) {
    if (star) continue;
    if (c == '*') {
      star = true;
      continue;
    }
    if (c != '?' && !isNameCharacter(static_cast<unsigned char>(c))) return false;
    field += c;
  }
  if (field.size() > width) return false;
  field.resize(width, star ? '?' : ' ');
  out += field;
  return true;
}

}  // namespace

bool isNameCharacter(unsigned char c) { return kNameCharacters[c]; }

bool isValidName(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > kMaxBase || !allNameCharacters(base)) return false;
  if (dot == std::string_view::npos) return true;
  std::string_view extension = name.substr(dot + 1);
  return !extension.empty() && extension.size() <= kMaxExtension && allNameCharacters(extension);
}

std::optional<std::string> plainName(std::string_view hostName) {
  std::string name = asciiUpper(hostName);
  if (!isValidName(name)) return std::nullopt;
  return name;
}

AliasBasis aliasBasis(std::string_view hostName) {
  size_t start = hostName.find_first_not_of('.');
  std::string_view name = start == std::string_view::npos ? std::string_view() : hostName.substr(start);
  size_t dot = name.rfind('.');
  AliasBasis basis;
  basis.base = aliasPart(name.substr(0, dot), kMaxBase);
  if (dot != std::string_view::npos) basis.extension = aliasPart(name.substr(dot + 1), kMaxExtension);
  if (basis.base.empty()) basis.base = "_";
  return basis;
}

std::string aliasName(const AliasBasis& basis, unsigned number) {
  std::string tail = "~" + std::to_string(number);
  size_t keep = tail.size() >= kMaxBase ? 0 : kMaxBase - tail.size();
  std::string name = basis.base.substr(0, keep) + tail;
  if (!basis.extension.empty()) name += "." + basis.extension;
  return name;
}

std::optional<std::string> patternTemplate(std::string_view pattern) {
  size_t dot = pattern.find('.');
  std::string_view base = pattern.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : pattern.substr(dot + 1);
  if (base.empty() || extension.find('.') != std::string_view::npos) return std::nullopt;
  std::string out;
  if (!templateField(base, kMaxBase, out) || !templateField(extension, kMaxExtension, out)) return std::nullopt;
  return out;
}

std::string templateForm(std::string_view name) {
  if (name == "." || name == "..") return std::string(name) + std::string(11 - name.size(), ' ');
  size_t dot = name.find('.');
  std::string out(name.substr(0, dot));
  out.resize(kMaxBase, ' ');
  std::string extension(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
  extension.resize(kMaxExtension, ' ');
  return out + extension;
}

bool matches(std::string_view patternTemplate, std::string_view name) {
  if (patternTemplate.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (patternTemplate[i] != '?' && patternTemplate[i] != name[i]) return false;
  return true;
}

}  // namespace pc::dos_names
