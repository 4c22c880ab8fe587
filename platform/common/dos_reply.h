#pragma once
// How a DOS service answers in the registers: carry clear on success, with
// whatever results the service set left as they are; carry set and the DOS
// error in AX on failure. Every reply with carry is made here.
#include <utility>

#include "platform/common/dos_error.h"
#include "platform/common/registers.h"

namespace pc {

inline void setDosReply(Registers& r, DosError error) {
  if (error == DosError::None) return r.setCarry(false);
  r.ax = static_cast<uint16_t>(error);
  r.setCarry(true);
}

// The interrupt handler of a service written as a function of the registers
// that sets its results and gives back its DOS error (None on success).
template <class Service>
auto dosService(Service service) {
  return [service = std::move(service)](Registers& r) { setDosReply(r, service(r)); };
}

}  // namespace pc
