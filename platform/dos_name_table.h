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

  const std::vector<Entry>& entries() const { return present_; }
  // The host name bound to a DOS name (in capitals), or nullptr. The host entry
  // may have gone since the last update.
  const std::string* hostName(const std::string& dosName) const;
  // The DOS name bound to a host name, or nullptr.
  const std::string* dosName(const std::string& hostName) const;

 private:
  void bind(const std::string& hostName, const std::string& dosName);
  std::string newAlias(const std::string& hostName);

  std::unordered_map<std::string, std::string> dosByHost_;
  std::unordered_map<std::string, std::string> hostByDos_;
  // The next number to try for an alias stem ("REPORT~" with its extension
  // and digit count): numbers only grow, so giving n aliases costs O(n).
  std::unordered_map<std::string, unsigned> nextNumber_;
  std::vector<Entry> present_;
};

}  // namespace pc
