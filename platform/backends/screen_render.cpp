#include "platform/backends/screen_render.h"

#include <algorithm>
#include <vector>

#include "platform/common/cp437.h"

namespace pc {

namespace {

// PC colour number (0-7) to ANSI colour number.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Unchanged cells between two changed ones are sent again when there are at
// most this many: cheaper than a cursor move.
constexpr int kMergeGap = 4;

std::string csi(const std::string& body) { return "\x1b[" + body; }

}  // namespace

std::string colourSequence(uint8_t attribute, ColourDepth depth) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string sgr = "0;";
  if (foreground < 8)
    sgr += std::to_string(30 + kAnsi[foreground]);
  else if (depth == ColourDepth::Sixteen)
    sgr += std::to_string(90 + kAnsi[foreground - 8]);
  else
    sgr += "1;" + std::to_string(30 + kAnsi[foreground - 8]);
  sgr += ";" + std::to_string(40 + kAnsi[background]);
  if (attribute & 0x80) sgr += ";5";
  return csi(sgr + "m");
}

int cursorStyle(int startLine, int endLine) {
  constexpr int kBlinkingBlock = 1, kBlinkingUnderline = 3;
  // A cursor whose start lies below its end wraps around the cell: a block.
  if (startLine > endLine) return kBlinkingBlock;
  return endLine - startLine + 1 >= 4 ? kBlinkingBlock : kBlinkingUnderline;
}

std::string ScreenRenderer::render(const ScreenImage& image) {
  std::string out;
  const bool all = !known_;
  if (all) {
    // The area around the screen in the terminal's own colours.
    out += csi("0m") + csi("2J");
    terminalRow_ = terminalColumn_ = 0;
    terminalAttribute_ = -1;
    terminalCursorStyle_ = 0;
  }

  std::string cells;
  for (int row = 1; row <= ScreenImage::kRows; ++row) drawRow(image, row, all, cells);

  // The cursor is hidden while cells are drawn, so it does not flicker over them.
  if (!cells.empty() && known_ && shown_.cursorVisible) {
    out += csi("?25l");
    shown_.cursorVisible = false;
  }
  out += cells;
  drawCursor(image, out);

  shown_ = image;
  known_ = true;
  return out;
}

void ScreenRenderer::drawRow(const ScreenImage& image, int row, bool all, std::string& out) {
  const int base = (row - 1) * ScreenImage::kColumns - 1;  // + column gives the cell index
  auto changed = [&](int column) { return all || image.cells[base + column] != shown_.cells[base + column]; };
  int column = 1;
  while (column <= ScreenImage::kColumns) {
    if (!changed(column)) {
      ++column;
      continue;
    }
    int end = column;
    for (int next = column + 1; next <= ScreenImage::kColumns && next - end <= kMergeGap + 1; ++next)
      if (changed(next)) end = next;
    moveTo(row, column, out);
    for (int c = column; c <= end; ++c) drawCell(image.cells[base + c], out);
    column = end + 1;
  }
}

void ScreenRenderer::setOrigin(int rows, int columns) {
  if (rows == originRows_ && columns == originColumns_) return;
  originRows_ = rows;
  originColumns_ = columns;
  invalidate();
}

void ScreenRenderer::moveTo(int row, int column, std::string& out) {
  if (row == terminalRow_ && column == terminalColumn_) return;
  const int onTerminalRow = row + originRows_, onTerminalColumn = column + originColumns_;
  out += onTerminalColumn == 1 ? csi(std::to_string(onTerminalRow) + "H")
                               : csi(std::to_string(onTerminalRow) + ";" + std::to_string(onTerminalColumn) + "H");
  terminalRow_ = row;
  terminalColumn_ = column;
}

void ScreenRenderer::drawCell(uint16_t cell, std::string& out) {
  const auto attribute = static_cast<uint8_t>(cell >> 8);
  if (attribute != terminalAttribute_) {
    out += colourSequence(attribute, depth_);
    terminalAttribute_ = attribute;
  }
  out += cp437::toUtf8(static_cast<uint8_t>(cell & 0xFF));
  // After the last column the terminal's cursor position depends on its
  // wrapping mode: move explicitly next time.
  if (terminalColumn_ != 0 && ++terminalColumn_ > ScreenImage::kColumns) terminalColumn_ = 0;
}

void ScreenRenderer::drawCursor(const ScreenImage& image, std::string& out) {
  const bool shownVisible = known_ && shown_.cursorVisible;
  if (!image.cursorVisible) {
    if (!known_ || shownVisible) out += csi("?25l");
    return;
  }
  const int style = cursorStyle(image.cursorStart, image.cursorEnd);
  if (style != terminalCursorStyle_) {
    out += csi(std::to_string(style) + " q");
    terminalCursorStyle_ = style;
  }
  moveTo(image.cursorRow, image.cursorColumn, out);
  if (!shownVisible) out += csi("?25h");
}

namespace {

// Characters (not bytes) of a UTF-8 text.
size_t characters(const std::string& utf8) {
  size_t count = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// The first `count` characters of a UTF-8 text.
std::string firstCharacters(const std::string& utf8, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && seen++ == count) return utf8.substr(0, i);
  }
  return utf8;
}

// Words filled greedily into lines of at most `width` characters; a word
// longer than a line is cut.
std::vector<std::string> fill(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string line, word;
  auto place = [&] {
    if (word.empty()) return;
    if (!line.empty() && characters(line) + 1 + characters(word) > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + firstCharacters(word, width);
    word.clear();
  };
  for (char c : text) {
    if (c == ' ')
      place();
    else
      word += c;
  }
  place();
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::string tooSmallNotice(int columns, int rows) {
  // A size is kept on one line: its blanks are no places to break at.
  auto sizeText = [](int c, int r) { return std::to_string(c) + "\x01×\x01" + std::to_string(r); };
  const std::string message = "This program shows an " + sizeText(80, 25) + " screen; the terminal is " +
                              sizeText(columns, rows) + ". Enlarge it to go on.";
  std::string out = csi("0m") + csi("2J") + csi("?25l");
  if (columns < 1 || rows < 1) return out;
  std::vector<std::string> lines = fill(message, static_cast<size_t>(columns));
  for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(rows); ++i) {
    std::replace(lines[i].begin(), lines[i].end(), '\x01', ' ');
    out += csi(std::to_string(i + 1) + "H") + lines[i];
  }
  return out;
}

}  // namespace pc
