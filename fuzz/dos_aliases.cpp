// The DOS names of a host directory whose entries come and go. The input is a
// list of host names (separated by '/', which no host name holds) read in two
// rounds: the first '|' ends the first listing. Whatever the names, every
// entry gets a valid 8.3 name of its own that leads back to it, a name never
// depends on the order the host lists the entries, and an alias stays bound to
// its host name in the second listing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/dosfs/dos_name_table.h"
#include "platform/dosfs/dos_names.h"

namespace {

std::vector<std::string> hostNames(std::string_view text) {
  std::set<std::string> names;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view name = text.substr(start, end - start);
    // What a host directory can hold: no empty name, no NUL, not "." or "..".
    if (!name.empty() && name.size() <= 255 && name.find('\0') == std::string_view::npos && name != "." && name != "..")
      names.emplace(name);
    start = end + 1;
  }
  return {names.begin(), names.end()};
}

std::vector<std::string_view> views(const std::vector<std::string>& names) { return {names.begin(), names.end()}; }

void checkTable(const pc::DosNameTable& table, const std::vector<std::string>& hosts) {
  FUZZ_CHECK(table.entries().size() == hosts.size());
  std::set<std::string> dosNames;
  for (const auto& entry : table.entries()) {
    FUZZ_CHECK(pc::dos_names::isValidName(entry.dosName));
    FUZZ_CHECK(dosNames.emplace(entry.dosName).second);
    std::optional<std::string_view> host = table.hostName(entry.dosName);
    FUZZ_CHECK(host && *host == entry.hostName);
    std::optional<std::string_view> dos = table.dosName(entry.hostName);
    FUZZ_CHECK(dos && *dos == entry.dosName);
    // The name in capitals of a host name that is a valid DOS name never
    // means "absent": it leads to an entry that is there (this one or one
    // that took it first).
    if (auto plain = pc::dos_names::plainName(entry.hostName)) {
      std::optional<std::string_view> holder = table.hostName(*plain);
      FUZZ_CHECK(holder && std::binary_search(hosts.begin(), hosts.end(), *holder));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t split = input.find('|');
  std::vector<std::string> first = hostNames(input.substr(0, split));
  std::vector<std::string> second = split == std::string_view::npos ? first : hostNames(input.substr(split + 1));

  pc::DosNameTable table;
  table.update(views(first));
  checkTable(table, first);

  // The host's listing order does not change the names.
  pc::DosNameTable reversed;
  reversed.update(std::vector<std::string_view>(first.rbegin(), first.rend()));
  FUZZ_CHECK(reversed.entries().size() == table.entries().size());
  for (auto a = table.entries().begin(), b = reversed.entries().begin(); a != table.entries().end(); ++a, ++b) {
    FUZZ_CHECK((*b).dosName == (*a).dosName);
    FUZZ_CHECK((*b).hostName == (*a).hostName);
  }

  std::vector<std::pair<std::string, std::string>> before;
  for (const auto& entry : table.entries()) before.emplace_back(entry.hostName, entry.dosName);
  table.update(views(second));
  checkTable(table, second);
  for (const auto& [host, dos] : before) {
    if (!std::binary_search(second.begin(), second.end(), host)) continue;
    // Still here: the same DOS name as before.
    std::optional<std::string_view> now = table.dosName(host);
    FUZZ_CHECK(now && *now == dos);
  }
  return 0;
}
