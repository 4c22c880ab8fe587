#include "platform/dosfs/dos_name_table.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "platform/dosfs/dos_names.h"

namespace pc {

void DosNameTable::bind(const std::string& hostName, const std::string& dosName) {
  dosByHost_[hostName] = dosName;
  hostByDos_[dosName] = hostName;
}

std::string DosNameTable::newAlias(const std::string& hostName) {
  dos_names::AliasBasis basis = dos_names::aliasBasis(hostName);
  unsigned first = 1;
  for (size_t digits = 1; digits < dos_names::kMaxBase; ++digits, first *= 10) {
    // The numbers of this many digits share the stem cut to what is left of
    // the eight characters.
    std::string key = basis.base.substr(0, dos_names::kMaxBase - 1 - digits);
    key += '\0';
    key += basis.extension;
    key += static_cast<char>('0' + digits);
    unsigned& next = nextNumber_.try_emplace(std::move(key), first).first->second;
    for (; next < first * 10; ++next) {
      std::string name = dos_names::aliasName(basis, next);
      if (!hostByDos_.count(name)) {
        ++next;
        return name;
      }
    }
  }
  return std::string();  // ten million aliases of one stem: cannot happen in a directory
}

void DosNameTable::update(std::vector<std::string> hostNames) {
  // A directory read again without a change lists the same names in the same
  // order; and when names were only added, the entries already named keep
  // their names, so only the new ones need naming. Either way the outcome is
  // that of naming the whole directory afresh, which every other change takes.
  if (hostNames == lastListing_) return;
  lastListing_ = hostNames;
  std::sort(hostNames.begin(), hostNames.end());
  if (std::includes(hostNames.begin(), hostNames.end(), listed_.begin(), listed_.end())) {
    std::vector<std::string> added;
    std::set_difference(hostNames.begin(), hostNames.end(), listed_.begin(), listed_.end(), std::back_inserter(added));
    listed_ = std::move(hostNames);
    addEntries(added);
    return;
  }
  listed_ = std::move(hostNames);
  std::unordered_set<std::string_view> here(listed_.begin(), listed_.end());
  dosByHost_.reserve(dosByHost_.size() + listed_.size());
  hostByDos_.reserve(hostByDos_.size() + listed_.size());

  // Plain names of entries that have gone are free again; aliases are not,
  // unless an entry now here carries that name as its own.
  std::unordered_set<std::string> plainHere;
  for (const std::string& host : listed_)
    if (std::optional<std::string> plain = dos_names::plainName(host)) plainHere.insert(std::move(*plain));
  for (auto it = hostByDos_.begin(); it != hostByDos_.end();) {
    if (!here.count(it->second) && (plainHere.count(it->first) || dos_names::plainName(it->second) == it->first))
      it = unbind(it);
    else
      ++it;
  }
  name(listed_);
  listPresent();
}

void DosNameTable::add(const std::vector<std::string>& hostNames) {
  std::vector<std::string> added = hostNames;
  std::sort(added.begin(), added.end());
  for (const std::string& host : added) listed_.insert(std::lower_bound(listed_.begin(), listed_.end(), host), host);
  lastListing_.clear();  // the next update compares in full
  addEntries(added);
}

void DosNameTable::addEntries(const std::vector<std::string>& added) {
  // What a full naming would undo for these entries: the alias of a gone
  // entry that one of them carries as its own name gives way.
  for (const std::string& host : added) {
    std::optional<std::string> plain = dos_names::plainName(host);
    if (!plain) continue;
    auto it = hostByDos_.find(*plain);
    if (it != hostByDos_.end() && !std::binary_search(listed_.begin(), listed_.end(), it->second)) unbind(it);
  }
  name(added);
  if (added.size() > kFewEntries) {
    listPresent();
    return;
  }
  for (const std::string& host : added) {
    auto bound = dosByHost_.find(host);
    if (bound == dosByHost_.end()) continue;
    Entry entry{bound->second, host};
    present_.insert(std::lower_bound(present_.begin(), present_.end(), entry, byDosName), std::move(entry));
  }
}

std::unordered_map<std::string, std::string>::iterator DosNameTable::unbind(
    std::unordered_map<std::string, std::string>::iterator byDos) {
  auto bound = dosByHost_.find(byDos->second);
  if (bound != dosByHost_.end() && bound->second == byDos->first) dosByHost_.erase(bound);
  return hostByDos_.erase(byDos);
}

void DosNameTable::name(const std::vector<std::string>& hostNames) {
  // In byte order the name in capitals comes before its other spellings, so
  // of names that differ only in case it keeps the plain name.
  std::vector<const std::string*> needAlias;
  for (const std::string& host : hostNames) {
    if (dosByHost_.count(host)) continue;
    std::optional<std::string> plain = dos_names::plainName(host);
    if (plain && !hostByDos_.count(*plain))
      bind(host, *plain);
    else
      needAlias.push_back(&host);
  }
  for (const std::string* host : needAlias) {
    std::string alias = newAlias(*host);
    if (!alias.empty()) bind(*host, alias);
  }
  // An entry listed under an alias whose own name in capitals has become free
  // answers to that name too, so the name never means "absent" (and a file
  // created under it never lands on the entry).
  for (const std::string& host : hostNames) {
    std::optional<std::string> plain = dos_names::plainName(host);
    if (plain && !hostByDos_.count(*plain)) hostByDos_[*plain] = host;
  }
}

bool DosNameTable::byDosName(const Entry& a, const Entry& b) {
  return a.dosName != b.dosName ? a.dosName < b.dosName : a.hostName < b.hostName;
}

void DosNameTable::listPresent() {
  present_.clear();
  present_.reserve(listed_.size());
  for (const std::string& host : listed_) {
    auto bound = dosByHost_.find(host);
    if (bound != dosByHost_.end()) present_.push_back({bound->second, host});
  }
  std::sort(present_.begin(), present_.end(), byDosName);
}

const std::string* DosNameTable::hostName(const std::string& dosName) const {
  auto it = hostByDos_.find(dosName);
  return it == hostByDos_.end() ? nullptr : &it->second;
}

const std::string* DosNameTable::dosName(const std::string& hostName) const {
  auto it = dosByHost_.find(hostName);
  return it == dosByHost_.end() ? nullptr : &it->second;
}

}  // namespace pc
