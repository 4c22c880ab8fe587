#include "zip_readers.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

namespace testing_support {

namespace {

std::string fromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

const char* kListing = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad is not None:
        print("bad entry", bad, file=sys.stderr)
        sys.exit(3)
    for i in z.infolist():
        print("\t".join([i.filename.encode("utf-8").hex(), str(i.compress_type), str(i.file_size), str(i.compress_size),
                         " ".join(str(x) for x in i.date_time), str(i.flag_bits), i.extra.hex(),
                         z.read(i).hex()]))
)PY";

// Debian's own Python, which the setup script installs, before any other on PATH.
std::string python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

}  // namespace

std::string shellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

CommandResult runShell(const std::string& command) {
  CommandResult result;
  std::string full = "(" + command + ") 2>&1 </dev/null";
  FILE* pipe = ::popen(full.c_str(), "r");
  if (!pipe) return result;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, n);
  int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::vector<ZipEntry> readWithPython(const std::filesystem::path& archive, std::string* error) {
  CommandResult run = runShell(python() + " -c " + shellQuote(kListing) + " " + shellQuote(archive.string()));
  std::vector<ZipEntry> entries;
  if (run.exitCode != 0) {
    if (error) *error = run.output.empty() ? "python3 failed" : run.output;
    return entries;
  }
  std::istringstream lines(run.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> f = splitTabs(line);
    if (f.size() < 7) continue;
    ZipEntry e;
    e.name = fromHex(f[0]);
    e.method = std::stoi(f[1]);
    e.size = std::stoull(f[2]);
    e.compressedSize = std::stoull(f[3]);
    std::istringstream dt(f[4]);
    for (int& part : e.dateTime) dt >> part;
    e.flags = std::stoi(f[5]);
    e.extra = fromHex(f[6]);
    e.content = f.size() > 7 ? fromHex(f[7]) : std::string();
    entries.push_back(std::move(e));
  }
  return entries;
}

bool unzipTests(const std::filesystem::path& archive, std::string* output) {
  CommandResult run = runShell("unzip -t " + shellQuote(archive.string()));
  if (output) *output = run.output;
  return run.exitCode == 0;
}

std::string readersRefusing(const std::filesystem::path& archive, bool withSevenZip) {
  const std::string quoted = shellQuote(archive.string());
  const std::string pythonTest =
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1]) as z:\n"
      "    bad = z.testzip()\n"
      "    sys.exit(1 if bad else 0)\n";
  const std::pair<const char*, std::string> readers[] = {
      {"unzip -t", "unzip -t " + quoted},
      {"Python's zipfile", python() + " -c " + shellQuote(pythonTest) + " " + quoted},
      {"7zz t", "7zz t " + quoted},
      {"bsdtar -tf", "bsdtar -tf " + quoted},
  };
  std::string refusals;
  for (const auto& [name, command] : readers) {
    if (!withSevenZip && command.rfind("7zz", 0) == 0) continue;
    CommandResult run = runShell(command);
    if (run.exitCode != 0) refusals += std::string(name) + " refuses it:\n" + run.output + "\n";
  }
  return refusals;
}

std::vector<std::pair<uint16_t, std::string>> extraFields(const std::string& extra) {
  std::vector<std::pair<uint16_t, std::string>> out;
  size_t at = 0;
  auto byte = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(extra[i])); };
  while (at + 4 <= extra.size()) {
    uint16_t id = static_cast<uint16_t>(byte(at) | byte(at + 1) << 8);
    size_t length = byte(at + 2) | byte(at + 3) << 8;
    out.emplace_back(id, extra.substr(at + 4, length));
    at += 4 + length;
  }
  return out;
}

std::optional<uint32_t> extendedTimestamp(const ZipEntry& entry) {
  for (const auto& [id, data] : extraFields(entry.extra)) {
    if (id != 0x5455 || data.size() < 5 || (data[0] & 1) == 0) continue;
    uint32_t seconds = 0;
    for (int b = 4; b >= 1; --b) seconds = seconds << 8 | static_cast<unsigned char>(data[b]);
    return seconds;
  }
  return std::nullopt;
}

}  // namespace testing_support
