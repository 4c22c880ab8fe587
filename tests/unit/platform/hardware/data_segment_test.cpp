// The data segment hands out blocks for the placements of one call and takes
// them back innermost first; any other order is refused.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/hardware/memory.h"

namespace {

TEST(DataSegment, BlocksComeBackInnermostFirstAndTheirSpaceIsReused) {
  pc::DataSegment data;
  uint16_t outer = data.allocate(10);
  uint16_t inner = data.allocate(3);
  EXPECT_GE(inner, outer + 10);
  EXPECT_EQ(inner % 2, 0);  // word aligned
  data.release(inner);
  EXPECT_EQ(data.allocate(3), inner);
  data.release(inner);
  data.release(outer);
  EXPECT_EQ(data.allocate(1), outer);
}

TEST(DataSegment, AReleaseOutOfOrderOrOfNoBlockIsRefused) {
  pc::DataSegment data;
  EXPECT_THROW(data.release(0x100), std::logic_error);  // nothing taken yet
  uint16_t outer = data.allocate(4);
  uint16_t inner = data.allocate(4);
  EXPECT_THROW(data.release(outer), std::logic_error);
  EXPECT_THROW(data.release(static_cast<uint16_t>(inner + 1)), std::logic_error);
  data.release(inner);  // the refused calls changed nothing
  data.release(outer);
}

}  // namespace
