#pragma once
// A headless backend that notes the console cursor each time the program
// waits, so a test sees the cursor the user sees while a key is awaited. A
// pause of one tick before a key gives exactly one note for that wait.
#include <vector>

#include "pc_fixture.h"
#include "platform/board/machine.h"

struct CursorNote {
  bool visible;
  int startLine, endLine;
  int row, column;
  bool operator==(const CursorNote&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const CursorNote& note) {
  return out << (note.visible ? "shown" : "hidden") << " lines " << note.startLine << "-" << note.endLine << " at "
             << note.row << "," << note.column;
}

class CursorRecordingBackend : public pc::HeadlessBackend {
 public:
  void idle(pc::Hardware& machine) override {
    const pc::Console& console = machine.console();
    notes.push_back(
        {console.cursorVisible(), console.cursorStart(), console.cursorEnd(), console.row(), console.column()});
    HeadlessBackend::idle(machine);
  }
  std::vector<CursorNote> notes;
};

class CursorRecordingTest : public PcTest {
 protected:
  void SetUp() override { restart(); }
  // A fresh machine, again with a recording backend.
  void restart() {
    auto backend = std::make_unique<CursorRecordingBackend>();
    recorder = backend.get();
    start({}, "", std::move(backend));
  }
  // A key typed after the program has waited for it one tick.
  void typeAfterWait(pc::Key key) {
    headless->pause(1);
    headless->type(key);
  }
  const std::vector<CursorNote>& cursorNotes() const { return recorder->notes; }

  CursorRecordingBackend* recorder = nullptr;
};
