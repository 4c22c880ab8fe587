// A DOS service's reply: carry clear and its results kept on success, carry
// set and the error in AX on failure, the other registers as they were.
#include "platform/common/dos_reply.h"

#include <gtest/gtest.h>

namespace {

using namespace pc;

TEST(DosReply, SuccessClearsCarryAndKeepsTheResults) {
  auto service = dosService([](Registers& r) {
    r.ax = 0x1234;
    r.cx = 7;
    return DosError::None;
  });
  Registers r;
  r.flags = kCarryFlag | 0x0040;
  service(r);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.flags, 0x0040);
  EXPECT_EQ(r.ax, 0x1234);
  EXPECT_EQ(r.cx, 7);
}

TEST(DosReply, FailureSetsCarryAndTheErrorInAx) {
  for (DosError error : {DosError::FileNotFound, DosError::NoMoreFiles, DosError::NoLongNameFunction}) {
    auto service = dosService([error](const Registers&) { return error; });
    Registers r;
    r.ax = 0x4E00;
    r.bx = 9;
    service(r);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, static_cast<uint16_t>(error));
    EXPECT_EQ(r.bx, 9);
  }
}

}  // namespace
