// The board's key polls: a program's hook on them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

}  // namespace
