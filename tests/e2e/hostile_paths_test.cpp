// Hostile names against every service that reaches the host: nothing outside
// a drive is read, written, listed or run, whatever a program names; links
// are never followed, not even one swapped in while a program runs; no text
// reaches a host shell; archive entries never carry a path; and no control
// character of a host name reaches the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "biosutil.h"
#include "dos_fixture.h"
#include "host_snapshot.h"
#include "platform/programs/builtin_programs.h"
#include "platform/dos/dos_exec.h"
#include "platform/dosfs/dos_names.h"
#include "platform/backends/stream_backend.h"
#include "tmux_pane.h"
#include "zip_readers.h"

using namespace lxorb;

namespace {

namespace fs = std::filesystem;
using testing_support::differences;
using testing_support::snapshot;

// What a host shell would do with a line; the marker shows whether it ran.
std::string touchScript(const fs::path& marker) { return "#!/bin/sh\ntouch '" + marker.string() + "'\n"; }

class HostilePathsTest : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    outside.write("trap.zip", "an outside file that an archive must not replace");
    outside.write("SUB/DEEP.TXT", "outside, deeper");
    fs::create_directory_symlink("../..", drive / "docs/up");
    fs::create_symlink("/dev/null", drive / "NUL");
    fs::create_symlink(outside / "trap.zip", drive / "TRAP.ZIP");
    fs::create_symlink(outside / "made.zip", drive / "DANGLE.ZIP");  // dangling: would make a file outside
    ASSERT_EQ(::mkfifo((drive / "PIPE").c_str(), 0600), 0);
    outsideBefore = snapshot(outside.path());
    driveBefore = snapshot(drive.path());
  }

  // The drive now holds exactly what it held, and `added` besides.
  void expectDriveChangedOnlyBy(const std::set<std::string>& added) {
    testing_support::HostSnapshot now = snapshot(drive.path());
    std::set<std::string> extra;
    for (const auto& [path, entry] : now)
      if (!driveBefore.count(path)) extra.insert(path);
    EXPECT_EQ(extra, added);
    for (const auto& [path, entry] : driveBefore) {
      auto still = now.find(path);
      EXPECT_TRUE(still != now.end() && still->second == entry) << "changed in the drive: " << path;
    }
  }

  void expectOutsideUnchanged() { EXPECT_EQ(differences(outsideBefore, snapshot(outside.path())), ""); }

  uint8_t zip(const std::string& tail) {
    headless->clearTranscript();
    return pc::runZipProgram(*machine, " " + tail);
  }

  testing_support::HostSnapshot outsideBefore, driveBefore;
};

TEST_F(HostilePathsTest, NoServiceReachesOutsideTheDrive) {
  constexpr uint16_t kMakeDirectory = 0x3900, kRemoveDirectory = 0x3A00, kChangeDirectory = 0x3B00, kOpen = 0x3D00,
                     kDelete = 0x4100, kSetAttributes = 0x4301, kFindFirst = 0x4E00;
  const std::string longName(200, 'A');
  const std::string deepPath =
      "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\HHHHHHHH\\IIIIIIII";
  struct Case {
    uint16_t service;
    std::string name;
  };
  // Each of these fails, whatever the service.
  const std::vector<Case> refused = {
      {kMakeDirectory, "OUTSIDE\\NEW"},
      {kMakeDirectory, "C:\\DOCS\\UP\\NEW"},
      {kMakeDirectory, "/tmp/NEW"},
      {kMakeDirectory, "NEW\x1b[2J"},
      {kMakeDirectory, "NEW\tDIR"},
      {kMakeDirectory, "ABCDEFGHI"},
      {kMakeDirectory, longName},
      {kMakeDirectory, deepPath},
      {kMakeDirectory, "..."},
      {kMakeDirectory, "...\\NEW"},
      {kMakeDirectory, "NUL"},
      {kRemoveDirectory, "OUTSIDE"},
      {kRemoveDirectory, "DOCS\\UP"},
      {kRemoveDirectory, "OUTSIDE\\SUB"},
      {kChangeDirectory, "OUTSIDE"},
      {kChangeDirectory, "DOCS\\UP"},
      {kChangeDirectory, "\\DOCS\\UP\\DOCS"},
      {kDelete, "SECRET.TXT"},
      {kDelete, "OUTSIDE\\SECRET.TXT"},
      {kDelete, "NUL"},
      {kDelete, "PIPE"},
      {kDelete, "TRAP.ZIP"},
      {kDelete, "DOCS\\UP\\README.TXT"},
      {kDelete, "/etc/passwd"},
      {kDelete, "..\\..\\..\\..\\ETC\\PASSWD"},
      {kSetAttributes, "SECRET.TXT"},
      {kSetAttributes, "OUTSIDE\\SECRET.TXT"},
      {kSetAttributes, "TRAP.ZIP"},
      {kOpen, "SECRET.TXT"},
      {kOpen, "C:\\OUTSIDE\\..\\SECRET.TXT"},
      {kOpen, "NUL"},
      {kOpen, "PIPE"},
      {kOpen, "/dev/null"},
      {kOpen, "/dev/tty"},
      {kOpen, "CON"},
      {kOpen, "AUX"},
      {kOpen, "OUTSIDE\\SUB\\DEEP.TXT"},
      {kFindFirst, "OUTSIDE\\*.*"},
      {kFindFirst, "DOCS\\UP\\*.*"},
      {kFindFirst, "/etc/*.*"},
      {kFindFirst, "SECRET.TXT"},
      {kFindFirst, "NUL"},
  };
  for (const Case& c : refused) {
    pc::Registers r = dosCall(c.service, c.name, c.service == kSetAttributes ? 1 : 0x37);
    EXPECT_TRUE(r.carry()) << std::hex << c.service << " " << c.name;
    EXPECT_EQ(machine->dos().current()->currentDirectory, "") << c.name;
  }
  // These act, inside the drive: ".." stops at its root, DOS reads a name up
  // to its 0, and a device name is an ordinary name.
  for (const std::string& name :
       {std::string("..\\..\\..\\ESCAPED"), std::string("CUT\0/../../OUT", 14), std::string("CON")})
    EXPECT_FALSE(dosCall(kMakeDirectory, name).carry()) << name;
  EXPECT_FALSE(dosCall(kChangeDirectory, "..\\..\\..").carry());
  EXPECT_EQ(machine->dos().current()->currentDirectory, "");

  expectOutsideUnchanged();
  expectDriveChangedOnlyBy({"ESCAPED", "CUT", "CON"});
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(HostilePathsTest, SearchesListNoLinkNorSpecialFileAndOnlyValidNames) {
  drive.write("..\\..\\evil.txt", "a backslash is a character of a host name");
  drive.write(std::string("ctl\x1b]0;title\x07\x1b[2J.txt"), "escape sequences in the name");
  Text buffer;
  int16_t done = 0;
  const int16_t everything = 0x37;
  std::set<std::string> names;
  for (FindFirstEntry("C:\\*.*", buffer, done, everything); done == 0;
       FindNextEntry("C:\\*.*", buffer, done, everything))
    names.insert(buffer.substr(30, buffer.find('\0', 30) - 30));
  for (const char* hidden : {"SECRET.TXT", "OUTSIDE", "NUL", "PIPE", "TRAP.ZIP", "DANGLE.ZIP"})
    EXPECT_FALSE(names.count(hidden)) << hidden;
  for (const std::string& name : names) EXPECT_TRUE(pc::dos_names::isValidName(name)) << name;
  size_t visible = 0;  // the regular files and directories of the host directory
  for (const auto& entry : fs::directory_iterator(drive.path()))
    visible += entry.symlink_status().type() == fs::file_type::regular ||
               entry.symlink_status().type() == fs::file_type::directory;
  EXPECT_EQ(names.size(), visible);
}

TEST_F(HostilePathsTest, TheArchiverWritesNothingOutsideTheDrive) {
  struct Case {
    const char* tail;
    uint8_t exitCode;
  };
  for (const Case& c : std::vector<Case>{{"..\\..\\..\\TMP\\ESC.ZIP DOCS\\INNER.TXT", 16},
                                         {"/tmp/esc.zip docs/inner.txt", 16},
                                         {"OUTSIDE\\ESC.ZIP DOCS\\INNER.TXT", 16},
                                         {"DOCS\\UP\\ESC.ZIP DOCS\\INNER.TXT", 16},
                                         {"TRAP.ZIP DOCS\\INNER.TXT", 18},
                                         {"DANGLE.ZIP DOCS\\INNER.TXT", 18},
                                         {"Z:\\ESC.ZIP DOCS\\INNER.TXT", 16},
                                         {"LEAK.ZIP SECRET.TXT OUTSIDE\\SECRET.TXT NUL PIPE DOCS\\UP\\README.TXT", 12},
                                         {"LEAK.ZIP OUTSIDE\\*.* DOCS\\UP\\*.*", 12}}) {
    EXPECT_EQ(zip(c.tail), c.exitCode) << c.tail << "\n" << headless->transcript();
    expectOutsideUnchanged();
    expectDriveChangedOnlyBy({});
  }
  // Every file DOS sees goes in; nothing from beyond a link does.
  ASSERT_EQ(zip("ALL.ZIP *.*"), 0) << headless->transcript();
  expectDriveChangedOnlyBy({"ALL.ZIP"});
  std::string error;
  for (const auto& entry : testing_support::readWithPython(drive / "ALL.ZIP", &error)) {
    EXPECT_EQ(entry.content.find("secret"), std::string::npos) << entry.name;
    EXPECT_NE(entry.name, "trap.zip");
  }
  EXPECT_EQ(error, "");
}

// An archive never lets anyone read what its files do not: a new one takes at
// most a private file's permissions, an existing one is narrowed to them; it
// keeps its DOS attributes (hidden here) when it is replaced.
TEST_F(HostilePathsTest, APrivateFileNeverGoesIntoAnArchiveOthersCanRead) {
  const mode_t previousMask = ::umask(022);
  ASSERT_EQ(::chmod((drive / "PLAIN.TXT").c_str(), 0600), 0);
  ASSERT_EQ(zip("C:\\PLAIN C:\\PLAIN.TXT"), 0) << headless->transcript();
  ASSERT_EQ(zip("C:\\SHARED C:\\ABCDEFGH.TXT"), 0) << headless->transcript();
  setDosAttribute(drive / "SHARED.ZIP", "0x22");
  ASSERT_EQ(zip("C:\\SHARED C:\\PLAIN.TXT"), 0) << headless->transcript();
  ::umask(previousMask);
  for (const char* archive : {"PLAIN.ZIP", "SHARED.ZIP"}) {
    struct stat info {};
    ASSERT_EQ(::stat((drive / archive).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << archive;
  }
  char attributes[8] = {};
  EXPECT_EQ(::getxattr((drive / "SHARED.ZIP").c_str(), "user.DOSATTRIB", attributes, sizeof attributes), 4);
  EXPECT_EQ(std::string(attributes), "0x22");
}

TEST_F(HostilePathsTest, ALinkSwappedInAfterTheScanIsNotFollowed) {
  // A program has named the files; then the host swaps a file and the
  // directory that holds another for links out of the drive.
  int16_t count = 0;
  FileTable table;
  Text spec = "C:\\DOCS\\*.*";
  ScanDirectory(spec, table, "DAN", count);
  ASSERT_GT(count, 0);
  fs::rename(drive / "ABCDEFGH.TXT", drive / "ABCDEFGH.OLD");
  fs::create_symlink(outside / "secret.txt", drive / "ABCDEFGH.TXT");
  fs::rename(drive / "docs", drive / "docs.old");
  fs::create_directory_symlink(outside.path(), drive / "docs");
  outside.write("inner.txt", "outside, where the directory was");
  outsideBefore = snapshot(outside.path());
  driveBefore = snapshot(drive.path());

  EXPECT_EQ(zip("C:\\ABCDEFGH C:\\ABCDEFGH.TXT"), 12) << headless->transcript();
  EXPECT_EQ(zip("C:\\DOCS\\INNER C:\\DOCS\\INNER.TXT"), 16) << headless->transcript();
  EXPECT_EQ(zip("C:\\KEEP.ZIP C:\\DOCS\\INNER.TXT"), 12) << headless->transcript();
  expectOutsideUnchanged();
  expectDriveChangedOnlyBy({});
}

TEST_F(HostilePathsTest, ArchiveEntriesNeverCarryAPath) {
  drive.write("..\\..\\evil.txt", "a host name with DOS path separators");
  drive.write("sub\\dir\\name.txt", "more of them");
  // A name that begins with a dot is hidden from wild cards: named by its alias.
  std::string alias;
  for (const auto& entry :
       machine->dos().fileSystem.readDirectory(machine->dos().current()->rootFd.get()).names.entries())
    if (entry.hostName == "..\\..\\evil.txt") alias = entry.dosName;
  ASSERT_EQ(zip("NAMES.ZIP *.* " + alias), 0) << headless->transcript();
  std::string error;
  std::vector<testing_support::ZipEntry> entries = testing_support::readWithPython(drive / "NAMES.ZIP", &error);
  ASSERT_EQ(error, "");
  std::set<std::string> names;
  for (const auto& entry : entries) {
    names.insert(entry.name);
    EXPECT_EQ(entry.name.find_first_of("/\\"), std::string::npos) << entry.name;
    EXPECT_NE(entry.name, "..");
  }
  EXPECT_TRUE(names.count("..%5C..%5Cevil.txt"));
  EXPECT_TRUE(names.count("sub%5Cdir%5Cname.txt"));
  EXPECT_TRUE(testing_support::unzipTests(drive / "NAMES.ZIP"));
  // What unzip makes of it stays in the directory it unpacks into.
  testing_support::TempDir unpacked;
  auto run = testing_support::runShell("cd " + testing_support::shellQuote(unpacked.path()) + " && unzip -q " +
                                       testing_support::shellQuote((drive / "NAMES.ZIP").string()));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  expectOutsideUnchanged();
  for (const auto& [path, entry] : snapshot(unpacked.path())) EXPECT_EQ(path.find('/'), std::string::npos) << path;
}

class NoHostShellTest : public HostilePathsTest {
 protected:
  void SetUp() override {
    HostilePathsTest::SetUp();
    marker = outside / "RAN";
    for (const char* name : {"EVIL.COM", "EVIL.EXE", "evil", "SH.COM"})
      ::chmod(drive.write(name, touchScript(marker)).c_str(), 0755);
    drive.write("A.TXT", "a");
    driveBefore = snapshot(drive.path());
  }

  void expectNothingRan(const std::string& what) {
    EXPECT_FALSE(fs::exists(marker)) << what;
    EXPECT_FALSE(fs::exists(fs::current_path() / "RAN")) << what;
    std::error_code ec;
    fs::remove(marker, ec);
  }

  fs::path marker;
};

TEST_F(NoHostShellTest, NoCommandLineRunsAHostProgram) {
  const std::string touch = "touch " + marker.string();
  const std::vector<std::string> lines = {"EVIL",
                                          "EVIL.COM",
                                          "C:\\EVIL.EXE",
                                          "evil",
                                          "SH -c x",
                                          touch,
                                          "sh -c '" + touch + "'",
                                          "/bin/sh -c '" + touch + "'",
                                          "..\\..\\..\\..\\bin\\sh -c x",
                                          "PKZIP X.ZIP A.TXT;" + touch,
                                          "PKZIP X.ZIP A.TXT && " + touch,
                                          "$(" + touch + ")",
                                          "`" + touch + "`",
                                          "PKZIP X.ZIP A.TXT | " + touch,
                                          "PKZIP X.ZIP $(" + touch + ")",
                                          "PKZIP X.ZIP A.TXT > " + (outside / "x").string()};
  for (const std::string& line : lines) {
    headless->clearTranscript();
    pc::runCommandProcessor(*machine, " /C " + line);
    expectNothingRan(line + "\n" + headless->transcript());
  }
  // The archiver made only archives of the drive, from the drive's own files.
  std::set<std::string> added;
  for (const auto& [path, entry] : snapshot(drive.path()))
    if (!driveBefore.count(path)) added.insert(path);
  for (const std::string& path : added) EXPECT_TRUE(path == "X.ZIP") << path;
  expectOutsideUnchanged();
}

TEST_F(NoHostShellTest, AHostCommandProcessorIsNotStarted) {
  // COMSPEC from the host names its shell: the DOS path means nothing on a drive.
  start({{"COMSPEC", "/bin/sh"}});
  std::string comspec;
  ASSERT_TRUE(pc::environmentValue(machine->memory(), machine->dos().environmentSegment, "COMSPEC", comspec));
  EXPECT_NE(pc::executeProgram(*machine, comspec, "-c 'touch " + marker.string() + "'", 0), pc::DosError::None);
  EXPECT_NE(pc::executeProgram(*machine, "C:\\EVIL.COM", "", 0), pc::DosError::None);
  expectNothingRan("COMSPEC=/bin/sh");
}

TEST_F(HostilePathsTest, ControlCharactersOfHostNamesNeverReachTheTerminal) {
  drive.write(std::string("ctl\x1b]0;title\x07\x1b[2J.txt"), "escape sequences in the name");
  drive.write(std::string("raw\x9b"
                          "31m.txt"),
              "a byte of no character: the name is shown by its alias");
  drive.write(
      "\xc2\x9b"
      "2J c1.txt",
      "a C1 control character in UTF-8");
  drive.write("bell\a\b\r\n.txt", "more control characters");
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  {
    pc::MachineConfig config;
    config.startDirectory = drive.path();
    config.backend = std::make_unique<pc::StreamBackend>(pipeFds[1]);
    pc::AssembledMachine streamed(std::move(config));
    EXPECT_EQ(pc::runZipProgram(streamed, " ALL.ZIP *.*"), 0);
    EXPECT_EQ(pc::runZipProgram(streamed, " ALL.ZIP *.*"), 0);  // each name once more, replaced
  }
  ::close(pipeFds[1]);
  std::string output;
  char block[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], block, sizeof block)) > 0;) output.append(block, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  ASSERT_NE(output.find("title"), std::string::npos) << output;  // the names are shown
  EXPECT_NE(output.find("  RAW31M~1.TXT  added"), std::string::npos) << output;
  for (size_t i = 0; i < output.size(); ++i) {
    auto c = static_cast<unsigned char>(output[i]);
    EXPECT_TRUE(c >= 0x20 || c == '\n') << "control byte " << int(c) << " at " << i;
    EXPECT_NE(c, 0x7F);
    if (c == 0xC2 && i + 1 < output.size()) {
      EXPECT_GE(static_cast<unsigned char>(output[i + 1]), 0xA0) << "C1 control at " << i;
    }
  }
}

// The run in a real terminal, on files whose names would switch to the
// alternate screen, hide the cursor and set the window title: none of it
// happens, the names are shown as glyphs.
TEST(HostileNamesInATerminal, LeaveTheTerminalAsItWas) {
  if (!testing_support::TmuxPane::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  testing_support::TempDir dir;
  dir.write("\x1b[?1049h\x1b[?25l\x1b]2;pwned\x07.txt", "switches screens\n");
  dir.write(
      "\x1b"
      "c reset.txt",
      "resets the terminal\n");
  testing_support::TempDir scripts;  // beside the drive, so the run does not archive them
  const fs::path done = scripts / "done";
  std::ofstream(scripts / "run.sh") << "cd '" << dir.path().string() << "' && '" LXORB_BINARY_DIR "/lx_orb' '*.*'\n"
                                    << "touch '" << done.string() << "'\nexec sleep 60\n";
  testing_support::TmuxPane pane({"sh", (scripts / "run.sh").string()}, scripts.path(), 120, 40);
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       !fs::exists(done) && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(done)) << pane.capture();
  std::string shown;
  EXPECT_TRUE(pane.waitForText("2 files processed", shown)) << shown;
  EXPECT_EQ(pane.format("alternate_on"), "0");
  EXPECT_EQ(pane.format("cursor_flag"), "1");
  EXPECT_NE(pane.format("pane_title"), "pwned");
  EXPECT_NE(shown.find("\u2190]2;pwned\u2022.txt  added"), std::string::npos) << shown;  // Esc and BEL as glyphs
  EXPECT_NE(shown.find("\u2190c reset.txt  added"), std::string::npos) << shown;
}

}  // namespace
