/*
 * Checks, converts and matches 8.3 file names and derives numbered aliases from host names.
 * plainFixedName decides whether a host name can stand as it is; when it cannot, aliasBasis boils
 * it down to parts and aliasText joins these with a number. For searches, SearchPattern::of turns
 * a pattern into an eleven-character template, a long-name pattern, or both, and
 * SearchPattern::matches tries the template first. Apart from two constant tables nothing is
 * shared between calls. isValidName and patternTemplate refuse small letters, so text must be
 * capitalised before it reaches them.
 */
#include "platform/dosfs/dos_names.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/common/ascii_case.h"
#include "platform/common/cp437.h"

namespace pc::dos_names {

namespace {

// '.', '*' and '?' are left out on purpose of the lookup: callers split at the dot and deal with
// wild cards before they ask the table.
constexpr std::array<bool, 256> makeNameCharacters() {
  std::array<bool, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  for (char c : std::string_view("!#$%&'()-@^_`{}~")) table[static_cast<unsigned char>(c)] = true;
  return table;
}

constexpr std::array<bool, 256> kNameCharacters = makeNameCharacters();

// True for an empty part, so isValidName tests for emptiness itself.
bool allNameCharacters(std::string_view part) {
  for (char c : part)
    if (!isNameCharacter(static_cast<unsigned char>(c))) return false;
  return true;
}

// The alias form of one part of a host name into `out`: capitals, blanks and
// dots dropped, each other character DOS does not allow (a UTF-8 sequence
// counted once) as '_', at most `limit` characters. Returns how many.
uint8_t aliasPart(std::string_view part, char* out, size_t limit) {
  // Counts characters written, not read, so dropped ones do not use up the limit: "a b.c+d" gives
  // "ABC_D" and 5.
  size_t size = 0;
  for (size_t i = 0; i < part.size() && size < limit; ++i) {
    auto c = static_cast<unsigned char>(part[i]);
    if (c == ' ' || c == '.') continue;
    if (c >= 0x80 && c <= 0xBF) continue;  // UTF-8 continuation byte: its lead byte stood for it
    char capitalised = asciiUpper(static_cast<char>(c));
    out[size++] = isNameCharacter(static_cast<unsigned char>(capitalised)) ? capitalised : '_';
  }
  return static_cast<uint8_t>(size);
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
  // Measured before padding: "ABCDEFGH*" still fits a field of eight, "ABCDEFGHI*" does not.
  if (field.size() > width) return false;
  field.resize(width, star ? '?' : ' ');
  out += field;
  return true;
}

// A code page 437 character in capitals: a to z, and the letters of the code
// page that have a capital in it (c cedilla, u umlaut, e acute, a umlaut,
// a ring, ae, o umlaut, n tilde).
constexpr std::array<unsigned char, 256> makeCapitals() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  constexpr std::pair<unsigned char, unsigned char> kPairs[] = {{0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
                                                                {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
  for (auto [small, capital] : kPairs) table[small] = capital;
  return table;
}

constexpr std::array<unsigned char, 256> kCapitals = makeCapitals();

bool sameLetter(char a, char b) {
  return kCapitals[static_cast<unsigned char>(a)] == kCapitals[static_cast<unsigned char>(b)];
}

// '*' any run of characters, '?' any one; the last '*' seen is tried again one
// character further on when what follows it fails.
bool wildcardMatch(std::string_view pattern, std::string_view name) {
  // For "*ab" against "aab", the first try takes 'a' and fails on the second 'a'; the star then
  // swallows one character, and "ab" matches from index 1.
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    // Tested before the letters are compared, so a '*' in the pattern stays a wild card even where
    // the name holds a '*' too.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || sameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up here, and trailing stars may stand for nothing; anything else left in the
  // pattern means no match.
  return p == pattern.size();
}

bool isAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// An alias as text: NAME~N.EXT, with room for any number.
struct AliasText {
  std::array<char, kMaxName + 12> bytes{};
  size_t size = 0;
};

AliasText aliasText(const AliasBasis& basis, unsigned number) {
  // Ten digits are enough for a 32-bit number; they are stored lowest first and written out
  // backwards.
  char digits[12];
  size_t count = 0;
  // The body runs at least once, so number 0 still yields the digit "0".
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  size_t tail = count + 1;  // with the '~'
  // "LONGNAME" with 12 has a tail of 3 and keeps 5 characters: "LONGN~12". From seven digits on
  // nothing of the base is kept, and the test also stops the unsigned subtraction from wrapping.
  size_t keep = std::min<size_t>(basis.baseSize, tail >= kMaxBase ? 0 : kMaxBase - tail);
  AliasText text;
  auto put = [&text](char c) { text.bytes[text.size++] = c; };
  for (size_t i = 0; i < keep; ++i) put(basis.baseBytes[i]);
  put('~');
  while (count > 0) put(digits[--count]);
  if (basis.extensionSize != 0) {
    put('.');
    for (char c : basis.extension()) put(c);
  }
  return text;
}

}  // namespace

bool isNameCharacter(unsigned char c) { return kNameCharacters[c]; }

bool isValidName(std::string_view name) {
  // Splitting at the first dot leaves a second one in the extension, where the character check
  // refuses it.
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > kMaxBase || !allNameCharacters(base)) return false;
  if (dot == std::string_view::npos) return true;
  std::string_view extension = name.substr(dot + 1);
  // A dot with nothing after it is refused, so "README." must lose its dot before it gets here.
  return !extension.empty() && extension.size() <= kMaxExtension && allNameCharacters(extension);
}

std::optional<FixedName> fixedName(std::string_view text) {
  // Zero is the padding, so a text holding one could not be told from a shorter text.
  if (text.size() > kMaxName || text.find('\0') != std::string_view::npos) return std::nullopt;
  FixedName out;
  text.copy(out.bytes.data(), text.size());
  return out;
}

std::optional<FixedName> plainFixedName(std::string_view hostName) {
  if (hostName.size() > kMaxName) return std::nullopt;
  FixedName name;
  for (size_t i = 0; i < hostName.size(); ++i) name.bytes[i] = asciiUpper(hostName[i]);
  // Checks the full length of the host name instead of view(), which would stop at an embedded
  // zero byte and let the rest go unseen.
  if (!isValidName(std::string_view(name.bytes.data(), hostName.size()))) return std::nullopt;
  return name;
}

std::optional<std::string> plainName(std::string_view hostName) {
  std::optional<FixedName> name = plainFixedName(hostName);
  if (!name) return std::nullopt;
  return std::string(name->view());
}

AliasBasis aliasBasis(std::string_view hostName) {
  // Leading dots are skipped first, so ".profile" has the base PROFILE and no extension.
  size_t start = hostName.find_first_not_of('.');
  std::string_view name = start == std::string_view::npos ? std::string_view() : hostName.substr(start);
  // The last dot starts the extension: "archive.tar.gz" gives ARCHIVET and GZ.
  size_t dot = name.rfind('.');
  AliasBasis basis;
  basis.baseSize = aliasPart(name.substr(0, dot), basis.baseBytes.data(), kMaxBase);
  if (dot != std::string_view::npos)
    basis.extensionSize = aliasPart(name.substr(dot + 1), basis.extensionBytes.data(), kMaxExtension);
  // A name such as "..." leaves no characters, and the alias still needs a stem: "_~1".
  if (basis.baseSize == 0) basis.baseBytes[basis.baseSize++] = '_';
  return basis;
}

std::string aliasName(const AliasBasis& basis, unsigned number) {
  AliasText text = aliasText(basis, number);
  return std::string(text.bytes.data(), text.size);
}

FixedName aliasFixedName(const AliasBasis& basis, unsigned number) {
  AliasText text = aliasText(basis, number);
  FixedName name;
  // The bytes after the text stay zero, which the comparison over all twelve bytes relies on.
  // Numbers of up to seven digits give a text that fits.
  std::memcpy(name.bytes.data(), text.bytes.data(), std::min(text.size, kMaxName));
  return name;
}

std::optional<std::string> patternTemplate(std::string_view pattern) {
  size_t dot = pattern.find('.');
  std::string_view base = pattern.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : pattern.substr(dot + 1);
  // A second dot has to be caught here, because templateField skips whatever follows a '*', a dot
  // included.
  if (base.empty() || extension.find('.') != std::string_view::npos) return std::nullopt;
  std::string out;
  // The base goes in first, then the extension: "*.*" gives eleven '?', while "*" gives eight '?'
  // and three blanks, which match only names without an extension.
  if (!templateField(base, kMaxBase, out) || !templateField(extension, kMaxExtension, out)) return std::nullopt;
  return out;
}

TemplateForm templateFormOf(std::string_view name) {
  TemplateForm form;
  form.fill(' ');
  // Splitting these at the dot would leave an empty base, so they are copied whole.
  if (name == "." || name == "..") {
    name.copy(form.data(), name.size());
    return form;
  }
  size_t dot = name.find('.');
  // copy stops at the field width, so an overlong base or extension is cut, not refused.
  name.substr(0, dot).copy(form.data(), kMaxBase);
  if (dot != std::string_view::npos) name.substr(dot + 1).copy(form.data() + kMaxBase, kMaxExtension);
  return form;
}

std::string templateForm(std::string_view name) {
  TemplateForm form = templateFormOf(name);
  return std::string(form.data(), form.size());
}

bool matches(std::string_view patternTemplate, std::string_view name) {
  if (patternTemplate.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (patternTemplate[i] != '?' && patternTemplate[i] != name[i]) return false;
  return true;
}

bool isLongNamePattern(std::string_view pattern) {
  // Also refuses an empty pattern, which lets an empty longPattern_ mean "no long pattern".
  if (pattern.find_first_not_of('.') == std::string_view::npos) return false;
  for (char c : pattern) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\' || c == '/') return false;
  }
  return true;
}

bool matchesLongName(std::string_view pattern, std::string_view hostName) {
  // ASCII bytes are the same in UTF-8 and in code page 437, so such names need no conversion.
  if (isAscii(hostName)) return wildcardMatch(pattern, hostName);
  return wildcardMatch(pattern, cp437::fromUtf8(hostName));
}

std::optional<SearchPattern> SearchPattern::of(std::string_view pattern) {
  SearchPattern out;
  std::optional<std::string> dosTemplate = patternTemplate(pattern);
  out.dosPattern_ = dosTemplate.has_value();
  out.template_ = dosTemplate ? *dosTemplate : std::string(kTemplateSize, ' ');
  if (isLongNamePattern(pattern)) out.longPattern_ = pattern;
  // Either form is enough: "MY LETTER.TXT" is no template because of the blank, but is kept as a
  // long pattern.
  if (!out.dosPattern_ && out.longPattern_.empty()) return std::nullopt;
  return out;
}

bool SearchPattern::matches(std::string_view templateForm, std::string_view hostName) const {
  if (matchesDosName(templateForm)) return true;
  // With "*E*" the template has a blank extension, so "readme.txt" fails it and, being an 8.3
  // name, gets no second try; "my letter.txt" matches by the long pattern.
  return !longPattern_.empty() && !plainFixedName(hostName) && matchesLongName(longPattern_, hostName);
}

}  // namespace pc::dos_names
