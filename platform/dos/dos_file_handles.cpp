// 21h 3Dh open a file (for reading), 3Fh read from it, 42h move where the
// next read begins, 3Eh close it, with the DOS handles of the program, and 40h
// write to standard output (handle 1) or standard error (handle 2), the
// console. Handles 0 to 4 are the standard devices and are not files here.
#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "platform/dos/dos_file_services.h"
#include "platform/board/machine.h"
#include "platform/common/dos_reply.h"
#include "platform/host/descriptor_io.h"
#include "platform/host/host_open.h"

namespace pc {

namespace {

constexpr uint16_t kStandardOutput = 1;
constexpr uint16_t kStandardError = 2;
constexpr uint16_t kFirstFileHandle = 5;
constexpr uint16_t kHandles = 20;  // as DOS gives a program
constexpr uint8_t kAccessModeBits = 0x07;
constexpr uint8_t kReadAccess = 0;

class FileHandles {
 public:
  // 3Dh: the handle in AX.
  DosError open(Machine& machine, Registers& r) {
    if ((r.al() & kAccessModeBits) != kReadAccess) return DosError::AccessDenied;
    HostLocation at;
    DosError error = locateArgument(machine, r, at);
    if (error != DosError::None) return error;
    if (onBuiltInDrive(machine, at))
      return machine.programs().find(at.hostName) ? DosError::AccessDenied : DosError::FileNotFound;
    if (!at.exists) return DosError::FileNotFound;
    if (at.hostName == ".") return DosError::AccessDenied;
    UniqueFd fd(openHostAt(at.directory.get(), at.hostName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return errno == EACCES || errno == EISDIR ? DosError::AccessDenied : DosError::FileNotFound;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return DosError::AccessDenied;
    for (uint16_t slot = 0; slot < files_.size(); ++slot) {
      if (files_[slot].fd) continue;
      files_[slot] = OpenFile{std::move(fd), 0};
      r.ax = static_cast<uint16_t>(kFirstFileHandle + slot);
      return DosError::None;
    }
    return DosError::TooManyOpenFiles;
  }

  // 3Fh: the bytes read into DS:DX, their count in AX.
  DosError read(Machine& machine, Registers& r) {
    OpenFile* file = find(r.bx);
    if (!file) return DosError::InvalidHandle;
    std::string bytes(r.cx, '\0');
    ssize_t done = readAt(file->fd.get(), bytes.data(), bytes.size(), file->position);
    if (done < 0) return DosError::AccessDenied;
    bytes.resize(static_cast<size_t>(done));
    file->position += bytes.size();
    machine.memory().writeBytes(r.ds, r.dx, bytes);
    r.ax = static_cast<uint16_t>(done);
    return DosError::None;
  }

  // 40h: CX bytes from DS:DX to the console, AX = CX; a line feed ends the
  // line, a carriage return is dropped. Files are read-only.
  DosError write(Machine& machine, Registers& r) {
    ConsoleStream stream;
    if (r.bx == kStandardOutput)
      stream = ConsoleStream::Output;
    else if (r.bx == kStandardError)
      stream = ConsoleStream::Error;
    else
      return find(r.bx) ? DosError::AccessDenied : DosError::InvalidHandle;
    std::string bytes = machine.memory().readBytes(r.ds, r.dx, r.cx);
    std::string line;
    for (char c : bytes) {
      if (c == '\r') continue;
      if (c != '\n') {
        line += c;
        continue;
      }
      machine.console().print(line, true, stream);
      line.clear();
    }
    if (!line.empty()) machine.console().print(line, false, stream);
    r.ax = r.cx;
    return DosError::None;
  }

  // 42h: the next read moved to CX:DX bytes from the start (AL 0, the
  // distance unsigned), from where it was (1) or from the end (2, both
  // signed); the new place in DX:AX. A place before the start or beyond what
  // 32 bits count is refused (1), and the place stays.
  DosError seek(Registers& r) {
    OpenFile* file = find(r.bx);
    if (!file) return DosError::InvalidHandle;
    const uint32_t distance = static_cast<uint32_t>(r.cx) << 16 | r.dx;
    int64_t target = 0;
    switch (r.al()) {
      case 0: target = distance; break;
      case 1: target = static_cast<int64_t>(file->position) + static_cast<int32_t>(distance); break;
      case 2: {
        struct stat status {};
        if (::fstat(file->fd.get(), &status) != 0) return DosError::AccessDenied;
        target = static_cast<int64_t>(status.st_size) + static_cast<int32_t>(distance);
        break;
      }
      default: return DosError::InvalidFunction;
    }
    if (target < 0 || target > static_cast<int64_t>(UINT32_MAX)) return DosError::InvalidFunction;
    file->position = static_cast<uint64_t>(target);
    r.dx = static_cast<uint16_t>(target >> 16);
    r.ax = static_cast<uint16_t>(target & 0xFFFF);
    return DosError::None;
  }

  // 3Eh.
  DosError close(const Registers& r) {
    OpenFile* file = find(r.bx);
    if (!file) return DosError::InvalidHandle;
    *file = OpenFile();
    return DosError::None;
  }

 private:
  // A file the program opened, and where its next read begins.
  struct OpenFile {
    UniqueFd fd;
    uint64_t position = 0;
  };

  OpenFile* find(uint16_t handle) {
    if (handle < kFirstFileHandle || handle >= kFirstFileHandle + files_.size()) return nullptr;
    OpenFile& file = files_[handle - kFirstFileHandle];
    return file.fd ? &file : nullptr;
  }

  std::array<OpenFile, kHandles - kFirstFileHandle> files_;
};

}  // namespace

void installFileHandleServices(Machine& machine) {
  auto handles = std::make_shared<FileHandles>();
  InterruptTable& interrupts = machine.interrupts();
  interrupts.provide(0x21, 0x3D, dosService([&machine, handles](Registers& r) { return handles->open(machine, r); }));
  interrupts.provide(0x21, 0x3F, dosService([&machine, handles](Registers& r) { return handles->read(machine, r); }));
  interrupts.provide(0x21, 0x40, dosService([&machine, handles](Registers& r) { return handles->write(machine, r); }));
  interrupts.provide(0x21, 0x42, dosService([handles](Registers& r) { return handles->seek(r); }));
  interrupts.provide(0x21, 0x3E, dosService([handles](const Registers& r) { return handles->close(r); }));
}

}  // namespace pc
