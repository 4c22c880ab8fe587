#include "platform/hardware/interrupts.h"

#include "platform/common/dos_reply.h"

namespace pc {

void InterruptTable::provide(uint8_t number, Handler handler) { whole_[number] = std::move(handler); }

void InterruptTable::provide(uint8_t number, uint8_t function, Handler handler) {
  byFunction_[number][function] = std::move(handler);
}

void InterruptTable::raise(uint8_t number, Registers& regs) const {
  const auto& functions = byFunction_[number];
  if (auto it = functions.find(regs.ah()); it != functions.end()) {
    it->second(regs);
    return;
  }
  if (whole_[number]) {
    whole_[number](regs);
    return;
  }
  setDosReply(regs, DosError::InvalidFunction);
}

}  // namespace pc
