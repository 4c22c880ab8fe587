#pragma once
// The printer ports LPT1 to LPT3, each mapped to a host file by DOS_LPT1 to
// DOS_LPT3 (none by default). What is printed is appended to the file.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The status byte of INT 17h.
namespace printer_status {
constexpr uint8_t kTimeOut = 0x01;
constexpr uint8_t kIoError = 0x08;
constexpr uint8_t kSelected = 0x10;
constexpr uint8_t kOutOfPaper = 0x20;
constexpr uint8_t kAcknowledge = 0x40;
constexpr uint8_t kNotBusy = 0x80;
// A printer that can print.
constexpr uint8_t kReady = kNotBusy | kSelected;
// No printer: out of paper and selected at once, which DOS takes for "none attached".
constexpr uint8_t kAbsent = kOutOfPaper | kSelected;
// A mapped printer whose host file cannot be written.
constexpr uint8_t kFailing = kIoError;
}  // namespace printer_status

class Printers {
 public:
  using Lookup = std::function<std::optional<std::string>(const std::string&)>;
  static constexpr int kPorts = 3;

  static Printers fromEnvironment(const Lookup& environment);

  // Ports 0 (LPT1) to 2; any other number is no port.
  bool mapped(int port) const;
  int mappedCount() const;

  // Ready while the host file can be written (or made: asking does not make it).
  uint8_t status(int port) const;

  // Appends to the port's host file; false when it is not mapped or the
  // bytes could not all be written.
  bool print(int port, std::string_view bytes) const;

 private:
  std::array<std::filesystem::path, kPorts> files_;
};

}  // namespace pc
