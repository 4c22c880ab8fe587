#pragma once
// A virtual PC for the windows that show a list (pick list, viewer, listing):
// scripted keys, the text of a window row and the indicator column.
#include <initializer_list>
#include <string>

#include "pc_fixture.h"
#include "platform/hardware/keyboard.h"
#include "scrnutil.h"

class ListWindowTest : public PcTest {
 protected:
  static pc::Key extended(int16_t scan) { return pc::Key{0, static_cast<uint8_t>(scan)}; }
  static pc::Key ordinary(char c) { return pc::Key{static_cast<uint8_t>(c), 0}; }

  void type(std::initializer_list<pc::Key> keys) {
    for (const pc::Key& key : keys) headless->type(key);
  }
  void type(const std::vector<pc::Key>& keys) {
    for (const pc::Key& key : keys) headless->type(key);
  }

  // The list 0..count: element k is "Line k" for k from 1.
  static lxorb::TextList numbered(int count, const std::string& stem = "Line ") {
    lxorb::TextList list(static_cast<size_t>(count) + 1);
    for (int k = 1; k <= count; ++k) list[static_cast<size_t>(k)] = stem + std::to_string(k);
    return list;
  }

  std::string textAt(int row, int column, int length) const { return headless->textAt(row, column, length); }

  struct IndicatorCell {
    int row = 0;  // in the window, 1 to height; 0 when no glyph is shown
    int glyph = 0;
    int glyphsShown = 0;
  };
  // The non-blank cells of the indicator column on rows top + 1 to top + height.
  IndicatorCell indicator(int top, int column, int height) const {
    IndicatorCell cell;
    for (int k = 1; k <= height; ++k) {
      uint8_t c = headless->characterAt(top + k, column);
      if (c == ' ') continue;
      ++cell.glyphsShown;
      cell.row = k;
      cell.glyph = c;
    }
    return cell;
  }
};

// The indicator glyphs.
constexpr int kBulletGlyph = 8, kDownGlyph = 25, kUpDownGlyph = 18, kUpGlyph = 24;
