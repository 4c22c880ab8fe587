#include "platform/dosfs/dos_name_table.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/dosfs/byte_order.h"
#include "platform/host/parallel_parts.h"
#include "platform/host/parallel_sort.h"

namespace pc {

using dos_names::AliasBasis;
using dos_names::FixedName;

namespace {

uint32_t hostHashOf(std::string_view hostName) {
  return static_cast<uint32_t>(std::hash<std::string_view>{}(hostName));
}

// The twelve bytes as two numbers, mixed.
uint64_t mixedHash(const FixedName& name) {
  uint64_t high = 0;
  uint32_t low = 0;
  std::memcpy(&high, name.bytes.data(), sizeof high);
  std::memcpy(&low, name.bytes.data() + sizeof high, sizeof low);
  uint64_t h = (high ^ (static_cast<uint64_t>(low) << 21)) * 0x9E3779B97F4A7C15ULL;
  h ^= h >> 29;
  h = (h + low) * 0xBF58476D1CE4E5B9ULL;
  return h ^ (h >> 32);
}

uint32_t nameHashOf(const FixedName& name) { return static_cast<uint32_t>(mixedHash(name)); }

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

// The basis of an alias in the twelve bytes of a name, while the alias is not
// made yet: the base in the first eight, the extension in the next three,
// and the two sizes in the last.
FixedName packBasis(const AliasBasis& basis) {
  FixedName packed;
  std::memcpy(packed.bytes.data(), basis.baseBytes.data(), dos_names::kMaxBase);
  std::memcpy(packed.bytes.data() + dos_names::kMaxBase, basis.extensionBytes.data(), dos_names::kMaxExtension);
  packed.bytes[dos_names::kMaxName - 1] = static_cast<char>(basis.baseSize | basis.extensionSize << 4);
  return packed;
}

AliasBasis unpackBasis(const FixedName& packed) {
  AliasBasis basis;
  std::memcpy(basis.baseBytes.data(), packed.bytes.data(), dos_names::kMaxBase);
  std::memcpy(basis.extensionBytes.data(), packed.bytes.data() + dos_names::kMaxBase, dos_names::kMaxExtension);
  const auto sizes = static_cast<uint8_t>(packed.bytes[dos_names::kMaxName - 1]);
  basis.baseSize = sizes & 0x0F;
  basis.extensionSize = sizes >> 4;
  return basis;
}

// A large directory's entries are worked on in parts side by side, of at
// least this many each.
constexpr size_t kEntriesPerPart = 16384;

}  // namespace

size_t DosNameTable::StemSlot::hash() const { return static_cast<size_t>(mixedHash(stem)); }

DosNameTable::Entry DosNameTable::entryOf(Id id) const {
  const Binding& listed = binding(id);
  return Entry{listed.dosNameText(), listed.hostName(), TemplateText{dos_names::templateFormOf(listed.dosNameText())}};
}

bool DosNameTable::listedBefore(Id a, Id b) const {
  const Binding& first = binding(a);
  const Binding& second = binding(b);
  return first.dosName == second.dosName ? first.hostName() < second.hostName() : first.dosName < second.dosName;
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
  made.hostSize = static_cast<uint16_t>(hostName.size());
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

bool DosNameTable::slotHolds(const HolderSlot& slot, const FixedName& dosName) const {
  const Binding& held = binding(slot.id());
  if (!(slot.held & HolderSlot::kAnswers)) return held.dosName == dosName;
  std::optional<FixedName> plain = dos_names::plainFixedName(held.hostName());
  return plain && *plain == dosName;
}

const DosNameTable::HolderSlot* DosNameTable::holderSlot(const FixedName& dosName, uint32_t nameHash) const {
  return holders_.find(nameHash,
                       [&](const HolderSlot& slot) { return slot.nameHash == nameHash && slotHolds(slot, dosName); });
}

DosNameTable::HolderSlot* DosNameTable::holderSlot(const FixedName& dosName, uint32_t nameHash) {
  return const_cast<HolderSlot*>(std::as_const(*this).holderSlot(dosName, nameHash));
}

DosNameTable::HolderSlot DosNameTable::holding(const FixedName& dosName, Id id) const {
  const uint32_t answers = binding(id).dosName == dosName ? 0 : HolderSlot::kAnswers;
  return HolderSlot{nameHashOf(dosName), (id + 1) | answers};
}

DosNameTable::Id DosNameTable::holder(const FixedName& dosName) const {
  const HolderSlot* slot = holderSlot(dosName, nameHashOf(dosName));
  return slot ? slot->id() : kNone;
}

void DosNameTable::setHolder(const FixedName& dosName, Id id) {
  if (HolderSlot* slot = holderSlot(dosName, nameHashOf(dosName)))
    *slot = holding(dosName, id);
  else
    holders_.insert(holding(dosName, id));
}

void DosNameTable::dropHolder(const FixedName& dosName) {
  const uint32_t nameHash = nameHashOf(dosName);
  holders_.erase(nameHash,
                 [&](const HolderSlot& slot) { return slot.nameHash == nameHash && slotHolds(slot, dosName); });
}

void DosNameTable::notePlainName(const FixedName& plainName) {
  if (plainName.view().find('~') != std::string_view::npos) plainNameLikeAlias_ = true;
}

unsigned DosNameTable::newAliasNumber(const AliasBasis& basis) {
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
    StemSlot stem;
    size_t length = 0;
    stem.stem.bytes[length++] = static_cast<char>('0' + digits);
    length += basis.base().copy(stem.stem.bytes.data() + length, dos_names::kMaxBase - 1 - digits);
    ++length;  // the zero byte
    basis.extension().copy(stem.stem.bytes.data() + length, dos_names::kMaxExtension);
    size_t hash = stem.hash();
    StemSlot* slot = nextNumber_.find(hash, [&](const StemSlot& s) { return s.stem == stem.stem; });
    if (!slot) {
      stem.next = first;
      slot = &nextNumber_.insert(stem);
    }
    unsigned& next = slot->next;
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
  named.dosName = dosName;
  named.dosSize = static_cast<uint8_t>(dosName.view().size());
}

void DosNameTable::forget(Id id) {
  Binding& gone = binding(id);
  if (gone.dosSize != 0 && holder(gone.dosName) == id) dropHolder(gone.dosName);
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

void DosNameTable::update(const std::vector<std::string_view>& hostNames) { update(Names(hostNames), NameArena()); }

void DosNameTable::update(std::vector<std::string_view>&& hostNames, NameArena&& storage) {
  // The new names first, then the names listed now that this reading did not list.
  const bool firstReading = listing_.empty();
  Names newNames;
  Names removed;
  if (!firstReading) {
    std::vector<bool> seen(bindingsMade_);
    size_t stillHere = 0;
    for (std::string_view host : hostNames) {
      Id id = findHost(host, hostHashOf(host));
      if (id == kNone || !binding(id).present) {
        newNames.push_back(host);
        continue;
      }
      if (!seen[id]) ++stillHere;
      seen[id] = true;
    }
    if (stillHere < listing_.size())
      for (Id listed : listing_)
        if (!seen[listed]) removed.push_back(binding(listed).hostName());
  }
  Names& toName = firstReading ? hostNames : newNames;
  if (toName.empty() && removed.empty()) return;  // read again without a change
  // The storage is kept when most of its names are new (a first reading).
  bool keepStorage = storage.bytes() != 0 && toName.size() * 2 >= hostNames.size();
  if (keepStorage) hostNames_.adopt(std::move(storage));
  // The outcome is that of naming the whole directory afresh with the
  // bindings it had: the names of gone entries are given up first, and the
  // plain names they free go to entries here only after the new ones have
  // been named.
  std::vector<FixedName> freed;
  release(removed, freed);
  name(std::move(toName), freed, keepStorage);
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

void DosNameTable::release(const Names& removed, std::vector<FixedName>& freed) {
  // The names may lie in the arena: forgotten ones stay there until the
  // arena is compacted, after the release.
  for (std::string_view host : removed) {
    Id id = findHost(host, hostHashOf(host));
    if (id == kNone || !binding(id).present) continue;
    listing_.erase(id, [this](Id a, Id b) { return listedBefore(a, b); });
    Binding& gone = binding(id);
    gone.present = false;
    std::optional<FixedName> plain = dos_names::plainFixedName(host);
    if (plain) {
      if (auto twins = aliasedTwins_.find(std::string(plain->view())); twins != aliasedTwins_.end()) {
        if (auto twin = twins->second.find(host); twin != twins->second.end()) twins->second.erase(twin);
        if (twins->second.empty()) aliasedTwins_.erase(twins);
      }
      if (holder(*plain) == id) {
        freed.push_back(*plain);
        if (gone.dosName == *plain) {
          forget(id);  // a plain name is given up with its entry
          continue;
        }
        dropHolder(*plain);
      }
    }
    // The alias stays, unless an entry here carries it as its own name.
    if (aliasedTwins_.count(std::string(gone.dosNameText()))) {
      freed.push_back(gone.dosName);
      forget(id);
    }
  }
}

void DosNameTable::name(Names added, std::vector<FixedName>& unanswered, bool inArena) {
  // The names are copied into the arena in the order given unless they lie
  // there already (a name listed twice or here already wastes its bytes
  // until the arena is compacted).
  if (!inArena)
    for (std::string_view& host : added) host = hostNames_.copy(host);
  if (holders_.size() != 0) giveWayToPlainNames(added);
  Ids fresh, returning;
  take(added, fresh, returning, unanswered);
  Names().swap(added);  // the bindings point to the names now
  workOutNames(fresh);
  bindAliases(bindPlainNames(fresh));
  list(fresh, returning);
  findByHostName(fresh);
}

void DosNameTable::giveWayToPlainNames(const Names& names) {
  for (std::string_view host : names) {
    std::optional<FixedName> plain = dos_names::plainFixedName(host);
    if (!plain) continue;
    Id holding = holder(*plain);
    if (holding != kNone && !binding(holding).present) forget(holding);
  }
}

void DosNameTable::take(const Names& names, Ids& fresh, Ids& returning, std::vector<FixedName>& unanswered) {
  // Named in byte order of the host names: the name in capitals comes before
  // its other spellings, so of names that differ only in case it keeps the
  // plain name, and aliases are numbered in that order. A name listed twice
  // lies beside its twin in that order. With no binding yet (a directory read
  // for the first time), no name can be known already: no lookup is needed.
  const bool firstNaming = byHost_.size() == 0;
  const std::vector<uint32_t> order = byteOrder(names);
  if (firstNaming) fresh.reserve(order.size());
  std::string_view before;
  // Each name lies elsewhere: its view is fetched sixteen entries ahead, and
  // the bytes it points to eight ahead.
  constexpr size_t kAhead = 8;
  for (size_t k = 0; k < order.size(); ++k) {
    if (k + 2 * kAhead < order.size()) __builtin_prefetch(&names[order[k + 2 * kAhead]]);
    if (k + kAhead < order.size()) __builtin_prefetch(names[order[k + kAhead]].data());
    std::string_view host = names[order[k]];
    if (k > 0 && host == before) continue;  // listed twice
    before = host;
    // A first naming's hashes are worked out later, side by side.
    const uint32_t hostHash = firstNaming ? 0 : hostHashOf(host);
    Id id = firstNaming ? kNone : findHost(host, hostHash);
    if (id == kNone) {
      id = newBinding(host, hostHash);
      binding(id).present = true;
      fresh.push_back(id);
      continue;
    }
    Binding& known = binding(id);
    if (known.present) continue;  // listed twice
    // A returning entry keeps its alias, and answers to its plain name if that is free.
    known.present = true;
    returning.push_back(id);
    if (std::optional<FixedName> plain = dos_names::plainFixedName(host)) unanswered.push_back(*plain);
  }
}

void DosNameTable::workOutNames(const Ids& fresh) {
  // What each new entry's name is made from is its own: a large directory's
  // are worked out in parts side by side. Each host name lies elsewhere: it
  // is fetched eight entries ahead.
  const unsigned parts = partsFor(fresh.size(), kEntriesPerPart);
  runInParts(parts, [&](unsigned part) {
    const auto [first, last] = partRange(fresh.size(), parts, part);
    constexpr size_t kAhead = 8;
    for (size_t k = first; k < last; ++k) {
      if (k + kAhead < last) {
        const Binding& ahead = binding(fresh[k + kAhead]);
        __builtin_prefetch(ahead.hostBytes);
        __builtin_prefetch(ahead.hostBytes + ahead.hostSize);
      }
      Binding& entry = binding(fresh[k]);
      const std::string_view host = entry.hostName();
      entry.hostHash = hostHashOf(host);
      if (std::optional<FixedName> plain = dos_names::plainFixedName(host)) {
        entry.dosName = *plain;
        entry.naming = Binding::Naming::Plain;
      } else {
        entry.dosName = packBasis(dos_names::aliasBasis(host));
        entry.naming = Binding::Naming::Alias;
      }
    }
  });
}

DosNameTable::Ids DosNameTable::bindPlainNames(const Ids& fresh) {
  holders_.reserve(holders_.size() + fresh.size());
  Ids needAlias;
  needAlias.reserve(fresh.size());
  for (Id id : fresh) {
    Binding& entry = binding(id);
    if (entry.naming == Binding::Naming::Plain) {
      const FixedName plain = entry.dosName;
      if (holder(plain) == kNone) {
        bind(id, plain);
        holders_.insert(holding(plain, id));
        notePlainName(plain);
        continue;
      }
      // Another holds its plain name: a twin, under an alias.
      entry.dosName = packBasis(dos_names::aliasBasis(entry.hostName()));
      entry.naming = Binding::Naming::Twin;
    }
    needAlias.push_back(id);
  }
  return needAlias;
}

void DosNameTable::bindAliases(const Ids& needAlias) {
  // Aliases come from their stems' numbers, one after another; the names
  // made of the numbers are each entry's own, and are made in parts side by
  // side. None of them is held by another alias: they go into `holders_`
  // together.
  std::vector<unsigned, PageAllocator<unsigned>> numbers(needAlias.size());
  for (size_t k = 0; k < needAlias.size(); ++k) numbers[k] = newAliasNumber(unpackBasis(binding(needAlias[k]).dosName));
  std::vector<HolderSlot, PageAllocator<HolderSlot>> aliases(needAlias.size());
  const unsigned parts = partsFor(needAlias.size(), kEntriesPerPart);
  runInParts(parts, [&](unsigned part) {
    const auto [first, last] = partRange(needAlias.size(), parts, part);
    for (size_t k = first; k < last; ++k) {
      if (numbers[k] == 0) continue;  // none left: the entry is forgotten when listed
      const Id id = needAlias[k];
      const FixedName alias = dos_names::aliasFixedName(unpackBasis(binding(id).dosName), numbers[k]);
      bind(id, alias);
      aliases[k] = holding(alias, id);
    }
  });
  std::erase_if(aliases, [](const HolderSlot& slot) { return slot.empty(); });
  holders_.insertAll(aliases);
}

void DosNameTable::list(const Ids& fresh, const Ids& returning) {
  // Sorted by the DOS name as two numbers beside each entry, so the sort
  // rarely leaves the vector.
  struct Listed {
    uint64_t high;  // the DOS name's first eight bytes
    uint32_t low;   // and its last four
    Id id;
  };
  std::vector<Listed, PageAllocator<Listed>> listed;
  listed.reserve(fresh.size() + returning.size());
  auto noteTwin = [this](const Binding& twin) {
    aliasedTwins_[std::string(dos_names::plainFixedName(twin.hostName())->view())].insert(std::string(twin.hostName()));
  };
  for (Id id : fresh) {
    Binding& entry = binding(id);
    if (entry.dosSize == 0) {  // no alias left for it
      forget(id);
      continue;
    }
    if (entry.naming == Binding::Naming::Twin) noteTwin(entry);
    entry.naming = Binding::Naming::Done;
    const auto [high, low] = orderKey(entry.dosName);
    listed.push_back({high, low, id});
  }
  for (Id id : returning) {
    const Binding& entry = binding(id);
    if (std::optional<FixedName> plain = dos_names::plainFixedName(entry.hostName());
        plain && !(*plain == entry.dosName))
      noteTwin(entry);
    const auto [high, low] = orderKey(entry.dosName);
    listed.push_back({high, low, id});
  }
  auto before = [this](const Listed& a, const Listed& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    return binding(a.id).hostName() < binding(b.id).hostName();
  };
  sortInParts(listed, partsFor(listed.size(), kEntriesPerPart), before,
              [&](Listed* first, Listed* last) { std::sort(first, last, before); });
  Ids sorted(listed.size());
  for (size_t k = 0; k < listed.size(); ++k) sorted[k] = listed[k].id;
  decltype(listed)().swap(listed);
  listing_.insert(std::span<const Id>(sorted), [this](Id a, Id b) { return listedBefore(a, b); });
}

void DosNameTable::findByHostName(const Ids& fresh) {
  // An entry forgotten for want of an alias is left out.
  std::vector<HostSlot, PageAllocator<HostSlot>> hosts;
  hosts.reserve(fresh.size());
  for (Id id : fresh)
    if (const Binding& entry = binding(id); entry.hostBytes) hosts.push_back(HostSlot{entry.hostHash, id + 1});
  byHost_.insertAll(hosts);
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
  return binding(id).dosNameText();
}

}  // namespace pc
