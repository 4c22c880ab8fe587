#include "platform/backends/key_decoder.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/common/cp437.h"
#include "platform/common/utf8.h"

namespace pc {

namespace {

constexpr uint8_t kEsc = 0x1B;

// Scan codes of the US PC keyboard for the printable ASCII characters 32-126.
constexpr uint8_t kPrintableScan[95] = {
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  // space ! " # $ % & ' ( ) * + , - . /
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10,                          // 0-9
    39, 39, 51, 13, 52, 53, 3,                                       // : ; < = > ? @
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25,  // A-P
    16, 19, 31, 20, 22, 47, 17, 45, 21, 44,                          // Q-Z
    26, 43, 27, 7,  12, 41,                                          // [ \ ] ^ _ `
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25,  // a-p
    16, 19, 31, 20, 22, 47, 17, 45, 21, 44,                          // q-z
    26, 43, 27, 41,                                                  // { | } ~
};

uint8_t printableScan(uint8_t character) { return kPrintableScan[character - 32]; }

constexpr Key kEscKey{27, 1};
constexpr Key kEnterKey{13, 28};
constexpr Key kBackspaceKey{8, 14};

Key extended(uint8_t scan) { return Key{0, scan}; }

// A key typed with Ctrl: the control character, or where it has none the
// code a PC gives.
Key controlKey(uint8_t byte) {
  switch (byte) {
    case 0x00: return extended(3);  // Ctrl-@, Ctrl-Space
    case 0x08: return kBackspaceKey;
    case 0x09: return Key{9, 15};
    case 0x0A:
    case 0x0D: return kEnterKey;
    case 0x1C: return Key{0x1C, 43};                                                 // Ctrl-backslash
    case 0x1D: return Key{0x1D, 27};                                                 // Ctrl-]
    case 0x1E: return Key{0x1E, 7};                                                  // Ctrl-^
    case 0x1F: return Key{0x1F, 12};                                                 // Ctrl-_
    default: return Key{byte, printableScan(static_cast<uint8_t>('a' + byte - 1))};  // Ctrl-A to Ctrl-Z
  }
}

// The keys a terminal names in its sequences, with their PC scan codes plain,
// with Shift, with Ctrl and with Alt (where Shift makes no code of its own the
// plain one stands).
enum Named { Up, Down, Right, Left, Home, End, PageUp, PageDown, Insert, Delete, F1 };
struct Scans {
  uint8_t plain, shift, ctrl, alt;
};
constexpr Scans kNamedScans[] = {
    {72, 72, 141, 152},   {80, 80, 145, 160},   {77, 77, 116, 157}, {75, 75, 115, 155}, {71, 71, 119, 151},
    {79, 79, 117, 159},   {73, 73, 132, 153},   {81, 81, 118, 161}, {82, 82, 146, 162}, {83, 83, 147, 163},
    {59, 84, 94, 104},    {60, 85, 95, 105},    {61, 86, 96, 106},  {62, 87, 97, 107},  {63, 88, 98, 108},
    {64, 89, 99, 109},    {65, 90, 100, 110},   {66, 91, 101, 111}, {67, 92, 102, 112}, {68, 93, 103, 113},
    {133, 135, 137, 139}, {134, 136, 138, 140},
};

// Modifier bits as terminals number them (parameter - 1).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

Key namedKey(int named, int modifiers) {
  const Scans& scans = kNamedScans[named];
  if (modifiers & kAlt) return extended(scans.alt);
  if (modifiers & kCtrl) return extended(scans.ctrl);
  if (modifiers & kShift) return extended(scans.shift);
  return extended(scans.plain);
}

// The named key of a "CSI n ~" sequence, -1 for none.
int tildeKey(int number) {
  switch (number) {
    case 1:
    case 7: return Home;  // 1: Linux console, screen, tmux; 7: rxvt
    case 2: return Insert;
    case 3: return Delete;
    case 4:
    case 8: return End;
    case 5: return PageUp;
    case 6: return PageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return F1 + number - 11;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return F1 + 5 + number - 17;
    case 23:
    case 24: return F1 + 10 + number - 23;
    default: return -1;
  }
}

// The named key of a letter that ends a CSI or SS3 sequence, -1 for none.
int letterKey(uint8_t final) {
  switch (final) {
    case 'A': return Up;
    case 'B': return Down;
    case 'C': return Right;
    case 'D': return Left;
    case 'H': return Home;
    case 'F': return End;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return F1 + final - 'P';
    default: return -1;
  }
}

// Alt with a key: the PC codes for letters, digits, punctuation, Backspace and
// Enter; none for the rest.
bool altKey(uint8_t byte, Key& key) {
  if (byte >= '1' && byte <= '9')
    key = extended(static_cast<uint8_t>(120 + byte - '1'));
  else if (byte == '0')
    key = extended(129);
  else if (byte == '-')
    key = extended(130);
  else if (byte == '=')
    key = extended(131);
  else if (byte > ' ' && byte < 0x7F)
    key = extended(printableScan(byte));
  else if (byte == 0x7F || byte == 0x08)
    key = extended(14);
  else if (byte == 0x0D)
    key = extended(28);
  else
    return false;
  return true;
}

// Keypad keys in application mode (SS3 j to y, X and M).
bool keypadKey(uint8_t final, Key& key) {
  static constexpr char kCharacters[] = "*+,-./0123456789";
  static constexpr uint8_t kScans[] = {55, 78, 83, 74, 83, 53, 82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
  if (final >= 'j' && final <= 'y') {
    key = Key{static_cast<uint8_t>(kCharacters[final - 'j']), kScans[final - 'j']};
  } else if (final == 'X') {
    key = Key{'=', 13};
  } else if (final == 'M') {
    key = kEnterKey;
  } else {
    return false;
  }
  return true;
}

}  // namespace

KeyDecoder::KeyDecoder(Duration escDelay) : escDelay_(escDelay < Duration(0) ? Duration(0) : escDelay) {}

void KeyDecoder::feed(uint8_t byte, Duration sinceLast, std::vector<Key>& keys) {
  if (pending() && delayPassed(sinceLast)) settle(keys);
  switch (state_) {
    case State::Ground: ground(byte, keys); break;
    case State::Escape: escape(byte, keys); break;
    case State::Csi:
    case State::LinuxFunction:
    case State::Ss3: sequence(byte, keys); break;
    case State::Utf8: utf8(byte, keys); break;
  }
}

void KeyDecoder::elapse(Duration sinceLast, std::vector<Key>& keys) {
  if (pending() && delayPassed(sinceLast)) settle(keys);
}

// The Esc delay passed with a sequence unfinished: Esc alone is Esc, Esc O is
// Alt-O; a cut-off sequence is dropped.
void KeyDecoder::settle(std::vector<Key>& keys) {
  bool bare = parameterCount_ == 0 && !foreign_ && !mouse_;
  if (state_ == State::Escape)
    keys.push_back(kEscKey);
  else if (state_ == State::Ss3 && bare)
    keys.push_back(extended(printableScan('O')));
  else if (state_ == State::Csi && bare)
    keys.push_back(extended(printableScan('[')));
  state_ = State::Ground;
}

void KeyDecoder::ground(uint8_t byte, std::vector<Key>& keys) {
  if (byte == kEsc) {
    state_ = State::Escape;
  } else if (byte == 0x7F) {
    keys.push_back(kBackspaceKey);
  } else if (byte < 0x20) {
    keys.push_back(controlKey(byte));
  } else if (byte < 0x7F) {
    keys.push_back(Key{byte, printableScan(byte)});
  } else {
    discard_ = false;
    utf8(byte, keys);
  }
}

void KeyDecoder::escape(uint8_t byte, std::vector<Key>& keys) {
  Key key;
  if (byte == '[') {
    startSequence(State::Csi);
  } else if (byte == 'O') {
    startSequence(State::Ss3);
  } else if (byte == kEsc) {
    keys.push_back(kEscKey);  // Esc twice: the first one is alone
  } else if (byte >= 0x80) {
    discard_ = true;  // Alt with a character: no PC key
    state_ = State::Ground;
    utf8(byte, keys);
  } else {
    if (altKey(byte, key)) keys.push_back(key);
    state_ = State::Ground;
  }
}

void KeyDecoder::startSequence(State state) {
  state_ = state;
  std::memset(parameters_, 0, sizeof parameters_);
  parameterCount_ = 0;
  foreign_ = false;
  mouse_ = false;
}

// Parameters, intermediates and the final byte of a CSI or SS3 sequence.
void KeyDecoder::sequence(uint8_t byte, std::vector<Key>& keys) {
  if (state_ == State::LinuxFunction) {
    if (byte >= 0x40 && byte <= 0x7E) {
      if (byte >= 'A' && byte <= 'E') keys.push_back(namedKey(F1 + byte - 'A', 0));  // Linux console F1-F5
      state_ = State::Ground;
      return;
    }
  } else if (byte >= '0' && byte <= '9') {
    if (parameterCount_ == 0) parameterCount_ = 1;
    if (parameterCount_ <= kMaxParameters) {
      int& value = parameters_[parameterCount_ - 1];
      value = value >= 1000 ? 9999 : value * 10 + (byte - '0');
    }
    return;
  } else if (byte == ';' || byte == ':') {
    if (parameterCount_ == 0) parameterCount_ = 1;
    if (parameterCount_ <= kMaxParameters) ++parameterCount_;
    return;
  } else if (byte == '<' && state_ == State::Csi && parameterCount_ == 0 && !foreign_ && !mouse_) {
    mouse_ = true;
    return;
  } else if (byte >= '<' && byte <= '?') {
    foreign_ = true;  // a private marker: a report, not a key
    return;
  } else if (byte >= 0x20 && byte <= 0x2F) {
    if (byte == '$' && state_ == State::Csi && !foreign_) {
      finishCsi(byte, keys);  // rxvt: a Shift-modified key
      state_ = State::Ground;
    } else {
      foreign_ = true;
    }
    return;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    if (state_ == State::Csi && byte == '[' && parameterCount_ == 0 && !foreign_) {
      state_ = State::LinuxFunction;
      return;
    }
    if (state_ == State::Csi)
      finishCsi(byte, keys);
    else
      finishSs3(byte, keys);
    state_ = State::Ground;
    return;
  }
  // Any other byte breaks the sequence off: it is dropped and the byte read
  // afresh (an Esc starts a new one).
  state_ = State::Ground;
  ground(byte, keys);
}

// The modifier bits of a sequence's parameter (1 + Shift 1, Alt 2, Ctrl 4,
// Meta 8); -1 when the parameter is no modifier.
namespace {
int modifierBits(int parameter) {
  if (parameter == 0) return 0;
  return parameter >= 1 && parameter <= 16 ? parameter - 1 : -1;
}
}  // namespace

int KeyDecoder::modifiers() const {
  return modifierBits(parameterCount_ >= 2 ? parameters_[1] : parameterCount_ == 1 ? parameters_[0] : 1);
}

void KeyDecoder::finishCsi(uint8_t final, std::vector<Key>& keys) {
  if (mouse_) return finishMouse(final, keys);
  if (foreign_ || parameterCount_ > 2) return;
  if (int named = letterKey(final); named >= 0) {
    // "CSI row ; column R" is a cursor position report, not F3: the function
    // keys come with no first parameter or with 1.
    bool functionKey = named >= F1;
    if (modifiers() >= 0 && (!functionKey || parameterCount_ == 0 || parameters_[0] <= 1))
      keys.push_back(namedKey(named, modifiers()));
    return;
  }
  switch (final) {
    case 'Z':
      keys.push_back(extended(15));
      return;  // Shift-Tab
    // rxvt: Shift with the arrows (a PC gives the plain arrow).
    case 'a': keys.push_back(namedKey(Up, kShift)); return;
    case 'b': keys.push_back(namedKey(Down, kShift)); return;
    case 'c': keys.push_back(namedKey(Right, kShift)); return;
    case 'd': keys.push_back(namedKey(Left, kShift)); return;
    default: break;
  }
  // "CSI n ~" with a modifier parameter, or rxvt's "CSI n ^" (Ctrl), "CSI n $"
  // (Shift), "CSI n @" (Ctrl and Shift).
  int modifier = 0;
  switch (final) {
    case '~': modifier = parameterCount_ >= 2 ? modifierBits(parameters_[1]) : 0; break;
    case '^': modifier = kCtrl; break;
    case '$': modifier = kShift; break;
    case '@': modifier = kCtrl | kShift; break;
    default: return;
  }
  if (int named = tildeKey(parameters_[0]); named >= 0 && modifier >= 0) keys.push_back(namedKey(named, modifier));
}

// "CSI < b ; x ; y M" (pressed) or "m" (released). Bits 0-1 of b are the
// button (0 left, 1 middle, 2 right), 4, 8 and 16 the modifiers, 32 a move,
// 64 the wheel (64 up, 65 down).
void KeyDecoder::finishMouse(uint8_t final, std::vector<Key>& keys) {
  if (foreign_ || parameterCount_ != 3 || (final != 'M' && final != 'm')) return;
  const int code = parameters_[0];
  const bool pressed = final == 'M';
  if (code & 64) {
    if (pressed && (code & 3) <= 1) keys.push_back(namedKey((code & 1) ? Down : Up, 0));
    return;
  }
  if (code & 32) return;  // a move with a button held: no press or release
  static constexpr int kDriverButton[] = {0, 2, 1};
  if ((code & 3) == 3) return;  // "no button", which the SGR form does not send
  mouseReports_.push_back(MouseReport{kDriverButton[code & 3], pressed, parameters_[2], parameters_[1]});
}

std::vector<MouseReport> KeyDecoder::takeMouseReports() {
  std::vector<MouseReport> reports;
  reports.swap(mouseReports_);
  return reports;
}

void KeyDecoder::finishSs3(uint8_t final, std::vector<Key>& keys) {
  if (foreign_ || parameterCount_ > 2) return;
  Key key;
  if (int named = letterKey(final); named >= 0) {
    if (modifiers() >= 0) keys.push_back(namedKey(named, modifiers()));
  } else if (final >= 'a' && final <= 'd') {
    // rxvt: Ctrl with the arrows.
    static constexpr int kArrows[] = {Up, Down, Right, Left};
    keys.push_back(namedKey(kArrows[final - 'a'], kCtrl));
  } else if (keypadKey(final, key)) {
    keys.push_back(key);
  }
}

// A UTF-8 character, turned into its code page 437 byte; an invalid form or a
// character the code page lacks gives no key.
void KeyDecoder::utf8(uint8_t byte, std::vector<Key>& keys) {
  if (state_ != State::Utf8) {
    characterLength_ = utf8::sequenceLength(byte);
    if (characterLength_ < 2) return;  // a stray continuation or a byte that never starts a character
    character_[0] = static_cast<char>(byte);
    characterRead_ = 1;
    state_ = State::Utf8;
    return;
  }
  if (!utf8::isContinuation(byte)) {
    state_ = State::Ground;  // cut off: dropped
    ground(byte, keys);
    return;
  }
  character_[characterRead_++] = static_cast<char>(byte);
  if (characterRead_ < characterLength_) return;
  state_ = State::Ground;
  utf8::Character read = utf8::decodeFirst(std::string_view(character_, characterLength_));
  if (read.length == 0 || discard_) return;
  int character = cp437::fromUnicode(read.value);
  if (character > 0) keys.push_back(Key{static_cast<uint8_t>(character), 0});
}

KeyDecoder::Duration escDelayFrom(const char* value) {
  if (value == nullptr || *value == '\0') return KeyDecoder::kDefaultEscDelay;
  int milliseconds = 0;
  const char* end = value + std::strlen(value);
  auto [at, error] = std::from_chars(value, end, milliseconds);
  if (error != std::errc() || at != end || milliseconds < 0) return KeyDecoder::kDefaultEscDelay;
  return KeyDecoder::Duration(std::min(milliseconds, 10'000));
}

std::vector<Key> decodeKeys(std::span<const TimedByte> input, KeyDecoder::Duration escDelay) {
  KeyDecoder decoder(escDelay);
  std::vector<Key> keys;
  for (const TimedByte& timed : input) decoder.feed(timed.byte, timed.sinceLast, keys);
  decoder.elapse(KeyDecoder::Duration::max(), keys);
  return keys;
}

std::vector<Key> decodeKeys(std::string_view bytes, KeyDecoder::Duration escDelay) {
  KeyDecoder decoder(escDelay);
  std::vector<Key> keys;
  for (char c : bytes) decoder.feed(static_cast<uint8_t>(c), KeyDecoder::Duration(0), keys);
  decoder.elapse(KeyDecoder::Duration::max(), keys);
  return keys;
}

}  // namespace pc
