// Bytes sent to the terminal by the screen renderer: a full redraw of a
// typical screen (a framed box with a shadow over a coloured background) and a
// one-line change (a status line rewritten).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/backends/screen_render.h"

namespace {

using pc::ScreenImage;

void put(ScreenImage& image, int row, int column, const std::string& cp437, uint8_t attribute) {
  for (size_t i = 0; i < cp437.size(); ++i)
    image.cells[(row - 1) * 80 + column - 1 + static_cast<int>(i)] =
        static_cast<uint16_t>(static_cast<uint8_t>(cp437[i]) | attribute << 8);
}

ScreenImage typicalScreen() {
  ScreenImage image;
  image.cells.fill(0x17B0);  // a shaded background, white on blue
  put(image, 5, 10, "\xC9" + std::string(29, '\xCD') + "\xBB", 0x1E);
  for (int row = 6; row < 15; ++row) put(image, row, 10, "\xBA" + std::string(29, ' ') + "\xBA", 0x1E);
  put(image, 15, 10, "\xC8" + std::string(29, '\xCD') + "\xBC", 0x1E);
  for (int row = 6; row <= 16; ++row) put(image, row, 9, " ", 0x00);
  put(image, 16, 9, std::string(30, ' '), 0x00);
  put(image, 7, 13, "Choose a file to archive", 0x1F);
  put(image, 25, 1, std::string(80, ' '), 0x70);
  image.cursorVisible = true;
  image.cursorRow = 7;
  image.cursorColumn = 13;
  return image;
}

void BM_FullRedraw(benchmark::State& state) {
  ScreenImage image = typicalScreen();
  pc::ScreenRenderer renderer;
  size_t bytes = 0;
  for (auto _ : state) {
    renderer.invalidate();
    bytes = renderer.render(image).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes_sent"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullRedraw);

void BM_OneLineChange(benchmark::State& state) {
  ScreenImage image = typicalScreen();
  pc::ScreenRenderer renderer;
  renderer.render(image);
  const std::string lines[2] = {" Processing file REPORT.TXT" + std::string(53, ' '),
                                " Processing file LETTERS.DOC" + std::string(52, ' ')};
  size_t bytes = 0;
  int which = 0;
  for (auto _ : state) {
    put(image, 25, 1, lines[which ^= 1], 0x70);
    bytes = renderer.render(image).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes_sent"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OneLineChange);

}  // namespace

BENCHMARK_MAIN();
