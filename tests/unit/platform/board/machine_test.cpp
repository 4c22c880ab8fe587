// The board's key polls: a program's hook on them, and when they sleep.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "driver.h"
#include "pc_fixture.h"
#include "platform/guest/pc.h"

namespace {

using pc::Key;

using MachineTest = PcTest;

TEST_F(MachineTest, AHookReplacesDropsAndTypesKeysAheadOfTheBuffer) {
  const Key esc{27, 1}, enter{13, 28}, down{0, 80}, a{'a', 30};
  std::vector<std::optional<Key>> seen;
  bool typedAhead = false;
  machine->setKeyHook([&](std::optional<Key> key) -> std::vector<Key> {
    seen.push_back(key);
    std::vector<Key> given;
    if (!typedAhead) given = {down, down};  // typed before anything the user typed
    typedAhead = true;
    if (key == esc)
      given.push_back(enter);
    else if (key && key != a)
      given.push_back(*key);
    return given;
  });
  machine->keyboard().push(esc);
  machine->keyboard().push(a);
  machine->keyboard().push(down);
  std::vector<std::string> polled;
  for (int i = 0; i < 6; ++i) polled.push_back(pc::pollKey());
  const std::string downText{'\0', 80};
  EXPECT_EQ(polled, (std::vector<std::string>{downText, downText, "\r", "", downText, ""}));
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[0], esc) << "the hook sees the user's key with its own";
  EXPECT_EQ(seen.back(), std::nullopt) << "and every poll, a key waiting or not";

  // Removed, the keys come as they are, and the keys it still held are gone.
  machine->setKeyHook([](std::optional<Key>) { return std::vector<Key>{Key{'x', 45}, Key{'y', 21}}; });
  EXPECT_EQ(pc::pollKey(), "x");
  machine->setKeyHook(nullptr);
  machine->keyboard().push(esc);
  EXPECT_EQ(pc::pollKey(), "\x1b");
}

// The waiting rule (SpinDetector) on the headless machine, whose clock
// stands still while the program runs and moves a tick for each sleep.
TEST_F(MachineTest, AnArchivingRunThatLeavesOutRowsNeverSleeps) {
  drive.write("STDIO.H", "#include <stddef.h>\n/* a header to archive */\n");
  for (int i = 0; i < 1000; ++i) drive.write("E" + std::to_string(i) + ".DAT", "");
  for (int i = 0; i < 600; ++i) drive.makeDirectory("D" + std::to_string(i));
  start({}, " *.*");
  machine->setKeyPollsBetweenWork(true);  // as lx_orb starts its machine
  const uint32_t ticks = machine->clock().ticks();
  EXPECT_EQ(runDriver(), 0);
  EXPECT_NE(headless->transcript().find("\n 1 files processed\n"), std::string::npos) << headless->transcript();
  EXPECT_EQ(machine->clock().ticks(), ticks) << "a poll slept";
}

TEST_F(MachineTest, AProgramThatSpinsOnTheKeyboardSleepsInEveryPollOnceItWaits) {
  headless->pause(3);
  headless->type("x");
  std::vector<uint32_t> ticksOfPolls;
  machine->setKeyHook([&](std::optional<pc::Key> key) {
    ticksOfPolls.push_back(machine->clock().ticks());
    return key ? std::vector<pc::Key>{*key} : std::vector<pc::Key>{};
  });
  const uint32_t start = machine->clock().ticks();
  EXPECT_EQ(pc::waitKey(), "x");
  ASSERT_FALSE(ticksOfPolls.empty());
  std::vector<long> pollsInTick(4);
  for (uint32_t tick : ticksOfPolls) {
    ASSERT_LE(tick - start, 3u);
    ++pollsInTick[tick - start];
  }
  // A microsecond a poll on this clock: a millisecond of spinning.
  EXPECT_GT(pollsInTick[0], 900) << "it spins a while before it is taken as waiting";
  EXPECT_LT(pollsInTick[0], 1100) << "and no longer: a wait for a key costs a millisecond of it";
  EXPECT_EQ(pollsInTick[1], 1);
  EXPECT_EQ(pollsInTick[2], 1);
  EXPECT_EQ(pollsInTick[3], 1) << "the key comes after the third tick";
}

TEST_F(MachineTest, AProgramThatCallsDosBetweenItsPollsNeverSleeps) {
  headless->pause(1);
  const uint32_t ticks = machine->clock().ticks();
  for (int i = 0; i < 200'000; ++i) {
    pc::Registers version;
    version.ax = 0x3000;
    machine->interrupt(0x21, version);
    ASSERT_TRUE(pc::pollKey().empty());
  }
  EXPECT_EQ(machine->clock().ticks(), ticks);
}

}  // namespace
