// The address space: block moves and fills within a segment; the data
// segment, which hands out blocks for the placements of one call and takes
// them back innermost first (any other order is refused).
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/hardware/memory.h"

namespace {

TEST(Memory, MovesAndFillsWithinASegment) {
  struct Case {
    const char* what;
    uint16_t segment, from, to, count;
    std::string expected;  // the 8 bytes from the lower of the two offsets on
  };
  const std::vector<Case> cases = {
      {"forward over itself", 0x1000, 0, 2, 4, "ababcdgh"},
      {"backward over itself", 0x1000, 2, 0, 4, "cdefefgh"},
      {"across the end of the segment", 0x1000, 0xFFFC, 0xFFFE, 4, "ababcdgh"},
      {"at the end of the memory", 0xFFFF, 0x000C, 0x000E, 4, "ababcdgh"},
  };
  for (const Case& c : cases) {
    pc::Memory memory;
    uint16_t start = std::min(c.from, c.to);
    memory.writeBytes(c.segment, start, "abcdefgh");
    memory.moveBytes(c.segment, c.from, c.to, c.count);
    EXPECT_EQ(memory.readBytes(c.segment, start, 8), c.expected) << c.what;
  }
  pc::Memory memory;
  memory.writeBytes(0xB800, 0, "abcdefgh");
  memory.fillWords(0xB800, 2, 2, 0x0720);
  EXPECT_EQ(memory.readBytes(0xB800, 0, 8), std::string("ab \x07 \x07gh", 8));
}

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
