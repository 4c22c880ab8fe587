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
// Beside its host name, an entry costs about 60 bytes once named (its
// binding, its places in the two hash tables and in the listing), and about
// as much again for a moment while a directory read for the first time is
// named.
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/name_arena.h"
#include "platform/dosfs/open_hash_table.h"
#include "platform/dosfs/ordered_ids.h"
#include "platform/dosfs/page_allocator.h"

namespace pc {

class DosNameTable {
 public:
  // A DOS name in the eleven-character form of a pattern template, as text.
  struct TemplateText {
    dos_names::TemplateForm form;
    operator std::string_view() const { return {form.data(), form.size()}; }
  };
  // Views into the table, valid until its next change, and the DOS name's
  // template form.
  struct Entry {
    std::string_view dosName;
    std::string_view hostName;
    TemplateText templateForm;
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
      iterator(const DosNameTable* table, OrderedIds::iterator at) : table_(table), at_(at) {}
      Entry operator*() const { return table_->entryOf(*at_); }
      iterator& operator++() {
        ++at_;
        return *this;
      }
      iterator operator++(int) { return iterator(table_, at_++); }
      iterator& operator--() {
        --at_;
        return *this;
      }
      iterator operator--(int) { return iterator(table_, at_--); }
      bool operator==(const iterator& other) const { return at_ == other.at_; }

     private:
      const DosNameTable* table_ = nullptr;
      OrderedIds::iterator at_;
    };
    explicit Listing(const DosNameTable& table) : table_(table) {}
    iterator begin() const { return iterator(&table_, table_.listing_.begin()); }
    iterator end() const { return iterator(&table_, table_.listing_.end()); }
    size_t size() const { return table_.listing_.size(); }
    bool empty() const { return table_.listing_.empty(); }

   private:
    const DosNameTable& table_;
  };

  DosNameTable() = default;
  DosNameTable(const DosNameTable&) = delete;  // the entries given out point into the bindings
  DosNameTable& operator=(const DosNameTable&) = delete;

  // Takes the host names now in the directory (each once; none holds a zero
  // byte or is longer than 65,535 bytes); afterwards `entries()` lists them,
  // sorted by DOS name. The table keeps copies of the names: the caller's
  // may go afterwards.
  void update(const std::vector<std::string_view>& hostNames);
  // The same, for names that lie in `storage`: the table takes both, and may
  // keep the names there instead of copying them.
  void update(std::vector<std::string_view>&& hostNames, NameArena&& storage);
  // Takes host names new to the directory (none of them listed now), as an
  // update with them added would, without going over the others.
  void add(const std::vector<std::string_view>& hostNames);
  // Takes host names that have gone from the directory (each listed now), as
  // an update without them would.
  void remove(const std::vector<std::string_view>& hostNames);

  Listing entries() const { return Listing(*this); }
  // True for a host name listed now.
  bool present(std::string_view hostName) const;
  // The host name bound to a DOS name (in capitals), or nothing. The host
  // entry may have gone since the last update.
  std::optional<std::string_view> hostName(std::string_view dosName) const;
  // The DOS name bound to a host name, or nothing.
  std::optional<std::string_view> dosName(std::string_view hostName) const;

 private:
  using Id = OrderedIds::Id;  // a binding's place
  static constexpr Id kNone = UINT32_MAX;
  using Names = std::vector<std::string_view>;
  using Ids = std::vector<Id, PageAllocator<Id>>;

  // A host entry and the DOS name it has. While a directory is named, the
  // place of the name holds what it is made from (see Naming).
  struct Binding {
    enum class Naming : uint8_t { Done, Plain, Alias, Twin };
    const char* hostBytes = nullptr;  // in the arena, followed by a zero byte
    uint32_t hostHash = 0;
    uint16_t hostSize = 0;
    uint8_t dosSize = 0;           // 0: no DOS name yet, or a free place
    bool present = false;          // false: gone, its alias kept for its return
    dos_names::FixedName dosName;  // its own DOS name, plain or alias
    // Plain: `dosName` holds the plain name it may keep; Alias: the basis of
    // its alias, packed; Twin: the same, for an entry whose plain name
    // another holds.
    Naming naming = Naming::Done;
    std::string_view hostName() const { return {hostBytes, hostSize}; }
    std::string_view dosNameText() const { return {dosName.bytes.data(), dosSize}; }
  };
  static_assert(sizeof(Binding) <= 32, "one for each entry of a large directory");
  // A binding by its host name.
  struct HostSlot {
    uint32_t hostHash = 0;
    Id idPlusOne = 0;
    bool empty() const { return idPlusOne == 0; }
    size_t hash() const { return hostHash; }
  };
  // The binding a DOS name leads to: the name is its own, or (kAnswers) the
  // plain name of its host name, which it answers to under an alias.
  struct HolderSlot {
    static constexpr uint32_t kAnswers = 1u << 31;
    uint32_t nameHash = 0;
    uint32_t held = 0;  // the binding's place + 1, and kAnswers
    bool empty() const { return held == 0; }
    size_t hash() const { return nameHash; }
    Id id() const { return (held & ~kAnswers) - 1; }
  };
  // A number by an alias stem.
  struct StemSlot {
    dos_names::FixedName stem;
    uint32_t next = 0;
    bool empty() const { return stem.bytes[0] == 0; }
    size_t hash() const;
  };

  Binding& binding(Id id) { return bindingChunks_[id / kChunkSize][id % kChunkSize]; }
  const Binding& binding(Id id) const { return bindingChunks_[id / kChunkSize][id % kChunkSize]; }
  Entry entryOf(Id id) const;
  // The order of the listing: by DOS name, then host name.
  bool listedBefore(Id a, Id b) const;
  // A binding of a host name not bound yet, already copied into the arena;
  // its place in `byHost_` is left to the caller.
  Id newBinding(std::string_view hostName, uint32_t hostHash);
  Id findHost(std::string_view hostName, uint32_t hostHash) const;

  // The binding a DOS name leads to, or kNone.
  Id holder(const dos_names::FixedName& dosName) const;
  // Whether a slot is the one of a DOS name.
  bool slotHolds(const HolderSlot& slot, const dos_names::FixedName& dosName) const;
  HolderSlot* holderSlot(const dos_names::FixedName& dosName, uint32_t nameHash);
  const HolderSlot* holderSlot(const dos_names::FixedName& dosName, uint32_t nameHash) const;
  // The slot that makes a binding the holder of a DOS name.
  HolderSlot holding(const dos_names::FixedName& dosName, Id id) const;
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
  void release(const Names& removed, std::vector<dos_names::FixedName>& freed);

  // Names the entries of `added` (none present); adds to `unanswered` the
  // plain names that may be left to answer for them. `inArena`: the names
  // lie in the table's arena already. In steps:
  void name(Names added, std::vector<dos_names::FixedName>& unanswered, bool inArena = false);
  // - the alias of a gone entry that one of them carries as its own name
  //   gives way, as it would in a naming of the whole directory;
  void giveWayToPlainNames(const Names& names);
  // - each is taken once, in byte order of the host names: a returning entry
  //   keeps its alias (and is in `returning`), a new one gets a binding (in
  //   `fresh`);
  void take(const Names& names, Ids& fresh, Ids& returning, std::vector<dos_names::FixedName>& unanswered);
  // - what each new one's name is made from is worked out;
  void workOutNames(const Ids& fresh);
  // - a new entry keeps its plain name where no other holds it; the others
  //   need an alias;
  Ids bindPlainNames(const Ids& fresh);
  // - aliases are numbered in that order;
  void bindAliases(const Ids& needAlias);
  // - entries left without a name are forgotten, twins noted, and the rest
  //   listed;
  void list(const Ids& fresh, const Ids& returning);
  // - and the new ones are found by their host names from then on.
  void findByHostName(const Ids& fresh);

  // A free plain name goes to the first present entry that has it in capitals
  // but is listed under an alias, so the name never means "absent".
  void answerToPlainNames(const std::vector<dos_names::FixedName>& plainNames);
  // Copies the names of the bindings in use into a new arena when most of
  // the old one is names forgotten.
  void compactNames();

  // The bindings, in chunks that never move (the entries given out point
  // into them); places of forgotten ones are used again.
  static constexpr size_t kChunkSize = 256;
  std::vector<std::unique_ptr<Binding[]>> bindingChunks_;
  Id bindingsMade_ = 0;
  std::vector<Id> freeBindings_;
  // The host names of the bindings, and how many of its bytes are still theirs.
  NameArena hostNames_;
  size_t hostNameBytesInUse_ = 0;
  OpenHashTable<HostSlot> byHost_;
  OpenHashTable<HolderSlot> holders_;  // DOS name -> binding (its own name, or a plain name it answers to)
  // Present entries listed under an alias whose plain name is another's (or
  // was when they came), by that plain name.
  std::unordered_map<std::string, std::set<std::string, std::less<>>> aliasedTwins_;
  // The next number to try for an alias stem ("REPORT~" with its extension
  // and digit count): numbers only grow, so giving n aliases costs O(n).
  OpenHashTable<StemSlot> nextNumber_;
  // The basis of the last alias given and its digit count: names read in
  // byte order often share one.
  dos_names::AliasBasis lastAliasBasis_;
  size_t lastAliasDigits_ = 1;
  // Aliases come from `nextNumber_`, so no two are the same; only a plain name
  // with a '~' (a host file named like an alias) can be one of them.
  bool plainNameLikeAlias_ = false;
  // The present entries, by DOS name.
  OrderedIds listing_;
};

}  // namespace pc
