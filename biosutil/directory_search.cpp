// Directory searches whose state lives in the caller's 43-character buffer,
// with the DOS disk transfer address put back after every call.
#include "biosutil.h"
#include "platform/guest/placement.h"

namespace lxorb {

namespace {

constexpr int16_t kDos = 0x21;

int16_t carryOf(const DosRegsX& r) { return static_cast<int16_t>(r.flags & 1); }

// Keeps the caller's DTA (21h 2Fh) in regs.es:regs.bx.
void getDta(DosRegsX& regs) {
  int16_t intNo = kDos;
  regs.ax = 0x2F00;
  CallInterruptX(intNo, regs, regs);
}

void setDta(DosRegsX& regs, int16_t segment, int16_t offset) {
  int16_t intNo = kDos;
  regs.ax = 0x1A00;
  regs.ds = segment;
  regs.dx = offset;
  CallInterruptX(intNo, regs, regs);
}

// Runs one find call (4Eh or 4Fh) with the buffer as the DTA; done is the
// carry flag of the find call.
template <typename FindCall>
void withBufferAsDta(Text& buffer, DosRegsX& regs, int16_t& done, FindCall find) {
  getDta(regs);
  int16_t keptSegment = regs.es;
  int16_t keptOffset = regs.bx;
  {
    pc::Placement placed(buffer, true);
    setDta(regs, static_cast<int16_t>(placed.segment()), static_cast<int16_t>(placed.offset()));
    find();
    done = carryOf(regs);
  }
  setDta(regs, keptSegment, keptOffset);
}

}  // namespace

void FindFirstEntry(const Text& fileSpec, Text& buffer, int16_t& done, const int16_t& searchAttribute) {
  Text spec = fileSpec + '\0';
  DosRegsX regs;
  buffer = text::spaces(kFindBufferLength);
  withBufferAsDta(buffer, regs, done, [&] {
    pc::Placement name(spec);
    int16_t intNo = kDos;
    regs.ax = 0x4E00;
    regs.cx = searchAttribute;
    regs.ds = static_cast<int16_t>(name.segment());
    regs.dx = static_cast<int16_t>(name.offset());
    CallInterruptX(intNo, regs, regs);
  });
}

void FindNextEntry(const Text&, Text& buffer, int16_t& done, const int16_t& searchAttribute) {
  if (buffer.size() != kFindBufferLength) {
    done = 2;
    return;
  }
  DosRegsX regs;
  withBufferAsDta(buffer, regs, done, [&] {
    int16_t intNo = kDos;
    regs.ax = 0x4F00;
    regs.cx = searchAttribute;
    CallInterruptX(intNo, regs, regs);
  });
}

namespace {

void checkExists(const Text& name, int16_t& result, int16_t searchAttribute) {
  if (name.empty()) {
    result = 0;
    return;
  }
  Text buffer;
  FindFirstEntry(name, buffer, result, searchAttribute);
  result = result == 0 ? 1 : 0;
}

}  // namespace

void CheckFileExists(const Text& name, int16_t& result) { checkExists(name, result, kSearchAll); }

void CheckFileOrDirExists(const Text& name, int16_t& result) { checkExists(name, result, kSearchDirectories); }

}  // namespace lxorb
