#pragma once
// DOS 8.3 names: the characters a name may hold, the check of a name, the
// capitalised form a host name keeps, the basis of an alias, and wild card
// patterns in their eleven-character form.
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace pc::dos_names {

constexpr size_t kMaxBase = 8;
constexpr size_t kMaxExtension = 3;
constexpr size_t kMaxName = kMaxBase + 1 + kMaxExtension;
constexpr size_t kTemplateSize = kMaxBase + kMaxExtension;

// Up to twelve bytes (a DOS name, or another short key) held in place and
// padded with zeros: made, compared and hashed without the heap. For text
// without zero bytes the byte order of two of them is that of their text.
struct FixedName {
  std::array<char, kMaxName> bytes{};
  std::string_view view() const { return {bytes.data(), ::strnlen(bytes.data(), bytes.size())}; }
  bool operator==(const FixedName& other) const { return std::memcmp(bytes.data(), other.bytes.data(), kMaxName) == 0; }
  bool operator<(const FixedName& other) const { return std::memcmp(bytes.data(), other.bytes.data(), kMaxName) < 0; }
};
// The text held, or nothing when it is longer than twelve bytes or holds a
// zero byte.
std::optional<FixedName> fixedName(std::string_view text);

// A name in the eleven-character form of a pattern template.
using TemplateForm = std::array<char, kTemplateSize>;

// The one table of characters a DOS name may hold (after capitalising):
// letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~. No blanks, no control
// characters, no bytes above 127.
bool isNameCharacter(unsigned char c);

// True for a name of one to eight name characters, optionally a dot and one to
// three more (already in capitals).
bool isValidName(std::string_view name);

// The DOS name a host name keeps as it is: the name in capitals when that is a
// valid 8.3 name, else nothing (the entry needs an alias).
std::optional<std::string> plainName(std::string_view hostName);
std::optional<FixedName> plainFixedName(std::string_view hostName);

// The parts an alias of a host name is made from: the base (up to eight name
// characters) and the extension (up to three), capitalised, blanks and inner
// dots dropped, other characters DOS does not allow (a multi-byte UTF-8
// character counting as one) replaced by '_'.
struct AliasBasis {
  std::array<char, kMaxBase> baseBytes{};
  std::array<char, kMaxExtension> extensionBytes{};
  uint8_t baseSize = 0;
  uint8_t extensionSize = 0;
  std::string_view base() const { return {baseBytes.data(), baseSize}; }
  std::string_view extension() const { return {extensionBytes.data(), extensionSize}; }
};
AliasBasis aliasBasis(std::string_view hostName);

// The alias NAME~N.EXT for the basis and a number: the base cut so that the
// whole stem fits in eight characters.
std::string aliasName(const AliasBasis& basis, unsigned number);
FixedName aliasFixedName(const AliasBasis& basis, unsigned number);

// A search pattern as DOS keeps it: eight characters of name and three of
// extension, blank-padded, '*' turned into '?' up to the end of its field.
// Nothing for a pattern that cannot be a DOS name (a field too long, several
// dots, a character DOS does not allow).
std::optional<std::string> patternTemplate(std::string_view pattern);

// A name (such as "README.TXT" or "..") in the eleven-character form of a
// pattern template.
std::string templateForm(std::string_view name);
TemplateForm templateFormOf(std::string_view name);

// DOS matching: every '?' of the template matches any character, blanks
// included; every other character must be the same.
bool matches(std::string_view patternTemplate, std::string_view name);

// A pattern for the host names that are no 8.3 names, matched as the systems
// that give DOS programs long names match them: any characters but control
// characters and separators (not dots alone), '*' for any run of characters,
// dots included, and '?' for any one; letters without regard to case, those
// of code page 437 included. The pattern is in code page 437, the host name
// in UTF-8 (a character the code page lacks is matched by '?' alone).
bool isLongNamePattern(std::string_view pattern);
bool matchesLongName(std::string_view pattern, std::string_view hostName);

// What a directory search matches. An entry matches by its DOS name, as DOS
// matches it; an entry whose host name is no valid 8.3 name in any case (a
// long name, several dots, a blank, ...) also by that host name, under the
// long-name rule above. An entry with an 8.3 host name matches exactly as
// on DOS.
class SearchPattern {
 public:
  // Nothing for a text that is neither a DOS pattern nor a long-name pattern.
  static std::optional<SearchPattern> of(std::string_view pattern);

  // The pattern template; eleven blanks, which no DOS name matches, for a
  // pattern that can only match long names.
  const std::string& dosTemplate() const { return template_; }
  bool matchesDosName(std::string_view templateForm) const {
    return dosPattern_ && dos_names::matches(template_, templateForm);
  }
  bool matches(std::string_view templateForm, std::string_view hostName) const;

 private:
  std::string template_;
  bool dosPattern_ = false;
  std::string longPattern_;
};

}  // namespace pc::dos_names
