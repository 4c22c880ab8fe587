#pragma once
// The PC's hardware held together: memory and the program's data segment, the
// interrupt table, the clock, the keyboard buffer, the mouse, the console and
// the backend that shows them to the user. The backend meets the PC here.
#include <memory>

#include "platform/hardware/backend.h"
#include "platform/hardware/clock.h"
#include "platform/hardware/console.h"
#include "platform/hardware/interrupts.h"
#include "platform/hardware/keyboard.h"
#include "platform/hardware/memory.h"
#include "platform/hardware/mouse.h"

namespace pc {

class Hardware {
 public:
  // `backend` is not empty; the clock runs as the backend says.
  explicit Hardware(std::unique_ptr<Backend> backend);
  virtual ~Hardware();
  Hardware(const Hardware&) = delete;
  Hardware& operator=(const Hardware&) = delete;

  Memory& memory() { return memory_; }
  DataSegment& data() { return data_; }
  InterruptTable& interrupts() { return interrupts_; }
  Console& console() { return console_; }
  Keyboard& keyboard() { return keyboard_; }
  Mouse& mouse() { return mouse_; }
  Clock& clock() { return clock_; }
  Backend& backend() { return *backend_; }

 protected:
  Memory memory_;
  DataSegment data_;
  InterruptTable interrupts_;
  std::unique_ptr<Backend> backend_;
  Clock clock_;
  Console console_;
  Keyboard keyboard_;
  Mouse mouse_;
};

}  // namespace pc
