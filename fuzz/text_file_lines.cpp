// The lines of a text file read through DOS into a list. The first byte picks
// the list's size and whether the text starts just before the end of the
// first block the reader takes; the rest is the file. The lines read must be
// the file's own: split at CR LF, a bare LF or a bare CR, nothing after a
// Ctrl-Z, the count telling whether all fitted, and no element touched beyond
// the last line read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "scratch_drive.h"
#include "scrnutil.h"

using namespace lxorb;

namespace {

struct World {
  testing_support::ScratchDrive drive;
  std::unique_ptr<pc::Machine> machine = drive.startMachine();
};

World& world() {
  static World instance;
  return instance;
}

// The lines of a file's bytes, read plainly.
std::vector<std::string> linesOf(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // a line has begun that no line end has closed
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

constexpr size_t kReaderBlock = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 8192) return 0;
  World& w = world();
  const size_t highest = (data[0] & 15) + 1;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 16) bytes = std::string(kReaderBlock - 1 - (data[0] >> 5), 'x') + bytes;
  w.drive.write("FILE.TXT", bytes);

  const std::string kUntouched = "untouched";
  TextList list(highest + 1, kUntouched);
  int16_t count = 99;
  ReadTextLines("C:\\FILE.TXT", count, list);

  std::vector<std::string> expected = linesOf(bytes);
  const size_t read = std::min(expected.size(), highest);
  if (expected.size() > highest)
    FUZZ_CHECK(count == -static_cast<int16_t>(highest));
  else
    FUZZ_CHECK(count == static_cast<int16_t>(expected.size()));
  FUZZ_CHECK(list[0] == kUntouched);
  for (size_t i = 1; i <= highest; ++i) FUZZ_CHECK(list[i] == (i <= read ? expected[i - 1] : kUntouched));
  return 0;
}
