#pragma once
// The PC's mouse as its driver keeps it: the position in the driver's virtual
// screen (8 x 8 points a text cell, so column 1 is x 0 to 7), the buttons held,
// and for each button the presses and releases counted since a program last
// asked, with where the last one happened. The screen backend reports what
// the terminal tells; INT 33h reads it.
#include <array>
#include <cstdint>

namespace pc {

class Mouse {
 public:
  static constexpr int kButtons = 3;  // left, right, middle, as INT 33h numbers them
  static constexpr int kCellSize = 8;

  struct Counted {
    uint16_t count = 0;
    uint16_t x = 0, y = 0;  // where the last one happened
  };

  // A button (0 left, 1 right, 2 middle) pressed or released on a cell of the
  // screen (1-based); a cell off the screen is taken to its edge.
  void report(int button, bool pressed, int row, int column);

  uint16_t buttons() const { return buttons_; }
  uint16_t x() const { return x_; }
  uint16_t y() const { return y_; }

  // The presses (or releases) of a button since the last call, the count
  // then set to 0 (INT 33h 05h and 06h).
  Counted takePresses(int button);
  Counted takeReleases(int button);

  // Reset (INT 33h 00h): no button held, nothing counted, the pointer in the
  // middle of the screen and hidden.
  void reset();

  // The driver's show/hide counter: the pointer shows at 0 (01h adds, 02h takes).
  void show();
  void hide();
  bool visible() const { return shown_ == 0; }

 private:
  void moveTo(int row, int column);

  uint16_t buttons_ = 0;
  uint16_t x_ = 320, y_ = 96;
  std::array<Counted, kButtons> presses_{};
  std::array<Counted, kButtons> releases_{};
  int shown_ = -1;
};

}  // namespace pc
