#include "platform/bios/printers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/descriptor_io.h"
#include "platform/host/unique_fd.h"

namespace pc {

namespace {

// Opened without waiting: a FIFO that nobody reads is a printer that is not ready.
constexpr int kOpenFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool canCreateIn(const std::filesystem::path& file) {
  std::filesystem::path directory = file.parent_path();
  if (directory.empty()) directory = ".";
  std::error_code ec;
  return std::filesystem::is_directory(directory, ec) && ::access(directory.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

Printers Printers::fromEnvironment(const Lookup& environment) {
  Printers printers;
  for (int port = 0; port < kPorts; ++port)
    if (auto file = environment("DOS_LPT" + std::to_string(port + 1)); file && !file->empty())
      printers.files_[port] = *file;
  return printers;
}

bool Printers::mapped(int port) const { return port >= 0 && port < kPorts && !files_[port].empty(); }

int Printers::mappedCount() const {
  int count = 0;
  for (int port = 0; port < kPorts; ++port) count += mapped(port) ? 1 : 0;
  return count;
}

uint8_t Printers::status(int port) const {
  if (!mapped(port)) return printer_status::kAbsent;
  UniqueFd fd(::open(files_[port].c_str(), kOpenFlags));
  if (fd) return printer_status::kReady;
  if (errno == ENOENT && canCreateIn(files_[port])) return printer_status::kReady;
  return printer_status::kFailing;
}

bool Printers::print(int port, std::string_view bytes) const {
  if (!mapped(port)) return false;
  UniqueFd fd(::open(files_[port].c_str(), kOpenFlags | O_CREAT, 0666));
  if (!fd) return false;
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) return false;
  bool written = writeAll(fd.get(), bytes);
  return ::close(fd.release()) == 0 && written;
}

}  // namespace pc
