#pragma once
// The DOS names of the entries of one host directory. A host name that is a
// valid 8.3 name in capitals keeps it; every other one gets an alias
// NAME~N.EXT. Names are given in a fixed order (plain names first, then
// aliases, each by host name), so a directory read for the first time always
// gets the same names. An alias once given stays bound to its host name for
// the life of the table, whatever appears or vanishes meanwhile; a plain name
// is given up only when its host entry has gone.
//
// Entries that come and go cost O(log n) each in a directory of n entries
// (hash lookups and one ordered insertion or removal), so a directory of
// hundreds of thousands of entries costs no more per change than a small one.
#include <cstdint>
#include <iterator>
#include <memory_resource>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace pc {

class DosNameTable {
 private:
  struct Binding {
    std::string dosName;   // the host entry's own DOS name, plain or alias
    bool present = false;  // false: gone, its alias kept for its return
  };
  using Bindings = std::pmr::unordered_map<std::string, Binding>;
  using Node = Bindings::value_type;
  struct ByDosName {
    bool operator()(const Node* a, const Node* b) const {
      return a->second.dosName != b->second.dosName ? a->second.dosName < b->second.dosName : a->first < b->first;
    }
  };
  using ListingSet = std::pmr::set<const Node*, ByDosName>;

 public:
  struct Entry {
    const std::string& dosName;
    const std::string& hostName;
  };

  // The entries present, by DOS name (then host name).
  class Listing {
   public:
    class iterator {
     public:
      using iterator_category = std::bidirectional_iterator_tag;
      using value_type = Entry;
      using difference_type = std::ptrdiff_t;
      using pointer = void;
      using reference = Entry;
      iterator() = default;
      explicit iterator(ListingSet::const_iterator at) : at_(at) {}
      Entry operator*() const { return Entry{(*at_)->second.dosName, (*at_)->first}; }
      iterator& operator++() {
        ++at_;
        return *this;
      }
      iterator operator++(int) { return iterator(at_++); }
      iterator& operator--() {
        --at_;
        return *this;
      }
      iterator operator--(int) { return iterator(at_--); }
      bool operator==(const iterator& other) const { return at_ == other.at_; }

     private:
      ListingSet::const_iterator at_;
    };
    explicit Listing(const ListingSet& set) : set_(set) {}
    iterator begin() const { return iterator(set_.begin()); }
    iterator end() const { return iterator(set_.end()); }
    size_t size() const { return set_.size(); }
    bool empty() const { return set_.empty(); }

   private:
    const ListingSet& set_;
  };

  DosNameTable() = default;
  DosNameTable(const DosNameTable&) = delete;  // the listing points into the bindings
  DosNameTable& operator=(const DosNameTable&) = delete;

  // Takes the host names now in the directory (each once); afterwards
  // `entries()` lists them, sorted by DOS name.
  void update(std::vector<std::string> hostNames);
  // Takes host names new to the directory (none of them listed now), as an
  // update with them added would, without going over the others.
  void add(std::vector<std::string> hostNames);
  // Takes host names that have gone from the directory (each listed now), as
  // an update without them would.
  void remove(const std::vector<std::string>& hostNames);

  Listing entries() const { return Listing(listing_); }
  // True for a host name listed now.
  bool present(const std::string& hostName) const;
  // The host name bound to a DOS name (in capitals), or nullptr. The host entry
  // may have gone since the last update.
  const std::string* hostName(const std::string& dosName) const;
  // The DOS name bound to a host name, or nullptr.
  const std::string* dosName(const std::string& hostName) const;

 private:
  std::string newAlias(const std::string& hostName);
  void bind(Node& node, const std::string& dosName);
  // Gives up a host entry's own DOS name; the entry is forgotten.
  void forget(const std::string& hostName);
  // Takes names of `removed` (gone now) and adds the plain names it frees to `freed`.
  void release(const std::vector<std::string>& removed, std::vector<std::string>& freed);
  // Names the entries of `added` (sorted, none present; the names are moved
  // into the table); adds to `unanswered` the plain names that may be left
  // to answer for them.
  void name(std::vector<std::string>&& added, std::vector<std::string>& unanswered);
  // A free plain name goes to the first present entry that has it in capitals
  // but is listed under an alias, so the name never means "absent".
  void answerToPlainNames(const std::vector<std::string>& plainNames);

  // The nodes of the tables below come from a pool: a directory of many
  // entries is named, and given back, without a call to the heap for each.
  std::pmr::unsynchronized_pool_resource pool_;
  Bindings bindings_{&pool_};  // by host name
  std::pmr::unordered_map<std::string, const std::string*> hostByDos_{&pool_};  // to the host names in bindings_
  // Present entries listed under an alias whose plain name is another's (or
  // was when they came), by that plain name.
  std::unordered_map<std::string, std::set<std::string>> aliasedTwins_;
  // The next number to try for an alias stem ("REPORT~" with its extension
  // and digit count): numbers only grow, so giving n aliases costs O(n).
  std::unordered_map<std::string, unsigned> nextNumber_;
  ListingSet listing_{&pool_};
};

}  // namespace pc
