#pragma once
// One handler per interrupt number; interrupts whose services are chosen by AH
// (21h, 10h, 17h) have one handler per function.
#include <array>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/common/registers.h"

namespace pc {

class InterruptTable {
 public:
  using Handler = std::function<void(Registers&)>;

  void provide(uint8_t number, Handler handler);
  void provide(uint8_t number, uint8_t function, Handler handler);

  // A service that is not provided returns as DOS does: carry set, AX = 1.
  void raise(uint8_t number, Registers& regs) const;

 private:
  std::array<Handler, 256> whole_{};
  std::array<std::map<uint8_t, Handler>, 256> byFunction_{};
};

}  // namespace pc
