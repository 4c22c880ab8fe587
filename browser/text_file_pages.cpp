#include "text_file_pages.h"

#include <algorithm>

#include "biosutil.h"
#include "directory_entries.h"
#include "platform/common/cp437.h"
#include "platform/common/utf8.h"
#include "platform/guest/placement.h"

namespace browser {

namespace {

constexpr int16_t kDos = 0x21;
constexpr long kLinesPerMark = 128;
// The bytes of a line kept for showing; a longer line is shown cut there.
constexpr size_t kKeptBytes = 65536;
// How far 42h moves: 32 bits.
constexpr uint64_t kFarthestSeek = 0xFFFFFFFF;
// Bytes read between two reports of progress.
constexpr uint64_t kProgressStep = 4u << 20;
constexpr long kTabStop = 8;

DosRegsX dosCall(DosRegsX regs) {
  int16_t intNo = kDos;
  CallInterruptX(intNo, regs, regs);
  return regs;
}

bool failed(const DosRegsX& regs) { return (regs.flags & 1) != 0; }

// The text without a character cut short at its end.
std::string_view withoutCutCharacter(std::string_view bytes) {
  for (size_t back = 1; back <= std::min<size_t>(4, bytes.size()); ++back) {
    const auto byte = static_cast<uint8_t>(bytes[bytes.size() - back]);
    if (pc::utf8::isContinuation(byte)) continue;
    return pc::utf8::sequenceLength(byte) > back ? bytes.substr(0, bytes.size() - back) : bytes;
  }
  return bytes;
}

}  // namespace

// The lines of the file one after another, from where the file's next read begins.
class TextFilePages::LineReader {
 public:
  explicit LineReader(TextFilePages& file) : file_(file), offset_(file.position_) {}

  // The next line's bytes without its line end (the first kKeptBytes of them,
  // `cut` when there were more) and where it began; false at the end.
  bool next(Text& line, bool& cut, uint64_t& start) {
    line.clear();
    cut = false;
    start = offset_;
    for (bool any = false;; any = true) {
      if (at_ == block_.size() && !fill()) return any;
      const char c = block_[at_++];
      ++offset_;
      if (c == '\n') return true;
      if (c == '\r') {
        if ((at_ < block_.size() || fill()) && block_[at_] == '\n') {
          ++at_;
          ++offset_;
        }
        return true;
      }
      if (line.size() < kKeptBytes)
        line += c;
      else
        cut = true;
    }
  }

 private:
  bool fill() {
    at_ = 0;
    if (ended_ || !file_.readBlock(block_) || block_.empty()) {
      ended_ = true;
      block_.clear();
      return false;
    }
    return true;
  }

  TextFilePages& file_;
  uint64_t offset_;
  Text block_;
  size_t at_ = 0;
  bool ended_ = false;
};

TextFilePages::~TextFilePages() {
  if (handle_ < 0) return;
  DosRegsX close;
  close.ax = 0x3E00;
  close.bx = handle_;
  dosCall(close);
}

bool TextFilePages::readBlock(Text& block, size_t count) {
  block.assign(count, '\0');
  DosRegsX regs;
  {
    pc::Placement placed(block, true);
    regs.ax = 0x3F00;
    regs.bx = handle_;
    regs.cx = static_cast<int16_t>(count);
    regs.ds = static_cast<int16_t>(placed.segment());
    regs.dx = static_cast<int16_t>(placed.offset());
    regs = dosCall(regs);
  }
  if (failed(regs)) return false;
  block.resize(static_cast<uint16_t>(regs.ax));
  position_ += block.size();
  return true;
}

bool TextFilePages::seekTo(uint64_t offset) {
  if (offset == position_) return true;
  // 42h reaches 4 GiB less a byte; a place beyond is read up to, from there
  // or from here when here lies on the way.
  const bool onTheWay = offset > kFarthestSeek && position_ >= kFarthestSeek && position_ < offset;
  if (!onTheWay) {
    const uint64_t reachable = std::min(offset, kFarthestSeek);
    DosRegsX regs;
    regs.ax = 0x4200;
    regs.bx = handle_;
    regs.cx = static_cast<int16_t>(reachable >> 16);
    regs.dx = static_cast<int16_t>(reachable & 0xFFFF);
    if (failed(dosCall(regs))) return false;
    position_ = reachable;
  }
  Text block;
  while (position_ < offset)
    if (!readBlock(block, static_cast<size_t>(std::min<uint64_t>(kBlockBytes, offset - position_))) || block.empty())
      return false;
  return true;
}

TextFilePages::Opened TextFilePages::open(const Text& dosPath, uint64_t size, const Progress& progress) {
  const Text asciiz = dosPath + '\0';
  DosRegsX regs;
  {
    pc::Placement placed(asciiz);
    regs.ax = 0x3D00;  // open, read access
    regs.ds = static_cast<int16_t>(placed.segment());
    regs.dx = static_cast<int16_t>(placed.offset());
    regs = dosCall(regs);
  }
  if (failed(regs)) return Opened::Unreadable;
  handle_ = regs.ax;
  position_ = 0;

  bool valid = true, beyondAscii = false;
  uint64_t reported = 0;
  LineReader reader(*this);
  Text line;
  bool cut = false;
  uint64_t start = 0;
  while (reader.next(line, cut, start)) {
    if (lines_ % kLinesPerMark == 0) marks_.push_back(start);
    ++lines_;
    if (valid) {
      valid = pc::utf8::isValid(cut ? withoutCutCharacter(line) : std::string_view(line));
      beyondAscii = beyondAscii || std::any_of(line.begin(), line.end(), [](char c) { return (c & 0x80) != 0; });
    }
    if (progress && start - reported >= kProgressStep) {
      reported = start;
      if (!progress(size > 0 ? static_cast<double>(start) / static_cast<double>(size) : 0.0)) return Opened::Stopped;
    }
  }
  if (lines_ == 0) return Opened::Empty;
  utf8_ = valid && beyondAscii;
  return Opened::Text;
}

TextFilePages::Shown TextFilePages::show(long first, long count, long column, long width) {
  Shown shown;
  if (first >= 1 && first <= lines_ && seekTo(marks_[static_cast<size_t>((first - 1) / kLinesPerMark)])) {
    long number = (first - 1) / kLinesPerMark * kLinesPerMark + 1;
    LineReader reader(*this);
    Text line;
    bool cut = false;
    uint64_t start = 0;
    while (static_cast<long>(shown.widths.size()) <= count && reader.next(line, cut, start)) {
      if (number++ < first) continue;
      long lineWidth = 0;
      shown.lines.push_back(shownLine(line, cut, column, width, lineWidth));
      shown.widths.push_back(lineWidth);
    }
  }
  // A file that got shorter since it was read shows blank lines at its end.
  while (static_cast<long>(shown.widths.size()) <= count) {
    shown.lines.push_back(text::spaces(width));
    shown.widths.push_back(0);
  }
  return shown;
}

Text TextFilePages::shownLine(const Text& bytes, bool cut, long column, long width, long& lineWidth) const {
  const Text characters = utf8_ ? pc::cp437::fromUtf8(bytes, kNoGlyph) : bytes;
  Text expanded;
  expanded.reserve(characters.size());
  for (char c : characters) {
    if (c == '\t')
      expanded.append(static_cast<size_t>(kTabStop - static_cast<long>(expanded.size()) % kTabStop), ' ');
    else
      expanded += c;
  }
  lineWidth = static_cast<long>(expanded.size());
  Text visible = column < lineWidth ? expanded.substr(static_cast<size_t>(column), static_cast<size_t>(width)) : Text();
  visible.resize(static_cast<size_t>(width), ' ');
  if (column > 0 && lineWidth > 0) visible.front() = kMoreToTheLeft;
  if (lineWidth > column + width || cut) visible.back() = kMoreToTheRight;
  return visible;
}

}  // namespace browser
