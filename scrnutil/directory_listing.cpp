// A scanned directory shown as a listing in a pick list, in one of four formats.
#include <string>

#include "biosutil.h"
#include "scrnutil.h"

namespace lxorb {

namespace {

// Rows 1 to 255 of the working list can hold listing rows.
constexpr int16_t kHighestListingRow = 255;

enum Column : int16_t { kName = 0, kDate = 1, kTime = 2, kSize = 3, kAttributes = 4 };

struct ListingFormat {
  int16_t width;
  const char* title;
};

ListingFormat FormatFor(int16_t format) {
  switch (format) {
    case 1: return {21, "[FileName  -  Size]"};
    case 2: return {45, "[FileName  -   Size   -   Date   -   Time]"};
    case 3: return {53, "[FileName  -   Size   -   Date   -   Time  -   Attr]"};
    default: return {14, "[FileName]"};
  }
}

constexpr long kSizeWidth = 7;
// The most a DOS search tells of a size: it gives this for every file of
// 2 GiB or more.
constexpr unsigned long long kLargestDosSize = 2147483647;

// A size of more digits than the field holds, in whole KiB or MiB (rounded
// down, so never more than it is): 12345678 is "12056K"; the largest DOS
// size is ">2047M". Cutting the digits would show a smaller size.
Text SizeInUnits(const Text& digits) {
  unsigned long long value = 0;
  for (char digit : digits) value = value * 10 + static_cast<unsigned>(digit - '0');
  const bool beyond = value == kLargestDosSize;
  Text shown;
  for (const char unit : {'K', 'M', 'G', 'T', 'P', 'E'}) {
    value /= 1024;
    shown = (beyond ? ">" : "") + std::to_string(value) + unit;
    if (static_cast<long>(shown.size()) <= kSizeWidth) break;
  }
  return shown;
}

// Digits alone, few enough for 64 bits.
bool IsNumber(const Text& digits) {
  return !digits.empty() && digits.size() <= 19 && digits.find_first_not_of("0123456789") == Text::npos;
}

// The size right-aligned in 7 characters, or <DIR> / <VOL> by the attribute text.
Text SizeField(const Text& size, const Text& attributes) {
  Text shown = text::trimLeft(size);
  if (static_cast<long>(shown.size()) > kSizeWidth && IsNumber(shown)) shown = SizeInUnits(shown);
  Text field = text::right(text::spaces(kSizeWidth) + shown, kSizeWidth);
  if (text::contains(attributes, "D")) field = "  <DIR>";
  if (text::contains(attributes, "V")) field = "  <VOL>";
  return field;
}

Text ListingRow(const FileTable& table, int16_t row, int16_t format) {
  const Text& name = table.cell(row, kName);
  if (format < 1 || format > 3) return name;
  const Text gap = text::spaces(2);
  Text line = name + gap + SizeField(table.cell(row, kSize), table.cell(row, kAttributes));
  if (format >= 2) line += gap + table.cell(row, kDate) + gap + table.cell(row, kTime);
  if (format == 3) line += gap + table.cell(row, kAttributes);
  return line;
}

}  // namespace

void ShowDirectoryListing(const int16_t& top, const int16_t& left, const int16_t& textColour,
                          const int16_t& frameColour, const int16_t& background, const int16_t& boxStyle,
                          const int16_t& format, int16_t& height, const FileTable& table, int16_t& choice,
                          Text& marks) {
  TextList listing(kHighestListingRow + 1);
  if (table.highestRow() < 1 || table.cell(1, kName).empty()) return;
  const int16_t lastRow = table.highestRow() < kHighestListingRow ? table.highestRow() : kHighestListingRow;
  int16_t count = 0;
  do {
    ++count;
    listing[static_cast<size_t>(count)] = ListingRow(table, count, format);
  } while (count < lastRow && !table.cell(static_cast<int16_t>(count + 1), kName).empty());
  if (height > count) height = count;
  const ListingFormat shape = FormatFor(format);
  const int16_t width = shape.width;
  PickFromList(top, left, textColour, frameColour, background, boxStyle, count, height, width, listing, shape.title,
               choice, marks);
}

}  // namespace lxorb
