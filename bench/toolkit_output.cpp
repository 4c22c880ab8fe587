// Bytes sent to the terminal for one key in the pick list and the text viewer.
// The routines run on a virtual PC whose backend renders the text video memory
// through the screen renderer each time the program waits for a key, as the
// screen backend does; the bytes for a key are those of the run with the key
// less those of the same run without it.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/headless_backend.h"
#include "platform/machine/machine_assembly.h"
#include "platform/backends/screen_render.h"
#include "scrnutil.h"

using namespace lxorb;

namespace {

class RenderingBackend : public pc::HeadlessBackend {
 public:
  explicit RenderingBackend(size_t& bytesSent) : bytesSent_(bytesSent) {}

  void flush(pc::Hardware& machine) override {
    pc::ScreenImage image;
    for (int cell = 0; cell < pc::ScreenImage::kCells; ++cell)
      image.cells[static_cast<size_t>(cell)] =
          machine.memory().read16(pc::layout::kColourTextSegment, static_cast<uint16_t>(2 * cell));
    const pc::Console& console = machine.console();
    image.cursorRow = console.row();
    image.cursorColumn = console.column();
    image.cursorVisible = console.cursorVisible();
    image.cursorStart = console.cursorStart();
    image.cursorEnd = console.cursorEnd();
    bytesSent_ += renderer_.render(image).size();
  }

 private:
  size_t& bytesSent_;
  pc::ScreenRenderer renderer_;
};

// Runs `routine` with the keys typed one at a time, each after the screen was
// shown; the total bytes sent.
size_t bytesSent(const std::function<void()>& routine, const std::vector<pc::Key>& keys) {
  size_t bytes = 0;
  auto backend = std::make_unique<RenderingBackend>(bytes);
  for (const pc::Key& key : keys) {
    backend->pause(1);
    backend->type(key);
  }
  pc::MachineConfig config;
  config.backend = std::move(backend);
  pc::AssembledMachine machine(std::move(config));
  routine();
  return bytes;
}

constexpr pc::Key kDown{0, key::kDown}, kPgDn{0, key::kPgDn}, kEnter{key::kEnter, 0}, kEsc{key::kEsc, 0};

const TextList& sampleLines() {
  static const TextList lines = [] {
    const char* words[] = {"archive", "of", "the", "directory", "each", "file", "into", "its", "own", "ZIP"};
    TextList list(101);
    for (size_t k = 1; k <= 100; ++k) {
      std::string line;
      for (size_t w = 0; w < 3 + k % 7; ++w) line += std::string(words[(k * 3 + w) % 10]) + " ";
      list[k] = std::to_string(k) + ". " + line;
    }
    return list;
  }();
  return lines;
}

void pickFromSample() {
  const int16_t top = 3, left = 10, textColour = colour::kBrightWhite, frameColour = colour::kYellow,
                background = colour::kBlue, style = box::kDouble + box::kShadow, count = 100, width = 40;
  int16_t height = 15, choice = 0;
  Text marks;
  PickFromList(top, left, textColour, frameColour, background, style, count, height, width, sampleLines(),
               "[Pick a line]", choice, marks);
}

void viewSample() {
  const int16_t top = 2, left = 5, textColour = colour::kWhite, frameColour = colour::kBrightCyan,
                background = colour::kBlue, style = box::kSingle, count = 100, width = 60, mode = 0;
  int16_t height = 18;
  ViewTextLines(top, left, textColour, frameColour, background, style, count, height, width, sampleLines(), "[Notes]",
                mode);
}

// The bytes for `key` after `before`, in a routine that `last` ends.
void measureKey(benchmark::State& state, void (*routine)(), std::vector<pc::Key> before, pc::Key key, pc::Key last) {
  std::vector<pc::Key> without = before, with = before;
  without.push_back(last);
  with.push_back(key);
  with.push_back(last);
  size_t forKey = 0, firstScreen = 0;
  for (auto _ : state) {
    firstScreen = bytesSent(routine, {last});
    forKey = bytesSent(routine, with) - bytesSent(routine, without);
    benchmark::DoNotOptimize(forKey);
  }
  state.counters["bytes_sent"] = static_cast<double>(forKey);
  state.counters["first_screen"] = static_cast<double>(firstScreen);
}

void BM_PickListDown(benchmark::State& state) { measureKey(state, pickFromSample, {}, kDown, kEnter); }
void BM_PickListDownScrolling(benchmark::State& state) {
  measureKey(state, pickFromSample, std::vector<pc::Key>(14, kDown), kDown, kEnter);
}
void BM_PickListPgDn(benchmark::State& state) { measureKey(state, pickFromSample, {}, kPgDn, kEnter); }
void BM_ViewerDown(benchmark::State& state) { measureKey(state, viewSample, {}, kDown, kEsc); }
void BM_ViewerPgDn(benchmark::State& state) { measureKey(state, viewSample, {}, kPgDn, kEsc); }

BENCHMARK(BM_PickListDown)->Iterations(5);
BENCHMARK(BM_PickListDownScrolling)->Iterations(5);
BENCHMARK(BM_PickListPgDn)->Iterations(5);
BENCHMARK(BM_ViewerDown)->Iterations(5);
BENCHMARK(BM_ViewerPgDn)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
