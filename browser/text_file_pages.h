#pragma once
// A text file read through DOS a page at a time, however long it is. One
// reading from start to end counts the lines, notes where every 128th one
// begins and tells whether the whole is UTF-8; a page is then read from the
// nearest such place (INT 21h 3Dh, 3Fh, 42h, 3Eh). Lines end at CR LF, a bare
// LF or a bare CR; a Ctrl-Z and every other byte is text. Lines are shown in
// code page 437 (UTF-8 text converted, the marker standing for a character it
// lacks), tabs expanded to the next multiple of 8, from a column on, with a
// mark where text goes on beyond either edge.
#include <cstdint>
#include <functional>
#include <vector>

#include "scrnutil.h"

namespace browser {

using namespace lxorb;

// The marks at the edges of a cut line: text goes on to the left, to the right.
inline constexpr char kMoreToTheLeft = '\xAE', kMoreToTheRight = '\xAF';  // « and »

class TextFilePages {
 public:
  enum class Opened { Text, Empty, Unreadable, Stopped };
  // Told now and then how much of the file has been read (0 to 1); false stops the reading.
  using Progress = std::function<bool(double share)>;

  TextFilePages() = default;
  ~TextFilePages();
  TextFilePages(const TextFilePages&) = delete;
  TextFilePages& operator=(const TextFilePages&) = delete;

  // Opens the file and reads it once; `size` (the listing's) measures the progress.
  Opened open(const Text& dosPath, uint64_t size, const Progress& progress);

  long lineCount() const { return lines_; }
  bool isUtf8() const { return utf8_; }

  struct Shown {
    TextList lines{Text()};       // element 0 is not shown; then one per line, `width` characters each
    std::vector<long> widths{0};  // each line's width in columns, tabs expanded
  };
  // Lines first to first + count - 1 (from 1) as they show from `column` (from 0) in `width` columns.
  Shown show(long first, long count, long column, long width);

 private:
  class LineReader;
  Text shownLine(const Text& bytes, bool cut, long column, long width, long& lineWidth) const;

  int16_t handle_ = -1;
  uint64_t position_ = 0;  // where the next read begins
  long lines_ = 0;
  bool utf8_ = false;
  std::vector<uint64_t> marks_;  // where lines 1, 129, 257, ... begin

  static constexpr size_t kBlockBytes = 32768;
  // The next `count` bytes at most (none at the end); false when DOS refuses.
  bool readBlock(Text& block, size_t count = kBlockBytes);
  bool seekTo(uint64_t offset);
};

}  // namespace browser
