// The lines of a DOS text file read into a list, through the DOS kernel.
//
// Line ends: CR LF, a bare LF, or a CR not followed by LF each end a line; a
// Ctrl-Z (1Ah) marks the end of the file and nothing after it is read. A file
// that cannot be opened for reading although its name is found (a directory,
// a volume label, a name with wild cards) counts as absent, and so does a file
// with no line at all (no bytes, or a Ctrl-Z first): the count is 0 and the
// list is left as it was. A read that DOS refuses ends the file there.
#include "biosutil.h"
#include "platform/guest/placement.h"
#include "scrnutil.h"

namespace lxorb {

namespace {

constexpr int16_t kDos = 0x21;
constexpr char kEndOfFileMark = '\x1A';

// A DOS file opened for reading, read through a buffer of its own.
class DosTextFile {
 public:
  // False when DOS does not open the name for reading.
  bool open(const Text& name) {
    Text asciiz = name + '\0';
    pc::Placement placed(asciiz);
    DosRegsX regs;
    regs.ax = 0x3D00;  // open, read access
    regs.ds = static_cast<int16_t>(placed.segment());
    regs.dx = static_cast<int16_t>(placed.offset());
    call(regs);
    if (regs.flags & 1) return false;
    handle_ = regs.ax;
    return true;
  }

  void close() {
    DosRegsX regs;
    regs.ax = 0x3E00;
    regs.bx = handle_;
    call(regs);
  }

  // True when no line is left: no bytes, or the end-of-file mark next.
  bool atEnd() {
    if (next_ == buffer_.size() && !fill()) return true;
    return buffer_[next_] == kEndOfFileMark;
  }

  // The next line without its line end; call only when not atEnd().
  Text readLine() {
    Text line;
    for (;;) {
      if (next_ == buffer_.size() && !fill()) return line;
      const char c = buffer_[next_];
      if (c == kEndOfFileMark) return line;
      ++next_;
      if (c == '\n') return line;
      if (c == '\r') {
        if ((next_ < buffer_.size() || fill()) && buffer_[next_] == '\n') ++next_;
        return line;
      }
      line += c;
    }
  }

 private:
  static constexpr size_t kBufferSize = 4096;

  static void call(DosRegsX& regs) {
    int16_t intNo = kDos;
    CallInterruptX(intNo, regs, regs);
  }

  // Reads the next block; false at the end of the file or when DOS refuses.
  bool fill() {
    if (ended_) return false;
    Text block(kBufferSize, '\0');
    DosRegsX regs;
    {
      pc::Placement placed(block, true);
      regs.ax = 0x3F00;
      regs.bx = handle_;
      regs.cx = static_cast<int16_t>(kBufferSize);
      regs.ds = static_cast<int16_t>(placed.segment());
      regs.dx = static_cast<int16_t>(placed.offset());
      call(regs);
    }
    const size_t got = (regs.flags & 1) ? 0 : static_cast<uint16_t>(regs.ax);
    if (got == 0) {
      ended_ = true;
      return false;
    }
    block.resize(got < kBufferSize ? got : kBufferSize);
    buffer_ = std::move(block);
    next_ = 0;
    return true;
  }

  int16_t handle_ = 0;
  Text buffer_;
  size_t next_ = 0;
  bool ended_ = false;
};

}  // namespace

void ReadTextLines(const Text& fileName, int16_t& lineCount, TextList& lines) {
  int16_t exists = 0;
  CheckFileExists(fileName, exists);
  DosTextFile file;
  if (exists != 1 || !file.open(fileName)) {
    lineCount = 0;
    return;
  }
  const long highest = lines.empty() ? 0 : static_cast<long>(lines.size()) - 1;
  const long last = highest > 32767 ? 32767 : highest;
  lineCount = 0;
  bool ended = file.atEnd();
  for (long i = 1; i <= last && !ended; ++i) {
    lines[static_cast<size_t>(i)] = file.readLine();
    lineCount = static_cast<int16_t>(i);
    ended = file.atEnd();
  }
  if (!ended) lineCount = static_cast<int16_t>(-last);
  file.close();
}

}  // namespace lxorb
