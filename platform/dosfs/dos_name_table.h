#pragma once
// The DOS names of the entries of one host directory. A host name that is a
// valid 8.3 name in capitals keeps it; every other one gets an alias
// NAME~N.EXT. Names are given in a fixed order (plain names first, then
// aliases, each by host name), so a directory read for the first time always
// gets the same names. An alias once given stays bound to its host name for
// the life of the table, whatever appears or vanishes meanwhile; a plain name
// is given up only when its host entry has gone.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace pc {

class DosNameTable {
 public:
  struct Entry {
    std::string dosName;
    std::string hostName;
  };

  // Takes the host names now in the directory (each once); afterwards
  // `entries()` lists them, sorted by DOS name.
  void update(std::vector<std::string> hostNames);
  // Takes host names new to the directory (none of them listed now), as an
  // update with them added would, without going over the others.
  void add(const std::vector<std::string>& hostNames);

  const std::vector<Entry>& entries() const { return present_; }
  // The host name bound to a DOS name (in capitals), or nullptr. The host entry
  // may have gone since the last update.
  const std::string* hostName(const std::string& dosName) const;
  // The DOS name bound to a host name, or nullptr.
  const std::string* dosName(const std::string& hostName) const;

 private:
  // Up to this many new entries are put in their places in the listing;
  // more and it is sorted again.
  static constexpr size_t kFewEntries = 8;

  void bind(const std::string& hostName, const std::string& dosName);
  std::string newAlias(const std::string& hostName);
  // Names the entries of `hostNames` (sorted) that have no name yet.
  void name(const std::vector<std::string>& hostNames);
  void listPresent();
  static bool byDosName(const Entry& a, const Entry& b);
  // Names entries that were added to those of the last update.
  void addEntries(const std::vector<std::string>& added);
  // Gives up a DOS name (and the host's binding to it); the next binding.
  std::unordered_map<std::string, std::string>::iterator unbind(
      std::unordered_map<std::string, std::string>::iterator byDos);

  std::unordered_map<std::string, std::string> dosByHost_;
  std::unordered_map<std::string, std::string> hostByDos_;
  // The next number to try for an alias stem ("REPORT~" with its extension
  // and digit count): numbers only grow, so giving n aliases costs O(n).
  std::unordered_map<std::string, unsigned> nextNumber_;
  std::vector<Entry> present_;
  std::vector<std::string> listed_;       // the host names now present, sorted
  std::vector<std::string> lastListing_;  // as the host listed them last
};

}  // namespace pc
