#pragma once
/// @file virtual_pc.h
/// Starting the virtual PC that BIOSUTIL and SCRNUTIL run on.
///
/// A program makes one lxorb::VirtualPc before its first call of a routine and
/// keeps it while it calls them; the routines reach the one that runs. Drive
/// C: is a host directory (the current directory unless the configuration
/// names another), other letters are host directories the environment maps
/// (`DOS_DRIVE_D=/srv/data`), and Z: holds the built-in programs. The PC shows
/// its screen on one of three displays (lxorb::Display): the full screen of
/// the terminal, a text stream, or none at all (headless), where the program
/// itself types the keys and reads the screen back.
///
/// A routine given an argument it cannot work with ends in an error stop, the
/// exception lxorb::ErrorStop, which a program catches at its top; the
/// terminal has been given back by then.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/common/error_stop.h"

/// BIOSUTIL, SCRNUTIL and the virtual PC they run on.
namespace lxorb {

/// Where the virtual PC's screen and keys are.
enum class Display {
  /// Nothing is shown: keys come from VirtualPc::type(), VirtualPc::press()
  /// and VirtualPc::pressExtended(), the clock moves on only while a routine
  /// waits, and the screen is read back with VirtualPc::screenText(). For
  /// tests, and for capturing what a routine draws.
  Headless,
  /// The 80 x 25 screen in the terminal's alternate screen, keys (and the
  /// mouse) from the terminal on standard input. The terminal is given back
  /// as it was found whatever ends the program; suspend and resume redraw it.
  FullScreen,
  /// Console output as text (code page 437 turned into UTF-8, colours only on
  /// a terminal), keys from the terminal: for programs that print lines.
  Stream
};

/// How a virtual PC starts.
struct PcConfig {
  /// Where the screen and the keys are.
  Display display = Display::Headless;
  /// The host directory of drive C:; the current directory when empty.
  std::string startDirectory;
  /// The host environment as the PC sees it: drive mappings (`DOS_DRIVE_D`),
  /// drive labels (`DOS_LABEL_C`), `COMSPEC`, printer mappings;
  /// hostEnvironment() gives the process's own.
  std::map<std::string, std::string> environment;
  /// The program's arguments, which DOS passes in its command tail: at most
  /// 126 characters with a blank before each.
  std::vector<std::string> arguments;
  /// FullScreen: the terminal the screen is drawn on (1, standard output, or
  /// 2, standard error, when standard output is taken). Stream: where the
  /// text goes.
  int outputDescriptor = 1;
  /// Stream: where DOS's error output (handle 2) goes.
  int errorDescriptor = 2;
  /// Told, in one line each, of a drive or directory the host cannot open or
  /// read for a reason DOS has no words for (out of descriptors, a failing
  /// disk): DOS reports only "path not found". Untold when empty; a full
  /// screen program keeps the lines until the terminal is given back.
  std::function<void(const std::string& line)> hostProblem;
};

/// The environment of this process, name by name, to pass on in
/// PcConfig::environment.
std::map<std::string, std::string> hostEnvironment();

/// True when standard input is a terminal, which the full screen and the
/// stream need for their keys.
bool terminalOnStandardInput();

/// A text of code page 437 (as the routines give it) in UTF-8 for the host,
/// with the screen's glyphs for codes 1 to 31 and 127.
std::string toUtf8(const std::string& cp437);
/// A UTF-8 text in code page 437; `missing` stands for a character it lacks.
std::string fromUtf8(const std::string& utf8, char missing = '?');

/// A key of the running PC's keyboard, in the form the routines use: a text
/// of one character, or of two (code 0 and the scan code) for an extended
/// key; empty when none is waiting. It does not wait.
std::string pollKey();
/// Waits for a key of the running PC's keyboard and gives it, as pollKey().
/// A wait costs next to no CPU.
std::string waitKey();

/// The virtual PC. While one runs, the routines of BIOSUTIL and SCRNUTIL
/// reach it; when it ends, the one that ran before it (if any) is reached
/// again.
class VirtualPc {
 public:
  /// Starts the PC on its display. Throws std::length_error for arguments
  /// longer than DOS can pass, and std::runtime_error when the display cannot
  /// be taken.
  explicit VirtualPc(PcConfig config = PcConfig());
  /// Ends the PC and gives the terminal back.
  ~VirtualPc();
  VirtualPc(const VirtualPc&) = delete;
  VirtualPc& operator=(const VirtualPc&) = delete;

  /// Headless: types the characters of `characters` (code page 437) for the
  /// routines to read, after the keys typed before. A routine that waits for
  /// a key when none is left ends with std::runtime_error. Does nothing on
  /// another display.
  void type(const std::string& characters);
  /// Headless: types the key of character code `code` (key::kEnter,
  /// key::kEsc, 'y').
  void press(int16_t code);
  /// Headless: types the extended key of scan code `scanCode` (key::kDown,
  /// key::kF1).
  void pressExtended(int16_t scanCode);

  /// The screen as it stands, on any display: its 25 rows in UTF-8, each
  /// ended by a line feed.
  std::string screenText() const;
  /// One row of the screen, 1 to 25, as its 80 characters of code page 437.
  std::string screenRow(int16_t row) const;
  /// The attribute of one screen cell (foreground + 16 x background).
  int16_t attributeAt(int16_t row, int16_t column) const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace lxorb
