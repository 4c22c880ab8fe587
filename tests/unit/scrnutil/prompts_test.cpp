// The one-key prompt, the rotating banner and the button bar, driven by
// scripted keys on the headless PC.
#include <gtest/gtest.h>

#include "cursor_recording.h"
#include "platform/guest/pc.h"
#include "scrnutil.h"

using namespace lxorb;

namespace {

pc::Key extended(int16_t scan) { return pc::Key{0, static_cast<uint8_t>(scan)}; }
pc::Key character(int code) { return pc::Key{static_cast<uint8_t>(code), 0}; }

// ---- PromptKey ---------------------------------------------------------------

class PromptKeyTest : public CursorRecordingTest {};

TEST_F(PromptKeyTest, CentresTheQuestionAndWaitsWithAThinCursorBetweenTheBrackets) {
  typeAfterWait(character('y'));
  int16_t column = 0;
  Text key;
  PromptKey(12, column, colour::kYellow, colour::kBlue, "Delete", key);

  EXPECT_EQ(key, "y");
  EXPECT_EQ(column, 35);
  EXPECT_EQ(screenRow(12).substr(34, 10), "Delete [y]");
  for (int c = 35; c <= 44; ++c) EXPECT_EQ(attributeAt(12, c), ColourAttribute(14, 1)) << "column " << c;
  ASSERT_EQ(cursorNotes().size(), 1u);
  EXPECT_EQ(cursorNotes()[0], (CursorNote{true, 7, 7, 12, 43}));
  EXPECT_FALSE(machine->console().cursorVisible());
  EXPECT_EQ(machine->console().foreground(), colour::kYellow);
  EXPECT_EQ(machine->console().background(), colour::kBlue);
}

TEST_F(PromptKeyTest, CentringRoundsHalvesToTheEvenColumn) {
  struct Case {
    Text prompt;  // the line is the prompt and four more characters
    int16_t column;
  };
  for (const Case& c : {Case{"0123456789", 33}, Case{"01234567890", 32}, Case{"0123456789012", 32},
                        Case{"012345678", 34}, Case{"", 38}}) {
    headless->type("k");
    int16_t column = 0;
    Text key;
    PromptKey(3, column, colour::kWhite, colour::kBlack, c.prompt, key);
    EXPECT_EQ(column, c.column) << "prompt of " << c.prompt.size();
  }
}

TEST_F(PromptKeyTest, AGivenColumnIsKeptAndTheAnswerStandsTwoBeforeTheLineEnd) {
  headless->type("!");
  int16_t column = 5;
  Text key;
  PromptKey(20, column, colour::kWhite, colour::kBlack, "Go on?", key);
  EXPECT_EQ(column, 5);
  EXPECT_EQ(screenRow(20).substr(4, 10), "Go on? [!]");
}

TEST_F(PromptKeyTest, RefusesEveryKeyOutsideThePrintableRangeWithAChime) {
  for (pc::Key refused : {character(' '), character(key::kEsc), extended(key::kF1), character(key::kEnter),
                          character(127), character(200), extended(key::kLeft)})
    headless->type(refused);
  headless->type("~");
  int16_t column = 0;
  Text key;
  PromptKey(12, column, colour::kWhite, colour::kBlack, "Sure", key);
  EXPECT_EQ(key, "~");
  EXPECT_EQ(chimes(), 7);
  EXPECT_EQ(screenRow(12).substr(column - 1, 8), "Sure [~]");
}

// ---- ScrollBanner ---------------------------------------------------------------

class ScrollBannerTest : public PcTest {
 protected:
  // Runs the banner until a key that comes after `ticks` clock ticks; returns
  // the frames it printed, which all have the text's length.
  std::vector<Text> runBanner(const Text& text, int16_t& centre, uint32_t ticks) {
    headless->pause(ticks);
    headless->type("q");
    headless->clearTranscript();
    ScrollBanner(10, centre, colour::kBrightCyan, colour::kBlue, text);
    const Text printed = headless->transcript();
    std::vector<Text> frames;
    for (size_t at = 0; at + text.size() <= printed.size(); at += text.size())
      frames.push_back(printed.substr(at, text.size()));
    EXPECT_EQ(printed.size() % text.size(), 0u);
    return frames;
  }
};

TEST_F(ScrollBannerTest, RotatesTheTextToTheLeftOneFramePerTenthOfASecond) {
  const uint32_t startTicks = machine->clock().ticks();
  int16_t centre = 0;
  const std::vector<Text> frames = runBanner("ABCDE", centre, 40);
  const double elapsed = (machine->clock().ticks() - startTicks) * pc::Clock::kSecondsPerTick;

  EXPECT_EQ(centre, 40);
  const std::vector<Text> cycle = {"ABCDE", "BCDEA", "CDEAB", "DEABC", "EABCD"};
  ASSERT_GE(frames.size(), 7u);
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], cycle[i % 5]) << "frame " << i;
  // Each frame stays for at least 0.1 second and not much longer.
  EXPECT_GE(elapsed, 0.1 * static_cast<double>(frames.size()));
  EXPECT_LE(elapsed, 0.2 * static_cast<double>(frames.size()));

  // Every frame starts in column 38 (40 - 2.5, rounded to even), in the colours given.
  const Text last = frames.back();
  EXPECT_EQ(screenRow(10).substr(37, 5), last);
  EXPECT_EQ(screenRow(10)[36], ' ');
  EXPECT_EQ(attributeAt(10, 38), ColourAttribute(colour::kBrightCyan, colour::kBlue));
  // The key that ended the banner was taken.
  EXPECT_TRUE(pc::pollKey().empty());
  EXPECT_TRUE(headless->scriptDone());
}

TEST_F(ScrollBannerTest, AGivenCentreIsKept) {
  int16_t centre = 20;
  const std::vector<Text> frames = runBanner("ABCD", centre, 3);
  EXPECT_EQ(centre, 20);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(screenRow(10).substr(17, 4), frames.back());  // 20 - 2
}

TEST_F(ScrollBannerTest, KeepsRunningWhenTheCounterPassesMidnightDuringAStep) {
  machine->clock().setSeconds(86400.0 - 0.12);
  headless->setIdleLimit(1000);  // a wait that never ends stops the test instead of hanging it
  int16_t centre = 40;
  const std::vector<Text> frames = runBanner("XY", centre, 30);
  EXPECT_GE(frames.size(), 5u);
  EXPECT_LT(machine->clock().seconds(), 5.0f);  // the counter went round
}

// ---- SelectButton ----------------------------------------------------------------

class SelectButtonTest : public PcTest {
 protected:
  static constexpr int16_t kTop = 5, kLeft = 10;
  static constexpr int16_t kButton = colour::kYellow, kBox = colour::kBrightWhite, kBack = colour::kBlue;

  int16_t select(const Text& words, const Text& title = "", int16_t selection = 3) {
    SelectButton(kTop, kLeft, box::kDouble, kButton, kBox, kBack, words, title, selection);
    return selection;
  }
};

TEST_F(SelectButtonTest, DrawsTheButtonsInABoxSizedToThemWithTheFirstHighlighted) {
  headless->type(character(key::kEnter));
  EXPECT_EQ(select("Yes No Cancel"), 1);  // whatever the caller passed

  // Buttons of 5, 4 and 8 characters, total 22, in a box of 25 columns.
  EXPECT_EQ(text::code(screenRow(kTop)[kLeft - 1]), 201);
  EXPECT_EQ(text::code(screenRow(kTop)[kLeft + 24 - 1]), 187);
  EXPECT_EQ(text::code(screenRow(kTop + 2)[kLeft + 24 - 1]), 188);
  EXPECT_EQ(screenRow(kTop)[kLeft + 25 - 1], ' ');
  EXPECT_EQ(screenRow(kTop + 1).substr(kLeft - 1, 25), "\xBA  Yes    No    Cancel  \xBA");

  const uint8_t highlight = ColourAttribute(colour::kBlack, colour::kWhite);
  const uint8_t button = ColourAttribute(kButton, kBack);
  for (int c = 12; c <= 16; ++c) EXPECT_EQ(attributeAt(kTop + 1, c), highlight) << "column " << c;
  for (int c = 17; c <= 32; ++c) EXPECT_EQ(attributeAt(kTop + 1, c), button) << "column " << c;
  EXPECT_EQ(attributeAt(kTop + 1, 11), ColourAttribute(kBox, kBack));
  EXPECT_EQ(attributeAt(kTop + 1, 33), ColourAttribute(kBox, kBack));
  // The line end after the last button leaves the cursor at the start of the next row.
  EXPECT_EQ(machine->console().row(), kTop + 2);
  EXPECT_EQ(machine->console().column(), 1);
  EXPECT_EQ(chimes(), 0);
}

TEST_F(SelectButtonTest, LeftAndRightMoveTheHighlightAroundAndOtherKeysChime) {
  struct Case {
    std::vector<pc::Key> keys;  // Enter follows
    int16_t selection;
    int chimes;
  };
  const pc::Key right = extended(key::kRight), left = extended(key::kLeft);
  const std::vector<Case> cases = {
      {{right}, 2, 0},
      {{left}, 3, 0},
      {{right, right, right}, 1, 0},
      {{left, left, left, left}, 3, 0},
      {{character('M')}, 2, 0},  // shares its code with the Right arrow's scan code
      {{character('K')}, 3, 0},
      {{extended(key::kUp), character(key::kEsc), character('x'), extended(key::kF1)}, 1, 4},
  };
  const int highlightStart[] = {0, 12, 19, 25};  // columns of the three buttons
  for (const Case& c : cases) {
    start();
    for (pc::Key k : c.keys) headless->type(k);
    headless->type(character(key::kEnter));
    EXPECT_EQ(select("Yes No Cancel"), c.selection);
    EXPECT_EQ(chimes(), c.chimes);
    for (int16_t b = 1; b <= 3; ++b)
      EXPECT_EQ(attributeAt(kTop + 1, highlightStart[b]) == kHighlightAttribute, b == c.selection)
          << "button " << b << " after a run that chose " << c.selection;
  }
}

TEST_F(SelectButtonTest, SplitsTheWordsAtEachBlank) {
  struct Case {
    Text words;
    Text inside;  // the box's inside, between its sides
  };
  for (const Case& c : {Case{"Yes No A", "  Yes    No  "},     // a last word of one letter is dropped
                        Case{"Yes  No", "  Yes        No  "},  // two blanks make a button of two blanks
                        Case{"OK", "  OK  "}}) {
    start();
    headless->type(character(key::kEnter));
    select(c.words);
    const Text row = screenRow(kTop + 1);
    EXPECT_EQ(row.substr(kLeft, c.inside.size()), c.inside) << c.words;
    EXPECT_EQ(text::code(row[kLeft + c.inside.size()]), 186) << c.words;
  }
}

TEST_F(SelectButtonTest, PrintsTheTitleOnTheTopEdgeInTheBoxColours) {
  headless->type(character(key::kEnter));
  select("Yes No", "Save?");
  EXPECT_EQ(screenRow(kTop).substr(kLeft - 1, 8), "\xC9\xCDSave?\xCD");
  EXPECT_EQ(attributeAt(kTop, kLeft + 2), ColourAttribute(kBox, kBack));
}

TEST_F(SelectButtonTest, WordsThatMakeNoButtonOrMoreThanTenAreRefused) {
  for (const Text& words : {Text(""), Text("A"), Text("1 2 3 4 5 6 7 8 9 10 11")})
    EXPECT_THROW(select(words), lxorb::ErrorStop) << words;
}

}  // namespace
