#include "platform/dosfs/dos_name_table.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/dosfs/byte_order.h"
#include "platform/host/parallel_parts.h"
#include "platform/host/parallel_sort.h"

namespace pc {

using dos_names::FixedName;

namespace {

uint32_t hostHashOf(std::string_view hostName) {
  return static_cast<uint32_t>(std::hash<std::string_view>{}(hostName));
}

// The twelve bytes as two big-endian numbers: their order is that of the bytes.
std::pair<uint64_t, uint32_t> orderKey(const FixedName& name) {
  uint64_t high = 0;
  uint32_t low = 0;
  std::memcpy(&high, name.bytes.data(), sizeof high);
  std::memcpy(&low, name.bytes.data() + sizeof high, sizeof low);
  if constexpr (std::endian::native == std::endian::little) {
    high = __builtin_bswap64(high);
    low = __builtin_bswap32(low);
  }
  return {high, low};
}

}  // namespace

size_t DosNameTable::NameSlot::hash() const {
  uint64_t high = 0;
  uint32_t low = 0;
  std::memcpy(&high, name.bytes.data(), sizeof high);
  std::memcpy(&low, name.bytes.data() + sizeof high, sizeof low);
  uint64_t h = (high ^ (static_cast<uint64_t>(low) << 21)) * 0x9E3779B97F4A7C15ULL;
  h ^= h >> 29;
  h = (h + low) * 0xBF58476D1CE4E5B9ULL;
  return static_cast<size_t>(h ^ (h >> 32));
}

DosNameTable::Id DosNameTable::newBinding(std::string_view hostName, uint32_t hostHash) {
  // The name is in the arena already.
  Id id;
  if (!freeBindings_.empty()) {
    id = freeBindings_.back();
    freeBindings_.pop_back();
  } else {
    if (bindingsMade_ % kChunkSize == 0) bindingChunks_.push_back(std::make_unique<Binding[]>(kChunkSize));
    id = bindingsMade_++;
  }
  Binding& made = binding(id);
  made.hostBytes = hostName.data();
  made.hostSize = static_cast<uint32_t>(hostName.size());
  made.hostHash = hostHash;
  hostNameBytesInUse_ += hostName.size() + 1;
  return id;
}

DosNameTable::Id DosNameTable::findHost(std::string_view hostName, uint32_t hostHash) const {
  const HostSlot* slot = byHost_.find(hostHash, [&](const HostSlot& candidate) {
    return candidate.hostHash == hostHash && binding(candidate.idPlusOne - 1).hostName() == hostName;
  });
  return slot ? slot->idPlusOne - 1 : kNone;
}

DosNameTable::Id DosNameTable::holder(const FixedName& dosName) const {
  const NameSlot* slot = holders_.find(NameSlot{dosName}.hash(), [&](const NameSlot& s) { return s.name == dosName; });
  return slot ? slot->value : kNone;
}

void DosNameTable::setHolder(const FixedName& dosName, Id id) {
  NameSlot wanted{dosName, id};
  if (NameSlot* slot = holders_.find(wanted.hash(), [&](const NameSlot& s) { return s.name == dosName; }))
    slot->value = id;
  else
    holders_.insert(wanted);
}

void DosNameTable::dropHolder(const FixedName& dosName) {
  holders_.erase(NameSlot{dosName}.hash(), [&](const NameSlot& s) { return s.name == dosName; });
}

void DosNameTable::notePlainName(const FixedName& plainName) {
  if (plainName.view().find('~') != std::string_view::npos) plainNameLikeAlias_ = true;
}

unsigned DosNameTable::newAliasNumber(const dos_names::AliasBasis& basis) {
  // Numbers of fewer digits than the last alias of this basis took are all
  // taken: they only grow.
  size_t digits = 1;
  unsigned first = 1;
  if (basis.base() == lastAliasBasis_.base() && basis.extension() == lastAliasBasis_.extension())
    for (; digits < lastAliasDigits_; ++digits) first *= 10;
  for (; digits < dos_names::kMaxBase; ++digits, first *= 10) {
    // The numbers of this many digits share the stem cut to what is left of
    // the eight characters: the key is the digit count, that stem, a zero
    // byte and the extension.
    NameSlot stem;
    size_t length = 0;
    stem.name.bytes[length++] = static_cast<char>('0' + digits);
    length += basis.base().copy(stem.name.bytes.data() + length, dos_names::kMaxBase - 1 - digits);
    ++length;  // the zero byte
    basis.extension().copy(stem.name.bytes.data() + length, dos_names::kMaxExtension);
    size_t hash = stem.hash();
    NameSlot* slot = nextNumber_.find(hash, [&](const NameSlot& s) { return s.name == stem.name; });
    if (!slot) {
      stem.value = first;
      slot = &nextNumber_.insert(stem);
    }
    unsigned& next = slot->value;
    for (; next < first * 10; ++next) {
      if (plainNameLikeAlias_ && holder(dos_names::aliasFixedName(basis, next)) != kNone) continue;
      lastAliasBasis_ = basis;
      lastAliasDigits_ = digits;
      return next++;
    }
  }
  return 0;  // ten million aliases of one stem: cannot happen in a directory
}

void DosNameTable::bind(Id id, const FixedName& dosName) {
  Binding& named = binding(id);
  named.fixedDosName = dosName;
  named.dosSize = static_cast<uint8_t>(dosName.view().size());
  named.templateForm = dos_names::templateFormOf(named.dosName());
}

void DosNameTable::forget(Id id) {
  Binding& gone = binding(id);
  if (gone.dosSize != 0 && holder(gone.fixedDosName) == id) dropHolder(gone.fixedDosName);
  byHost_.erase(gone.hostHash, [id](const HostSlot& s) { return s.idPlusOne == id + 1; });
  hostNameBytesInUse_ -= gone.hostSize + 1;
  gone = Binding();
  freeBindings_.push_back(id);
}

void DosNameTable::compactNames() {
  // At most half of the arena wasted, and never less than a block's worth.
  if (hostNames_.bytes() <= 2 * hostNameBytesInUse_ + 64 * 1024) return;
  NameArena kept;
  for (Id id = 0; id < bindingsMade_; ++id) {
    Binding& held = binding(id);
    if (!held.hostBytes) continue;
    held.hostBytes = kept.copy(held.hostName()).data();
  }
  hostNames_ = std::move(kept);
}

void DosNameTable::update(const std::vector<std::string_view>& hostNames) { update(hostNames, NameArena()); }

void DosNameTable::update(const std::vector<std::string_view>& hostNames, NameArena&& storage) {
  // The new names first, then the names listed now, each marked as seen by this reading.
  if (++readings_ == 0) {  // the marks start again
    for (Id id = 0; id < bindingsMade_; ++id) binding(id).seen = 0;
    readings_ = 1;
  }
  std::vector<std::string_view> newNames;
  std::vector<std::string_view> removed;
  const std::vector<std::string_view>* toName = &hostNames;
  if (!listing_.empty()) {
    size_t stillHere = 0;
    for (std::string_view host : hostNames) {
      Id id = findHost(host, hostHashOf(host));
      if (id == kNone || !binding(id).present) {
        newNames.push_back(host);
        continue;
      }
      if (binding(id).seen != readings_) ++stillHere;
      binding(id).seen = readings_;
    }
    if (stillHere < listing_.size())
      for (const Binding* listed : listing_)
        if (listed->seen != readings_) removed.push_back(listed->hostName());
    toName = &newNames;
  }
  if (toName->empty() && removed.empty()) return;  // read again without a change
  // The storage is kept when most of its names are new (a first reading).
  bool keepStorage = storage.bytes() != 0 && toName->size() * 2 >= hostNames.size();
  if (keepStorage) hostNames_.adopt(std::move(storage));
  // The outcome is that of naming the whole directory afresh with the
  // bindings it had: the names of gone entries are given up first, and the
  // plain names they free go to entries here only after the new ones have
  // been named.
  std::vector<FixedName> freed;
  release(removed, freed);
  name(*toName, freed, keepStorage);
  answerToPlainNames(freed);
  compactNames();
}

void DosNameTable::add(const std::vector<std::string_view>& hostNames) {
  std::vector<FixedName> freed;
  name(hostNames, freed);
  answerToPlainNames(freed);
  compactNames();
}

void DosNameTable::remove(const std::vector<std::string_view>& hostNames) {
  std::vector<FixedName> freed;
  release(hostNames, freed);
  answerToPlainNames(freed);
  compactNames();
}

void DosNameTable::release(const std::vector<std::string_view>& removed, std::vector<FixedName>& freed) {
  // The names may lie in the arena: forgotten ones stay there until the
  // arena is compacted, after the release.
  for (std::string_view host : removed) {
    Id id = findHost(host, hostHashOf(host));
    if (id == kNone || !binding(id).present) continue;
    Binding& gone = binding(id);
    listing_.erase(&gone);
    gone.present = false;
    std::optional<FixedName> plain = dos_names::plainFixedName(host);
    if (plain) {
      if (auto twins = aliasedTwins_.find(std::string(plain->view())); twins != aliasedTwins_.end()) {
        if (auto twin = twins->second.find(host); twin != twins->second.end()) twins->second.erase(twin);
        if (twins->second.empty()) aliasedTwins_.erase(twins);
      }
      if (holder(*plain) == id) {
        freed.push_back(*plain);
        if (gone.fixedDosName == *plain) {
          forget(id);  // a plain name is given up with its entry
          continue;
        }
        dropHolder(*plain);
      }
    }
    // The alias stays, unless an entry here carries it as its own name.
    if (aliasedTwins_.count(std::string(gone.dosName()))) {
      freed.push_back(gone.fixedDosName);
      forget(id);
    }
  }
}

void DosNameTable::name(const std::vector<std::string_view>& added, std::vector<FixedName>& unanswered, bool inArena) {
  // With no binding yet (a directory read for the first time), no name can
  // be known already, and a name listed twice lies beside its twin in byte
  // order: no lookup of the host names is needed.
  const bool firstNaming = byHost_.size() == 0;
  // The names, copied into the arena in the order given unless they lie
  // there already (a name listed twice or here already wastes its bytes
  // until the arena is compacted).
  std::vector<std::string_view> copies;
  if (!inArena) {
    copies.reserve(added.size());
    for (std::string_view host : added) copies.push_back(hostNames_.copy(host));
  }
  const std::vector<std::string_view>& names = inArena ? added : copies;
  // Named in byte order of the host names: the name in capitals comes before
  // its other spellings, so of names that differ only in case it keeps the
  // plain name, and aliases are numbered in that order. What each entry's
  // name is made from is worked out in that order, and the naming then goes
  // through memory in turn.
  struct Incoming {
    std::string_view hostName;  // in the arena
    uint32_t hostHash;
    std::optional<FixedName> plain;
    dos_names::AliasBasis alias;  // for one with no plain name
    Id id = kNone;                // none: not named here (listed twice)
  };
  const std::vector<uint32_t> order = byteOrder(names);
  std::vector<Incoming, LargeAllocator<Incoming>> incoming(order.size());
  // Each entry's parts are its own: a large directory's are worked out in
  // parts side by side. Each name lies elsewhere: its view is fetched sixteen
  // entries ahead, and the bytes it points to eight ahead.
  const unsigned parts = partsFor(order.size(), 16384);
  runInParts(parts, [&](unsigned part) {
    const auto [first, last] = partRange(order.size(), parts, part);
    constexpr size_t kAhead = 8;
    for (size_t k = first; k < last; ++k) {
      if (k + 2 * kAhead < last) __builtin_prefetch(&names[order[k + 2 * kAhead]]);
      if (k + kAhead < last) {
        std::string_view ahead = names[order[k + kAhead]];
        __builtin_prefetch(ahead.data());
        __builtin_prefetch(ahead.data() + ahead.size() - 1);
      }
      Incoming& entry = incoming[k];
      entry.hostName = names[order[k]];
      entry.hostHash = hostHashOf(entry.hostName);
      entry.plain = dos_names::plainFixedName(entry.hostName);
      if (!entry.plain) entry.alias = dos_names::aliasBasis(entry.hostName);
    }
  });
  // What a full naming would undo for these entries: the alias of a gone
  // entry that one of them carries as its own name gives way.
  if (holders_.size() != 0)
    for (const Incoming& entry : incoming) {
      if (!entry.plain) continue;
      Id holding = holder(*entry.plain);
      if (holding != kNone && !binding(holding).present) forget(holding);
    }
  holders_.reserve(holders_.size() + incoming.size());
  std::vector<HostSlot, LargeAllocator<HostSlot>> newHosts;
  std::vector<Incoming*> needAlias;
  for (size_t k = 0; k < incoming.size(); ++k) {
    Incoming& entry = incoming[k];
    const Incoming* before = k > 0 ? &incoming[k - 1] : nullptr;
    if (before && before->hostHash == entry.hostHash && before->hostName == entry.hostName) continue;  // listed twice
    Id id = firstNaming ? kNone : findHost(entry.hostName, entry.hostHash);
    bool isNew = id == kNone;
    if (!isNew && binding(id).present) continue;  // listed twice
    if (isNew) {
      id = newBinding(entry.hostName, entry.hostHash);
      newHosts.push_back(HostSlot{entry.hostHash, id + 1});
    }
    binding(id).present = true;
    entry.id = id;
    const std::optional<FixedName>& plain = entry.plain;
    if (!isNew) {
      // A returning entry keeps its alias, and answers to its plain name if that is free.
      if (plain) unanswered.push_back(*plain);
    } else if (plain && holder(*plain) == kNone) {
      bind(id, *plain);
      holders_.insert(NameSlot{*plain, id});
      notePlainName(*plain);
    } else {
      needAlias.push_back(&entry);
    }
  }
  byHost_.insertAll(newHosts);
  // Aliases come from their stems' numbers, one after another; the names
  // made of the numbers are each entry's own, and are made in parts side by
  // side. None of them is held by another alias: they go into `holders_`
  // together.
  std::vector<unsigned, LargeAllocator<unsigned>> numbers(needAlias.size());
  for (size_t k = 0; k < needAlias.size(); ++k) {
    Incoming& entry = *needAlias[k];
    if (entry.plain) entry.alias = dos_names::aliasBasis(entry.hostName);
    numbers[k] = newAliasNumber(entry.alias);
  }
  std::vector<NameSlot, LargeAllocator<NameSlot>> aliases(needAlias.size());
  const unsigned aliasParts = partsFor(needAlias.size(), 16384);
  runInParts(aliasParts, [&](unsigned part) {
    const auto [first, last] = partRange(needAlias.size(), aliasParts, part);
    for (size_t k = first; k < last; ++k) {
      if (numbers[k] == 0) continue;  // none left: the entry is forgotten below
      const Incoming& entry = *needAlias[k];
      FixedName alias = dos_names::aliasFixedName(entry.alias, numbers[k]);
      bind(entry.id, alias);
      aliases[k] = NameSlot{alias, entry.id};
    }
  });
  std::erase_if(aliases, [](const NameSlot& slot) { return slot.empty(); });
  holders_.insertAll(aliases);
  // Sorted by the DOS name as two numbers beside each entry, so the sort
  // rarely leaves the vector.
  struct Listed {
    std::pair<uint64_t, uint32_t> dosName;
    const Binding* binding;
    bool operator<(const Listed& other) const {
      return dosName != other.dosName ? dosName < other.dosName : binding->hostName() < other.binding->hostName();
    }
  };
  std::vector<Listed, LargeAllocator<Listed>> listed;
  listed.reserve(incoming.size());
  for (const Incoming& entry : incoming) {
    if (entry.id == kNone) continue;
    const Binding& bound = binding(entry.id);
    if (bound.dosSize == 0) {  // no alias left for it
      forget(entry.id);
      continue;
    }
    if (entry.plain && !(*entry.plain == bound.fixedDosName))
      aliasedTwins_[std::string(entry.plain->view())].insert(std::string(bound.hostName()));
    listed.push_back({orderKey(bound.fixedDosName), &bound});
  }
  // Many at once (a directory read for the first time) go in in order, each
  // beside the one before.
  sortInParts(listed, partsFor(listed.size(), 16384), std::less<>(),
              [](Listed* first, Listed* last) { std::sort(first, last); });
  auto hint = listing_.end();
  // Each binding lies elsewhere: the next ones are fetched ahead.
  for (size_t k = 0; k < listed.size(); ++k) {
    if (k + 8 < listed.size()) __builtin_prefetch(listed[k + 8].binding);
    hint = listing_.insert(hint, listed[k].binding);
  }
}

void DosNameTable::answerToPlainNames(const std::vector<FixedName>& plainNames) {
  for (const FixedName& plain : plainNames) {
    if (holder(plain) != kNone) continue;
    auto twins = aliasedTwins_.find(std::string(plain.view()));
    if (twins == aliasedTwins_.end()) continue;
    const std::string& first = *twins->second.begin();
    setHolder(plain, findHost(first, hostHashOf(first)));
    notePlainName(plain);
  }
}

bool DosNameTable::present(std::string_view hostName) const {
  Id id = findHost(hostName, hostHashOf(hostName));
  return id != kNone && binding(id).present;
}

std::optional<std::string_view> DosNameTable::hostName(std::string_view dosName) const {
  std::optional<FixedName> name = dos_names::fixedName(dosName);
  if (!name || name->bytes[0] == 0) return std::nullopt;
  Id id = holder(*name);
  if (id == kNone) return std::nullopt;
  return binding(id).hostName();
}

std::optional<std::string_view> DosNameTable::dosName(std::string_view hostName) const {
  Id id = findHost(hostName, hostHashOf(hostName));
  if (id == kNone) return std::nullopt;
  return binding(id).dosName();
}

}  // namespace pc
