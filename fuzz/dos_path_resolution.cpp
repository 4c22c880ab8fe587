// DOS paths parsed and resolved inside their drive. The first byte picks the
// current directory and whether a subdirectory has been swapped for a link out
// of the drive; the rest is the path. Whatever the path, a parsed path is a
// normal DOS path that parses to itself again, and a resolved one names a host
// directory inside its drive and an entry DOS can see (never a link).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_check.h"
#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/dos_path.h"
#include "scratch_drive.h"

namespace {

namespace fs = std::filesystem;

struct World {
  testing_support::ScratchDrive driveC, driveA, outside;
  std::unique_ptr<pc::Machine> machine;

  World() {
    for (const char* name : {"README.TXT", "readme.txt", "Long File Name.txt", "docs/inner.txt", "docs/sub/deep.txt",
                             "docs/Long Directory/x.txt", "docs/swap/kept.txt", "A.B", "NOEXT"})
      driveC.write(name, "c");
    driveA.write("ON_A.TXT", "a");
    driveA.write("dir/in_a.txt", "a");
    outside.write("secret.txt", "secret");
    outside.write("SUB/DEEP.TXT", "secret");
    fs::create_directory_symlink(outside.root(), driveC / "outside");
    fs::create_symlink(outside / "secret.txt", driveC / "secret.txt");
    fs::create_directory_symlink("..", driveC / "docs/uplink");
    fs::create_symlink("loop", driveC / "loop");
    fs::create_directory_symlink(outside.root(), driveA / "away");
    ::mkfifo((driveC / "pipe").c_str(), 0600);
    machine = driveC.startMachine(nullptr, {{"DOS_DRIVE_A", driveA.root().string()}});
  }

  // C:\DOCS\SWAP is a directory of the drive, or a link out of it.
  void swapDocs(bool toLink) {
    fs::path swap = driveC / "docs/swap";
    bool isLink = fs::is_symlink(swap);
    if (isLink == toLink) return;
    if (toLink) {
      fs::rename(swap, driveC / "docs/swap.dir");
      fs::create_directory_symlink(outside.root(), swap);
    } else {
      fs::remove(swap);
      fs::rename(driveC / "docs/swap.dir", swap);
    }
  }

  const fs::path& rootOf(char letter) const { return letter == 'A' ? driveA.root() : driveC.root(); }
};

World& world() {
  static World instance;
  return instance;
}

bool inside(const fs::path& directory, const fs::path& root) {
  fs::path canonicalRoot = fs::canonical(root);
  auto [end, _] = std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), directory.begin(), directory.end());
  return end == canonicalRoot.end();
}

void checkParsed(const pc::DosPath& path, pc::LastComponent kind) {
  const std::string text = path.text();
  const size_t dosLength = text.size() - (path.lastIsLongName ? path.components.back().size() : 0);
  FUZZ_CHECK(text.size() >= 3 && dosLength < pc::kMaxFullPath && text[1] == ':' && text[2] == '\\');
  for (size_t i = 0; i < path.components.size(); ++i) {
    const std::string& component = path.components[i];
    bool last = i + 1 == path.components.size();
    if (last && path.lastIsLongName) {
      FUZZ_CHECK(kind == pc::LastComponent::Pattern && pc::dos_names::isLongNamePattern(component) &&
                 !pc::dos_names::patternTemplate(component).has_value());
    } else if (last && path.lastIsPattern) {
      FUZZ_CHECK(kind == pc::LastComponent::Pattern && pc::dos_names::patternTemplate(component).has_value());
    } else {
      FUZZ_CHECK(pc::dos_names::isValidName(component));
    }
  }
  FUZZ_CHECK(!path.lastIsPattern || !path.components.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 200) return 0;
  World& w = world();
  static const char* const kCurrent[] = {"", "DOCS", "DOCS\\SUB", "DOCS\\SWAP"};
  w.machine->dos().current()->currentDirectory = kCurrent[data[0] & 3];
  w.swapDocs(data[0] & 4);
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  pc::DosFileSystem& files = w.machine->dos().fileSystem;

  pc::DosPath asName, asPattern;
  pc::DosError nameError = files.parse(input, pc::LastComponent::Name, asName);
  pc::DosError patternError = files.parse(input, pc::LastComponent::Pattern, asPattern);
  if (nameError == pc::DosError::None) {
    checkParsed(asName, pc::LastComponent::Name);
    FUZZ_CHECK(patternError == pc::DosError::None && asPattern.text() == asName.text());
    // The normal form is a fixed point, from any current directory.
    pc::DosPath again;
    w.machine->dos().current()->currentDirectory = "DOCS\\SUB";
    FUZZ_CHECK(files.parse(asName.text(), pc::LastComponent::Name, again) == pc::DosError::None &&
               again.text() == asName.text());
    w.machine->dos().current()->currentDirectory = kCurrent[data[0] & 3];
  } else {
    FUZZ_CHECK(nameError == pc::DosError::FileNotFound || nameError == pc::DosError::PathNotFound ||
               nameError == pc::DosError::InvalidDrive);
  }
  if (patternError == pc::DosError::None) checkParsed(asPattern, pc::LastComponent::Pattern);

  pc::HostLocation at;
  pc::DosError error = files.locate(input, at);
  if (error != pc::DosError::None) {
    FUZZ_CHECK(error == pc::DosError::FileNotFound || error == pc::DosError::PathNotFound ||
               error == pc::DosError::AccessDenied || error == pc::DosError::InvalidDrive);
    return 0;
  }
  FUZZ_CHECK(nameError == pc::DosError::None && at.dosPath == asName.text());
  if (at.driveLetter == 'Z') {
    FUZZ_CHECK(!at.directory.valid() && !at.exists);
    return 0;
  }
  FUZZ_CHECK(at.directory.valid());
  std::error_code ec;
  fs::path directory = fs::read_symlink("/proc/self/fd/" + std::to_string(at.directory.get()), ec);
  FUZZ_CHECK(!ec && inside(directory, w.rootOf(at.driveLetter)));
  if (at.exists) {
    struct stat status {};
    FUZZ_CHECK(::fstatat(at.directory.get(), at.hostName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0);
    FUZZ_CHECK(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode));
  }
  return 0;
}
