#pragma once
// DOS 8.3 names: the characters a name may hold, the check of a name, the
// capitalised form a host name keeps, the basis of an alias, and wild card
// patterns in their eleven-character form.
#include <optional>
#include <string>
#include <string_view>

namespace pc::dos_names {

constexpr size_t kMaxBase = 8;
constexpr size_t kMaxExtension = 3;
constexpr size_t kMaxName = kMaxBase + 1 + kMaxExtension;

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

// The parts an alias of a host name is made from: the base (up to eight name
// characters) and the extension (up to three), capitalised, blanks and inner
// dots dropped, other characters DOS does not allow (a multi-byte UTF-8
// character counting as one) replaced by '_'.
struct AliasBasis {
  std::string base;
  std::string extension;
};
AliasBasis aliasBasis(std::string_view hostName);

// The alias NAME~N.EXT for the basis and a number: the base cut so that the
// whole stem fits in eight characters.
std::string aliasName(const AliasBasis& basis, unsigned number);

// A search pattern as DOS keeps it: eight characters of name and three of
// extension, blank-padded, '*' turned into '?' up to the end of its field.
// Nothing for a pattern that cannot be a DOS name (a field too long, several
// dots, a character DOS does not allow).
std::optional<std::string> patternTemplate(std::string_view pattern);

// A name (such as "README.TXT" or "..") in the eleven-character form of a
// pattern template.
std::string templateForm(std::string_view name);

// DOS matching: every '?' of the template matches any character, blanks
// included; every other character must be the same.
bool matches(std::string_view patternTemplate, std::string_view name);

}  // namespace pc::dos_names
