// Find first / find next over host directories of 100, 1,000 and 10,000
// entries, the naming of a directory read for the first time, and a scan of
// 255 entries into a file table. Every entry's name needs an alias of the
// same stem (the worst case for alias numbering); the time per entry should
// stay flat as the directory grows. Also the naming of 200,000 names made
// from the paths under /usr.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "biosutil.h"
#include "platform/dosfs/dos_name_table.h"
#include "platform/backends/headless_backend.h"
#include "platform/machine/machine_assembly.h"

using namespace lxorb;

namespace {

std::string hostName(int i) {
  char name[64];
  std::snprintf(name, sizeof name, "Data File %06d.csv", i);
  return name;
}

// A host directory of `count` small files, removed at the end.
class HostDirectory {
 public:
  explicit HostDirectory(int count) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lx_orb_bench_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    for (int i = 0; i < count; ++i) {
      int fd = ::open((path_ / hostName(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0 || ::write(fd, "x", 1) != 1) std::abort();
      ::close(fd);
    }
  }
  ~HostDirectory() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::unique_ptr<pc::Machine> machineOn(const std::filesystem::path& directory) {
  pc::MachineConfig config;
  config.startDirectory = directory;
  config.backend = std::make_unique<pc::HeadlessBackend>();
  return std::make_unique<pc::AssembledMachine>(std::move(config));
}

void BM_FindFirstNext(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  HostDirectory directory(count);
  auto machine = machineOn(directory.path());
  const Text spec = "C:\\*.*";
  int found = 0;
  for (auto _ : state) {
    Text buffer;
    int16_t done = 0;
    found = 0;
    for (FindFirstEntry(spec, buffer, done, kSearchAll); done == 0; FindNextEntry(spec, buffer, done, kSearchAll))
      ++found;
    benchmark::DoNotOptimize(buffer);
  }
  if (found != count + 1) state.SkipWithError("wrong number of entries found");  // the label too
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FindFirstNext)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The names of a directory read for the first time: plain names, then one
// alias per entry.
void BM_NameDirectoryFirstTime(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<std::string> hosts;
  for (int i = 0; i < count; ++i) hosts.push_back(hostName(i));
  const std::vector<std::string_view> names(hosts.begin(), hosts.end());
  for (auto _ : state) {
    pc::DosNameTable table;
    table.update(names);
    benchmark::DoNotOptimize(table.entries().size());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_NameDirectoryFirstTime)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Names of a directory nobody here wrote: the paths under /usr, each
// flattened into one name (as bench/large_directory.sh makes them, again
// with a number in front when /usr holds too few), long and sharing long
// beginnings, with blanks, dots and case twins.
std::vector<std::string> usrPathNames(size_t count) {
  std::vector<std::string> out;
  for (int round = 1; out.size() < count; ++round) {
    size_t before = out.size();
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             "/usr", std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator() && out.size() < count; it.increment(error)) {
      std::string flat = it->path().string().substr(1);
      std::replace(flat.begin(), flat.end(), '/', '_');
      if (round > 1) flat = std::to_string(round) + " " + flat;
      out.push_back(flat.substr(0, 240));
    }
    if (out.size() == before) break;
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  std::shuffle(out.begin(), out.end(), std::mt19937(1));  // a directory lists them in no order of theirs
  return out;
}

// The first reading of a directory of 200,000 such names, and giving the
// table back.
void BM_NameUsrPathsFirstTime(benchmark::State& state) {
  static const std::vector<std::string> hosts = usrPathNames(200000);
  const std::vector<std::string_view> names(hosts.begin(), hosts.end());
  for (auto _ : state) {
    auto table = std::make_unique<pc::DosNameTable>();
    table->update(names);
    benchmark::DoNotOptimize(table->entries().size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(hosts.size()));
}
BENCHMARK(BM_NameUsrPathsFirstTime)->Unit(benchmark::kMillisecond);

void BM_ScanDirectory255(benchmark::State& state) {
  HostDirectory directory(255);
  auto machine = machineOn(directory.path());
  FileTable table;
  int16_t count = 0;
  for (auto _ : state) {
    Text spec = "C:\\*.*";
    ScanDirectory(spec, table, "DAN", count);
  }
  if (count != 255) state.SkipWithError("wrong number of rows");
  state.SetItemsProcessed(state.iterations() * 255);
}
BENCHMARK(BM_ScanDirectory255)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
