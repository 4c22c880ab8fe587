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
  // 0, or the DOS error; the handle in `handle`.
  DosError open(Machine& machine, const Registers& r, uint16_t& handle) {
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
      handle = static_cast<uint16_t>(kFirstFileHandle + slot);
      return DosError::None;
    }
    return DosError::TooManyOpenFiles;
  }

  // 0, or the DOS error; the bytes read into DS:DX, their count in `count`.
  DosError read(Machine& machine, const Registers& r, uint16_t& count) {
    OpenFile* file = find(r.bx);
    if (!file) return DosError::InvalidHandle;
    std::string bytes(r.cx, '\0');
    ssize_t done = readAt(file->fd.get(), bytes.data(), bytes.size(), file->position);
    if (done < 0) return DosError::AccessDenied;
    bytes.resize(static_cast<size_t>(done));
    file->position += bytes.size();
    machine.memory().writeBytes(r.ds, r.dx, bytes);
    count = static_cast<uint16_t>(done);
    return DosError::None;
  }

  // 0, or the DOS error: CX bytes from DS:DX to the console; a line feed
  // ends the line, a carriage return is dropped. Files are read-only.
  DosError write(Machine& machine, const Registers& r) {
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
    return DosError::None;
  }

  // 0, or the DOS error: the next read moved to CX:DX bytes from the start
  // (AL 0, the distance unsigned), from where it was (1) or from the end (2,
  // both signed); the new place in `position`. A place before the start or
  // beyond what 32 bits count is refused (1), and the place stays.
  DosError seek(const Registers& r, uint32_t& position) {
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
    position = static_cast<uint32_t>(target);
    return DosError::None;
  }

  DosError close(uint16_t handle) {
    OpenFile* file = find(handle);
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
  interrupts.provide(0x21, 0x3D, [&machine, handles](Registers& r) {
    uint16_t handle = 0;
    DosError error = handles->open(machine, r, handle);
    if (error != DosError::None) return r.fail(error);
    r.ax = handle;
    r.succeed();
  });
  interrupts.provide(0x21, 0x3F, [&machine, handles](Registers& r) {
    uint16_t count = 0;
    DosError error = handles->read(machine, r, count);
    if (error != DosError::None) return r.fail(error);
    r.ax = count;
    r.succeed();
  });
  interrupts.provide(0x21, 0x40, [&machine, handles](Registers& r) {
    DosError error = handles->write(machine, r);
    if (error != DosError::None) return r.fail(error);
    r.ax = r.cx;
    r.succeed();
  });
  interrupts.provide(0x21, 0x42, [handles](Registers& r) {
    uint32_t position = 0;
    DosError error = handles->seek(r, position);
    if (error != DosError::None) return r.fail(error);
    r.dx = static_cast<uint16_t>(position >> 16);
    r.ax = static_cast<uint16_t>(position & 0xFFFF);
    r.succeed();
  });
  interrupts.provide(0x21, 0x3E, [handles](Registers& r) {
    DosError error = handles->close(r.bx);
    if (error != DosError::None) return r.fail(error);
    r.succeed();
  });
}

}  // namespace pc
