#include "platform/dosfs/dos_name_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "platform/dosfs/dos_names.h"

namespace pc {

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

void DosNameTable::bind(Node& node, const std::string& dosName) {
  node.second.dosName = dosName;
  hostByDos_[dosName] = &node.first;
}

void DosNameTable::forget(const std::string& hostName) {
  auto node = bindings_.find(hostName);
  if (node == bindings_.end()) return;
  auto byDos = hostByDos_.find(node->second.dosName);
  if (byDos != hostByDos_.end() && byDos->second == &node->first) hostByDos_.erase(byDos);
  bindings_.erase(node);
}

void DosNameTable::update(std::vector<std::string> hostNames) {
  // The names listed now first, the new ones after them.
  auto firstAdded = std::partition(hostNames.begin(), hostNames.end(), [this](const std::string& host) { return present(host); });
  size_t stillHere = static_cast<size_t>(firstAdded - hostNames.begin());
  std::vector<std::string> removed;
  if (stillHere < listing_.size()) {
    std::unordered_set<std::string_view> here(hostNames.begin(), firstAdded);
    for (const Node* node : listing_)
      if (!here.count(node->first)) removed.push_back(node->first);
  }
  if (firstAdded == hostNames.end() && removed.empty()) return;  // read again without a change
  std::vector<std::string> added(std::make_move_iterator(firstAdded), std::make_move_iterator(hostNames.end()));
  // The outcome is that of naming the whole directory afresh with the
  // bindings it had: the names of gone entries are given up first, and the
  // plain names they free go to entries here only after the new ones have
  // been named.
  std::vector<std::string> freed;
  release(removed, freed);
  std::sort(added.begin(), added.end());
  name(std::move(added), freed);
  answerToPlainNames(freed);
}

void DosNameTable::add(std::vector<std::string> hostNames) {
  std::sort(hostNames.begin(), hostNames.end());
  std::vector<std::string> freed;
  name(std::move(hostNames), freed);
  answerToPlainNames(freed);
}

void DosNameTable::remove(const std::vector<std::string>& hostNames) {
  std::vector<std::string> freed;
  release(hostNames, freed);
  answerToPlainNames(freed);
}

void DosNameTable::release(const std::vector<std::string>& removed, std::vector<std::string>& freed) {
  for (const std::string& host : removed) {
    auto node = bindings_.find(host);
    if (node == bindings_.end() || !node->second.present) continue;
    listing_.erase(&*node);
    node->second.present = false;
    std::optional<std::string> plain = dos_names::plainName(host);
    if (plain) {
      if (auto twins = aliasedTwins_.find(*plain); twins != aliasedTwins_.end()) {
        twins->second.erase(host);
        if (twins->second.empty()) aliasedTwins_.erase(twins);
      }
      auto answer = hostByDos_.find(*plain);
      if (answer != hostByDos_.end() && answer->second == &node->first) {
        freed.push_back(*plain);
        if (node->second.dosName == *plain) {
          forget(host);  // a plain name is given up with its entry
          continue;
        }
        hostByDos_.erase(answer);
      }
    }
    // The alias stays, unless an entry here carries it as its own name.
    const std::string& alias = node->second.dosName;
    if (aliasedTwins_.count(alias)) {
      freed.push_back(alias);
      forget(host);
    }
  }
}

void DosNameTable::name(std::vector<std::string>&& added, std::vector<std::string>& unanswered) {
  std::vector<std::optional<std::string>> plainNames;
  plainNames.reserve(added.size());
  for (const std::string& host : added) plainNames.push_back(dos_names::plainName(host));
  // What a full naming would undo for these entries: the alias of a gone
  // entry that one of them carries as its own name gives way.
  for (const std::optional<std::string>& plain : plainNames) {
    if (!plain) continue;
    auto holder = hostByDos_.find(*plain);
    if (holder != hostByDos_.end() && !bindings_.find(*holder->second)->second.present) forget(*holder->second);
  }
  // In byte order the name in capitals comes before its other spellings, so
  // of names that differ only in case it keeps the plain name.
  bindings_.reserve(bindings_.size() + added.size());
  hostByDos_.reserve(hostByDos_.size() + added.size());
  std::vector<std::pair<Node*, size_t>> named;  // with its place in `added`
  std::vector<Node*> needAlias;
  named.reserve(added.size());
  for (size_t i = 0; i < added.size(); ++i) {
    auto [node, isNew] = bindings_.try_emplace(std::move(added[i]));
    if (node->second.present) continue;  // listed twice
    node->second.present = true;
    const std::optional<std::string>& plain = plainNames[i];
    if (!isNew) {
      // A returning entry keeps its alias, and answers to its plain name if that is free.
      if (plain) unanswered.push_back(*plain);
    } else if (plain && !hostByDos_.count(*plain)) {
      bind(*node, *plain);
    } else {
      needAlias.push_back(&*node);
    }
    named.emplace_back(&*node, i);
  }
  for (Node* node : needAlias) {
    std::string alias = newAlias(node->first);
    if (!alias.empty()) bind(*node, alias);
  }
  // Sorted with the DOS name beside each entry (at most 12 characters, padded
  // with zeros, which sort first), so the sort rarely leaves the vector.
  struct Listed {
    std::array<char, dos_names::kMaxName> dosName{};
    const Node* node;
    bool operator<(const Listed& other) const {
      int order = std::memcmp(dosName.data(), other.dosName.data(), dosName.size());
      return order != 0 ? order < 0 : node->first < other.node->first;
    }
  };
  std::vector<Listed> listed;
  listed.reserve(named.size());
  for (auto [node, i] : named) {
    if (node->second.dosName.empty()) {  // no alias left for it
      bindings_.erase(bindings_.find(node->first));
      continue;
    }
    const std::optional<std::string>& plain = plainNames[i];
    if (plain && *plain != node->second.dosName) aliasedTwins_[*plain].insert(node->first);
    Listed entry{{}, node};
    node->second.dosName.copy(entry.dosName.data(), entry.dosName.size());
    listed.push_back(entry);
  }
  // Many at once (a directory read for the first time) go in in order.
  std::sort(listed.begin(), listed.end());
  auto hint = listing_.end();
  for (const Listed& entry : listed) hint = std::next(listing_.insert(hint, entry.node));
}

void DosNameTable::answerToPlainNames(const std::vector<std::string>& plainNames) {
  for (const std::string& plain : plainNames) {
    if (hostByDos_.count(plain)) continue;
    auto twins = aliasedTwins_.find(plain);
    if (twins == aliasedTwins_.end()) continue;
    hostByDos_[plain] = &bindings_.find(*twins->second.begin())->first;
  }
}

bool DosNameTable::present(const std::string& hostName) const {
  auto it = bindings_.find(hostName);
  return it != bindings_.end() && it->second.present;
}

const std::string* DosNameTable::hostName(const std::string& dosName) const {
  auto it = hostByDos_.find(dosName);
  return it == hostByDos_.end() ? nullptr : it->second;
}

const std::string* DosNameTable::dosName(const std::string& hostName) const {
  auto it = bindings_.find(hostName);
  return it == bindings_.end() ? nullptr : &it->second.dosName;
}

}  // namespace pc
