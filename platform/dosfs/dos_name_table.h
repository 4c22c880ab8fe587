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
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/name_arena.h"
#include "platform/dosfs/node_pool.h"
#include "platform/dosfs/open_hash_table.h"

namespace pc {

class DosNameTable {
 private:
  struct Binding {
    const char* hostBytes = nullptr;  // in the arena, followed by a zero byte
    uint32_t hostSize = 0;
    uint32_t hostHash = 0;
    dos_names::FixedName fixedDosName;  // the host entry's own DOS name, plain or alias
    dos_names::TemplateForm templateForm{};
    uint8_t dosSize = 0;   // 0: no DOS name yet, or a free place
    bool present = false;  // false: gone, its alias kept for its return
    uint32_t seen = 0;     // the full reading that last listed it
    std::string_view hostName() const { return {hostBytes, hostSize}; }
    std::string_view dosName() const { return {fixedDosName.bytes.data(), dosSize}; }
  };
  struct ByListingOrder {
    bool operator()(const Binding* a, const Binding* b) const {
      return a->fixedDosName == b->fixedDosName ? a->hostName() < b->hostName() : a->fixedDosName < b->fixedDosName;
    }
  };
  using ListingSet = std::pmr::set<const Binding*, ByListingOrder>;

 public:
  // Views into the table, valid until its next change.
  struct Entry {
    std::string_view dosName;
    std::string_view hostName;
    std::string_view templateForm;  // the DOS name in the eleven-character form of a pattern template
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
      Entry operator*() const {
        const Binding& binding = **at_;
        return Entry{binding.dosName(), binding.hostName(),
                     std::string_view(binding.templateForm.data(), binding.templateForm.size())};
      }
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

  // Takes the host names now in the directory (each once; no host name
  // holds a zero byte); afterwards `entries()` lists them, sorted by DOS name.
  // The table keeps copies of the names: the caller's may go afterwards.
  void update(const std::vector<std::string_view>& hostNames);
  // The same, for names that lie in `storage`: the table may keep them
  // there instead of copying them.
  void update(const std::vector<std::string_view>& hostNames, NameArena&& storage);
  // Takes host names new to the directory (none of them listed now), as an
  // update with them added would, without going over the others.
  void add(const std::vector<std::string_view>& hostNames);
  // Takes host names that have gone from the directory (each listed now), as
  // an update without them would.
  void remove(const std::vector<std::string_view>& hostNames);

  Listing entries() const { return Listing(listing_); }
  // True for a host name listed now.
  bool present(std::string_view hostName) const;
  // The host name bound to a DOS name (in capitals), or nothing. The host
  // entry may have gone since the last update.
  std::optional<std::string_view> hostName(std::string_view dosName) const;
  // The DOS name bound to a host name, or nothing.
  std::optional<std::string_view> dosName(std::string_view hostName) const;

 private:
  using Id = uint32_t;  // a binding's place
  static constexpr Id kNone = UINT32_MAX;

  // A binding by its host name.
  struct HostSlot {
    uint32_t hostHash = 0;
    Id idPlusOne = 0;
    bool empty() const { return idPlusOne == 0; }
    size_t hash() const { return hostHash; }
  };
  // A number by a fixed name (a DOS name, or an alias stem).
  struct NameSlot {
    dos_names::FixedName name;
    uint32_t value = 0;
    bool empty() const { return name.bytes[0] == 0; }
    size_t hash() const;
  };

  Binding& binding(Id id) { return bindingChunks_[id / kChunkSize][id % kChunkSize]; }
  const Binding& binding(Id id) const { return bindingChunks_[id / kChunkSize][id % kChunkSize]; }
  // A binding of a host name not bound yet, already copied into the arena;
  // its place in `byHost_` is left to the caller.
  Id newBinding(std::string_view hostName, uint32_t hostHash);
  Id findHost(std::string_view hostName, uint32_t hostHash) const;
  // The binding a DOS name leads to, or kNone.
  Id holder(const dos_names::FixedName& dosName) const;
  void setHolder(const dos_names::FixedName& dosName, Id id);
  void dropHolder(const dos_names::FixedName& dosName);

  // The number of the next alias of the basis, its stem's counter moved on
  // past it; 0 when none is left.
  unsigned newAliasNumber(const dos_names::AliasBasis& basis);
  // Gives a host entry a DOS name that leads nowhere yet; its place in
  // `holders_` is left to the caller.
  void bind(Id id, const dos_names::FixedName& dosName);
  // Notes a plain name put in `holders_`: one that looks like an alias means
  // new aliases must be checked against the names held.
  void notePlainName(const dos_names::FixedName& plainName);
  // Gives up a host entry's own DOS name; the entry is forgotten.
  void forget(Id id);
  // Takes names of `removed` (gone now) and adds the plain names it frees to `freed`.
  void release(const std::vector<std::string_view>& removed, std::vector<dos_names::FixedName>& freed);
  // Names the entries of `added` (none present); adds to `unanswered` the
  // plain names that may be left to answer for them. `inArena`: the names
  // lie in the table's arena already.
  void name(const std::vector<std::string_view>& added, std::vector<dos_names::FixedName>& unanswered,
            bool inArena = false);
  // A free plain name goes to the first present entry that has it in capitals
  // but is listed under an alias, so the name never means "absent".
  void answerToPlainNames(const std::vector<dos_names::FixedName>& plainNames);
  // Copies the names of the bindings in use into a new arena when most of
  // the old one is names forgotten.
  void compactNames();

  // The bindings, in chunks that never move (the listing and the entries
  // given out point into them); places of forgotten ones are used again.
  static constexpr size_t kChunkSize = 256;
  std::vector<std::unique_ptr<Binding[]>> bindingChunks_;
  Id bindingsMade_ = 0;
  std::vector<Id> freeBindings_;
  // The host names of the bindings, and how many of its bytes are still theirs.
  NameArena hostNames_;
  size_t hostNameBytesInUse_ = 0;
  OpenHashTable<HostSlot> byHost_;
  OpenHashTable<NameSlot> holders_;  // DOS name -> binding (its own name, or a plain name it answers to)
  // Present entries listed under an alias whose plain name is another's (or
  // was when they came), by that plain name.
  std::unordered_map<std::string, std::set<std::string, std::less<>>> aliasedTwins_;
  // The next number to try for an alias stem ("REPORT~" with its extension
  // and digit count): numbers only grow, so giving n aliases costs O(n).
  OpenHashTable<NameSlot> nextNumber_;
  // The basis of the last alias given and its digit count: names read in
  // byte order often share one.
  dos_names::AliasBasis lastAliasBasis_;
  size_t lastAliasDigits_ = 1;
  // Aliases come from `nextNumber_`, so no two are the same; only a plain name
  // with a '~' (a host file named like an alias) can be one of them.
  bool plainNameLikeAlias_ = false;
  uint32_t readings_ = 0;
  // The listing's nodes come from a pool of their own: a directory of many
  // entries is listed, and given back, without a call to the heap or a
  // search of the pool for each.
  NodePool pool_;
  ListingSet listing_{&pool_};
};

}  // namespace pc
