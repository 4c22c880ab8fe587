#pragma once
// The browser's screens on a headless PC, driven by scripted keys. A script
// that runs out while a screen waits ends in HeadlessTimeout, which lets a
// test look at the screen at that point.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "host_directory.h"
#include "pc_fixture.h"
#include "platform/hardware/keyboard.h"
#include "scrnutil.h"

class BrowserTest : public PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    headless->setIdleLimit(5000);
    browser::setHostDirectoryOfC(drive.path().string());
  }
  void TearDown() override {
    browser::setHostDirectoryOfC("");
    PcTest::TearDown();
  }

  void keys(std::initializer_list<pc::Key> sequence) {
    for (const pc::Key& key : sequence) headless->type(key);
  }
  void letters(const std::string& typed) { headless->type(typed); }
  void down(int times) {
    for (int i = 0; i < times; ++i) headless->type(kDown);
  }

  // Every scripted key has been read by the program.
  bool allKeysRead() const { return headless->scriptDone() && machine->keyboard().empty(); }

  // Runs a screen until the script runs out while it waits.
  void runUntilScriptEnds(const std::function<void()>& screenFunction) {
    EXPECT_THROW(screenFunction(), pc::HeadlessTimeout);
    EXPECT_TRUE(allKeysRead());
  }
  // Runs a screen that must return with the last key of the script.
  void runToEnd(const std::function<void()>& screenFunction) {
    EXPECT_NO_THROW(screenFunction());
    EXPECT_TRUE(allKeysRead());
  }

  std::string screen() const { return headless->screenText(pc::HeadlessBackend::Encoding::Cp437); }
  // The text under the bar of a list or menu (the cells in the highlight), "" when none is.
  std::string barText() const {
    for (int row = 1; row <= lxorb::kScreenRows; ++row) {
      std::string under;
      for (int column = 1; column <= lxorb::kScreenColumns; ++column)
        if (attributeAt(row, column) == lxorb::kHighlightAttribute)
          under += screenRow(row)[static_cast<size_t>(column - 1)];
      if (!under.empty()) return under;
    }
    return "";
  }
  // The screen row on which a text stands first, 0 when nowhere.
  int rowOf(const std::string& sought) const {
    for (int row = 1; row <= lxorb::kScreenRows; ++row)
      if (screenRow(row).find(sought) != std::string::npos) return row;
    return 0;
  }

  static constexpr pc::Key kEnter{13, 28}, kEsc{27, 1}, kSpace{' ', 57}, kBackspace{8, 14};
  static constexpr pc::Key kDown{0, lxorb::key::kDown}, kUp{0, lxorb::key::kUp}, kRight{0, lxorb::key::kRight},
      kEnd{0, lxorb::key::kEnd}, kDel{0, lxorb::key::kDel}, kIns{0, lxorb::key::kIns}, kF3{0, lxorb::key::kF3},
      kF8{0, lxorb::key::kF8}, kF10{0, lxorb::key::kF10}, kHome{0, lxorb::key::kHome}, kPgUp{0, lxorb::key::kPgUp},
      kPgDn{0, lxorb::key::kPgDn}, kLeft{0, lxorb::key::kLeft};
};
