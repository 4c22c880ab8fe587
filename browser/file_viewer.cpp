#include "file_viewer.h"

#include <algorithm>
#include <optional>

#include "biosutil.h"
#include "directory_listing.h"
#include "platform/guest/pc.h"
#include "routine_keys.h"
#include "routine_positions.h"
#include "text_file_pages.h"
#include "window.h"

namespace browser {

namespace {

constexpr int16_t kTop = 2, kLeft = 2, kHeight = 21, kWidth = 74;
constexpr size_t kTitleNameWidth = 56;
// The lines handed to the viewer at a time; a file of no more is handed whole.
constexpr long kPartLines = 2000;
constexpr long kSidewaysStep = 8;
// A reading that takes longer than this shows how far it has come.
constexpr float kQuietReadingSeconds = 0.5f;

bool isGone(const Text& path) {
  Text attributes;
  int16_t ok = 0;
  GetFileAttributes(path, attributes, ok);
  return ok == 0;
}

void sayGone(const Text& name) {
  showWarning(
      name, {"The file is gone: it was deleted or renamed since the listing was made.", "The listing is read again."});
}

// Reads the file once, showing how far it has come when that takes a while;
// Esc stops it.
TextFilePages::Opened readFile(TextFilePages& pages, const Text& path, const DirectoryEntry& entry, const Text& name) {
  const float started = pc::timer();
  std::optional<SavedScreen> window;
  return pages.open(path, entry.size, [&](double share) {
    const float now = pc::timer();
    if (!window && now >= started && now - started < kQuietReadingSeconds) return true;
    if (!window) {
      window.emplace();
      showKeyHints("Esc stop");
    }
    const int percent = static_cast<int>(std::min(share, 1.0) * 100);
    drawTextWindow("Reading", {name, std::to_string(percent) + " % read"}, look::kText, look::kWindow, 40);
    return pc::pollKey() != keys::kEsc;
  });
}

// The part of the file handed to the viewer: lines first to last.
struct Part {
  long first = 1, last = 1;
  long count() const { return last - first + 1; }
};

// The viewer's keys beyond its own, chosen from where its window will be once
// it has read the keys given before: Left and Right, and moves that leave the
// part in view, end the viewer with Esc so that the browser shows another
// part or column; the frame's bottom edge shows the window's place.
class PagedViewer {
 public:
  PagedViewer(TextFilePages& pages, Text title) : pages_(pages), title_(std::move(title)) {}

  void run() {
    for (;;) {
      const Part part = partAround(top_);
      shown_ = pages_.show(part.first, part.count(), column_, kWidth);
      part_ = part;
      ViewerPosition position(part.count(), kHeight);
      position_ = &position;
      drawnTop_ = -1;
      RoutineKeys routineKeys;
      routineKeys.onGiven([&](const Key& key) { position.follow(key); })
          .onKey([&](const Key& key, Outcome& outcome) { return handle(key, outcome); })
          .typeAhead(keysToReach(top_ - part.first + 1));
      int16_t top = kTop, left = kLeft, lines = static_cast<int16_t>(part.count()), height = kHeight, width = kWidth,
              keyboardMode = 0;
      ViewTextLines(top, left, look::kText, look::kFrame, look::kWindow, look::kListStyle, lines, height, width,
                    shown_.lines, title_, keyboardMode);
      if (routineKeys.outcome() != Outcome::Move) return;
    }
  }

 private:
  long height() const { return std::min<long>(kHeight, pages_.lineCount()); }
  long lastTop() const { return pages_.lineCount() - height() + 1; }
  long globalTop() const { return part_.first + position_->top() - 1; }

  Part partAround(long top) const {
    const long total = pages_.lineCount();
    if (total <= kPartLines) return {1, total};
    const long first = std::clamp(top - kPartLines / 2, 1L, total - kPartLines + 1);
    return {first, first + kPartLines - 1};
  }

  // Keys that take the viewer from its first line to line m of the part.
  std::vector<Key> keysToReach(long m) const {
    const long h = std::min<long>(kHeight, part_.count());
    std::vector<Key> typed = keys::repeated(keys::kPgDn, (m - 1) / h);
    std::vector<Key> downs = keys::repeated(keys::kDown, (m - 1) % h);
    typed.insert(typed.end(), downs.begin(), downs.end());
    return typed;
  }

  // True when the viewer itself can show the file from `top`: within the
  // part, and on its first or last possible line only where the file starts
  // or ends there (so that its arrow tells the truth).
  bool partShows(long top) const {
    const long partLastTop = part_.last - height() + 1;
    return top >= part_.first && top <= partLastTop && (top > part_.first || part_.first == 1) &&
           (top < partLastTop || part_.last == pages_.lineCount());
  }

  // The widest of the lines in view.
  long widestInView() const {
    long widest = 0;
    for (long line = position_->top(); line < position_->top() + height(); ++line)
      widest = std::max(widest, shown_.widths[static_cast<size_t>(line)]);
    return widest;
  }

  std::optional<std::vector<Key>> handle(const Key& key, Outcome& outcome) {
    std::optional<std::vector<Key>> given = choose(key, outcome);
    showPlace();
    return given;
  }

  std::optional<std::vector<Key>> choose(const Key& key, Outcome& outcome) {
    if (key == keys::kEsc || key == keys::kF10) return std::vector<Key>{keys::kEsc};
    if (key == keys::kLeft || key == keys::kRight) {
      const bool right = key == keys::kRight;
      if (right ? column_ + kWidth >= widestInView() : column_ == 0) {
        SoundChime();
        return std::vector<Key>{};
      }
      column_ = right ? column_ + kSidewaysStep : std::max(0L, column_ - kSidewaysStep);
      return showAgainFrom(globalTop(), outcome);
    }
    if (key.size() != 2) return std::nullopt;
    ViewerPosition whole(pages_.lineCount(), kHeight, globalTop());
    whole.follow(key);
    if (partShows(whole.top())) return std::nullopt;
    const long from = globalTop();
    if ((key == keys::kPgDn && from + height() > lastTop()) || (key == keys::kPgUp && from - height() < 1))
      SoundChime();  // cut at the end or the start, as the viewer does
    return showAgainFrom(whole.top(), outcome);
  }

  std::optional<std::vector<Key>> showAgainFrom(long top, Outcome& outcome) {
    top_ = top;
    outcome = Outcome::Move;
    return std::vector<Key>{keys::kEsc};
  }

  // "Lines 1,201-1,221 of 5,678  21%", and the first column when scrolled
  // sideways, on the frame's bottom edge.
  void showPlace() {
    const long top = globalTop();
    if (top == drawnTop_) return;
    drawnTop_ = top;
    const long last = top + height() - 1, total = pages_.lineCount();
    Text place = " Lines " + groupedDigits(top) + "-" + groupedDigits(last) + " of " + groupedDigits(total) + "  " +
                 std::to_string(last * 100 / total) + "% ";
    if (column_ > 0) place += " Column " + groupedDigits(column_ + 1) + " ";
    const auto row = static_cast<int16_t>(kTop + height() + 1), column = static_cast<int16_t>(kLeft + 2);
    WriteDirect(place, row, column, ColourAttribute(look::kFrame, look::kWindow));
  }

  TextFilePages& pages_;
  const Text title_;
  long top_ = 1, column_ = 0;
  Part part_;
  TextFilePages::Shown shown_;
  const ViewerPosition* position_ = nullptr;
  long drawnTop_ = -1;
};

}  // namespace

void viewFile(const Text& path, const DirectoryEntry& entry) {
  const Text name = entry.shownName(kTitleNameWidth);
  SavedScreen saved;
  if (isGone(path)) return sayGone(name);
  TextFilePages pages;
  switch (readFile(pages, path, entry, name)) {
    case TextFilePages::Opened::Stopped: return;
    case TextFilePages::Opened::Empty: return showMessage(name, {"There is no text to show: the file is empty."});
    case TextFilePages::Opened::Unreadable:
      if (isGone(path)) return sayGone(name);
      return showWarning(name, {"The file cannot be read: DOS denies access to it."});
    case TextFilePages::Opened::Text: break;
  }
  showKeyHints(kUpDownArrows + " PgUp PgDn Home End scroll   \x1b \x1a sideways   Esc F10 back");
  PagedViewer(pages, "[ " + name + " ]").run();
}

}  // namespace browser
