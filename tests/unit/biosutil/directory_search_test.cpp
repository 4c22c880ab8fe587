// Find first / find next (INT 21h 4Eh, 4Fh) and the search routines built on
// them.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "biosutil.h"
#include "dos_fixture.h"
#include "platform/host/local_time.h"

using namespace lxorb;

namespace {

using Found = std::vector<std::pair<std::string, int>>;  // name, attribute byte

std::string nameIn(const Text& buffer) { return buffer.substr(30, buffer.find('\0', 30) - 30); }

Found search(const Text& spec, int16_t attribute) {
  Found found;
  Text buffer;
  int16_t done = 0;
  FindFirstEntry(spec, buffer, done, attribute);
  while (done == 0) {
    found.emplace_back(nameIn(buffer), text::code(buffer[21]));
    FindNextEntry(spec, buffer, done, attribute);
  }
  return found;
}

class DirectorySearchTest : public DosDriveTest {};

TEST_F(DirectorySearchTest, ListsInDosOrderWithTheLabelFirstAtTheRoot) {
  Found expected = {{"DRIVE_C", 0x08},    {"ABCDEFGH.TXT", 0x20}, {"DOCS", 0x10},         {"EMPTY.TXT", 0x20},
                    {"HIDDEN.SYS", 0x22}, {"LOCKED.TXT", 0x21},   {"LONGFI~1.TXT", 0x20}, {"PLAIN.TXT", 0x00},
                    {"PROFIL~1", 0x22},   {"README.TXT", 0x20},   {"README~1.TXT", 0x20}, {"SYSTEM.DAT", 0x24}};
  EXPECT_EQ(search("C:\\*.*", kSearchAll), expected);
  // The same names for a second machine over the same directory.
  start();
  EXPECT_EQ(search("*.*", kSearchAll), expected);
}

TEST_F(DirectorySearchTest, TheSearchAttributeDecidesWhatIsFound) {
  auto names = [](const Found& found) {
    std::vector<std::string> out;
    for (const auto& entry : found) out.push_back(entry.first);
    return out;
  };
  using Names = std::vector<std::string>;
  Names normal = {"ABCDEFGH.TXT", "EMPTY.TXT", "LOCKED.TXT", "LONGFI~1.TXT", "PLAIN.TXT", "README.TXT", "README~1.TXT"};
  EXPECT_EQ(names(search("C:\\*.*", 0)), normal);
  Names withDirectories = normal;
  withDirectories.insert(withDirectories.begin() + 1, "DOCS");
  EXPECT_EQ(names(search("C:\\*.*", kSearchDirectories)), withDirectories);
  EXPECT_EQ(names(search("C:\\*.*", 0x08)), Names{"DRIVE_C"});
  EXPECT_EQ(names(search("C:\\DOCS\\*.*", 0x08)), Names{});
  EXPECT_EQ(names(search("C:\\*.SYS", 0x02)), Names{"HIDDEN.SYS"});
  EXPECT_EQ(names(search("C:\\*.SYS", 0)), Names{});
  EXPECT_EQ(names(search("C:\\??????.*", 0x04)),
            (Names{"EMPTY.TXT", "LOCKED.TXT", "PLAIN.TXT", "README.TXT", "SYSTEM.DAT"}));
  EXPECT_EQ(names(search("C:\\docs\\*.*", kSearchAll)), (Names{".", "..", "INNER.TXT", "SUB"}));
  EXPECT_EQ(names(search("C:\\docs\\*.*", 0)), Names{"INNER.TXT"});
  EXPECT_EQ(names(search("C:\\DOCS\\SUB\\..\\*.TXT", 0)), Names{"INNER.TXT"});
  EXPECT_EQ(names(search("C:\\LONGFI~1.TXT", 0)), Names{"LONGFI~1.TXT"});
  EXPECT_EQ(names(search("C:\\SECRET.TXT", kSearchAll)), Names{});  // the link out of the drive
  EXPECT_EQ(names(search("C:\\OUTSIDE\\*.*", kSearchAll)), Names{});
}

// A label of up to 11 characters, shown with a dot after the eighth; a longer
// one is cut to 11. It is found by its name as shown too.
TEST_F(DirectorySearchTest, AVolumeLabelHoldsElevenCharactersWithADotAfterTheEighth) {
  struct Case {
    const char* label;
    const char* found;
  };
  for (const Case& c : {Case{"ABCDEFG", "ABCDEFG"}, Case{"ABCDEFGH", "ABCDEFGH"}, Case{"ABCDEFGHI", "ABCDEFGH.I"},
                        Case{"ABCDEFGHIJK", "ABCDEFGH.IJK"}, Case{"ABCDEFGHIJKL", "ABCDEFGH.IJK"}}) {
    SCOPED_TRACE(c.label);
    start({{"DOS_LABEL_C", c.label}});
    EXPECT_EQ(search("C:\\*.*", 0x08), (Found{{c.found, 0x08}}));
    EXPECT_EQ(search(std::string("C:\\") + c.found, 0x08), (Found{{c.found, 0x08}}));
  }
}

TEST_F(DirectorySearchTest, DosErrorCodesWithTheCarryFlag) {
  struct Case {
    const char* spec;
    uint16_t error;
  };
  for (const Case& c : std::vector<Case>{{"C:\\*.XYZ", 2},
                                         {"C:\\NOWHERE\\*.*", 3},
                                         {"C:\\README.TXT\\*.*", 3},
                                         {"C:\\OUTSIDE\\*.*", 3},
                                         {"Q:\\*.*", 3},
                                         {"C:\\*\\*.*", 3},
                                         {"C:\\DOCS\\", 3},
                                         {"C:\\A|B.*", 2},
                                         {"C:\\TOOLONGNAME.*", 2},
                                         {"", 3},
                                         {"C:\\", 2}}) {
    pc::Registers r = dosCall(0x4E00, c.spec, kSearchAll);
    EXPECT_TRUE(r.carry()) << c.spec;
    EXPECT_EQ(r.ax, c.error) << c.spec;
  }
  pc::Registers first = dosCall(0x4E00, "C:\\EMPTY.TXT", 0);
  ASSERT_FALSE(first.carry());
  pc::Registers next;
  next.ax = 0x4F00;
  pc::interrupt(0x21, next);
  EXPECT_TRUE(next.carry());
  EXPECT_EQ(next.ax, 18);
}

TEST_F(DirectorySearchTest, TheCallersDtaIsPutBackOnEveryPath) {
  auto dta = [] {
    pc::Registers r;
    r.ax = 0x2F00;
    pc::interrupt(0x21, r);
    return std::make_pair(r.es, r.bx);
  };
  pc::Registers set;
  set.ax = 0x1A00;
  set.ds = 0x2345;
  set.dx = 0x0067;
  pc::interrupt(0x21, set);
  Text buffer;
  int16_t done = 9;
  for (const char* spec : {"C:\\*.*", "C:\\*.XYZ", "Q:\\*.*"}) {
    FindFirstEntry(spec, buffer, done, kSearchAll);
    EXPECT_EQ(dta(), std::make_pair(uint16_t(0x2345), uint16_t(0x0067))) << spec;
    EXPECT_EQ(buffer.size(), kFindBufferLength);
  }
  FindFirstEntry("C:\\*.*", buffer, done, kSearchAll);
  FindNextEntry("", buffer, done, kSearchAll);
  EXPECT_EQ(dta(), std::make_pair(uint16_t(0x2345), uint16_t(0x0067)));
  EXPECT_EQ(done, 0);
}

TEST_F(DirectorySearchTest, SearchesAreIndependentAndSurviveTheBufferMoving) {
  Text a, b;
  int16_t doneA = 0, doneB = 0;
  FindFirstEntry("C:\\*.TXT", a, doneA, 0);
  FindFirstEntry("C:\\DOCS\\*.*", b, doneB, kSearchAll);
  ASSERT_EQ(doneA, 0);
  ASSERT_EQ(doneB, 0);
  std::vector<std::string> namesA{nameIn(a)}, namesB{nameIn(b)};
  while (doneA == 0 || doneB == 0) {
    if (doneA == 0) {
      Text moved = a;  // a copy elsewhere in memory carries the search on
      a.assign(100, 'x');
      FindNextEntry("", moved, doneA, 0);
      if (doneA == 0) namesA.push_back(nameIn(moved));
      a = moved;
    }
    if (doneB == 0) {
      FindNextEntry("", b, doneB, kSearchAll);
      if (doneB == 0) namesB.push_back(nameIn(b));
    }
  }
  EXPECT_EQ(namesA, (std::vector<std::string>{"ABCDEFGH.TXT", "EMPTY.TXT", "LOCKED.TXT", "LONGFI~1.TXT", "PLAIN.TXT",
                                              "README.TXT", "README~1.TXT"}));
  EXPECT_EQ(namesB, (std::vector<std::string>{".", "..", "INNER.TXT", "SUB"}));
  // After the end the search stays ended.
  FindNextEntry("", a, doneA, 0);
  EXPECT_EQ(doneA, 1);
}

TEST_F(DirectorySearchTest, FindNextRefusesABufferThatIsNotFortyThreeLong) {
  for (size_t length : {size_t(0), size_t(42), size_t(44)}) {
    Text buffer(length, 'q');
    int16_t done = 0;
    FindNextEntry("", buffer, done, kSearchAll);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(buffer, Text(length, 'q'));
  }
  Text garbage(kFindBufferLength, '\x7f');  // no search of ours
  int16_t done = 0;
  FindNextEntry("", garbage, done, kSearchAll);
  EXPECT_EQ(done, 1);
}

TEST_F(DirectorySearchTest, ASearchSeesTheDirectoryAsAtFindFirstAndTheNextSearchSeesTheChange) {
  Text buffer;
  int16_t done = 0;
  FindFirstEntry("C:\\*.TXT", buffer, done, 0);
  ASSERT_EQ(nameIn(buffer), "ABCDEFGH.TXT");
  drive.write("AAAA.TXT", "new");
  std::filesystem::remove(drive / "EMPTY.TXT");
  std::vector<std::string> rest;
  for (FindNextEntry("", buffer, done, 0); done == 0; FindNextEntry("", buffer, done, 0))
    rest.push_back(nameIn(buffer));
  EXPECT_EQ(rest.front(), "LOCKED.TXT");  // the deleted entry is skipped, the new one not seen
  EXPECT_EQ(search("C:\\*.TXT", 0).front().first, "AAAA.TXT");
}

TEST_F(DirectorySearchTest, TimesAndSizes) {
  auto setTime = [&](const char* name, int year, int month, int day, int hour, int minute, int second) {
    const time_t moment = pc::localMoment(year, month, day, hour, minute, second);
    struct timeval times[2] = {{moment, 0}, {moment, 0}};
    ASSERT_EQ(::utimes((drive / name).c_str(), times), 0);
  };
  auto stamp = [&](const char* spec) {
    Text buffer;
    int16_t done = 0;
    FindFirstEntry(spec, buffer, done, kSearchAll);
    EXPECT_EQ(done, 0) << spec;
    auto word = [&](size_t at) { return text::code(buffer[at]) | text::code(buffer[at + 1]) << 8; };
    return std::make_pair(word(22), word(24));
  };
  setTime("EMPTY.TXT", 2020, 6, 15, 13, 5, 59);
  EXPECT_EQ(stamp("C:\\EMPTY.TXT"), std::make_pair(13 << 11 | 5 << 5 | 29, 40 << 9 | 6 << 5 | 15));
  setTime("EMPTY.TXT", 1975, 3, 1, 10, 0, 0);
  EXPECT_EQ(stamp("C:\\EMPTY.TXT"), std::make_pair(0, 1 << 5 | 1));
  setTime("EMPTY.TXT", 2110, 3, 1, 10, 0, 0);
  EXPECT_EQ(stamp("C:\\EMPTY.TXT"), std::make_pair(23 << 11 | 59 << 5 | 29, 127 << 9 | 12 << 5 | 31));

  ASSERT_EQ(::truncate(drive.write("HUGE.BIN", "").c_str(), 3LL << 30), 0);  // sparse
  auto size = [&](const char* spec) {
    Text buffer;
    int16_t done = 0;
    FindFirstEntry(spec, buffer, done, kSearchAll);
    DirEntry entry;
    DecodeDirEntry(buffer, entry);
    return entry.size;
  };
  EXPECT_EQ(size("C:\\HUGE.BIN"), 2147483647);
  EXPECT_EQ(size("C:\\LOCKED.TXT"), 6);
  EXPECT_EQ(size("C:\\DOCS"), 0);
}

TEST_F(DirectorySearchTest, TheBuiltInDriveListsItsPrograms) {
  machine->programs().add("TOOL.EXE", [](pc::Machine&, const std::string&) -> uint8_t { return 0; });
  Found expected = {{"BUILTIN", 0x08}};
  for (const auto& [name, program] : machine->programs().all()) expected.emplace_back(name, 0x01);
  EXPECT_EQ(search("Z:\\*.*", kSearchAll), expected);
  EXPECT_EQ(search("Z:\\T*.EXE", kSearchAll), (Found{{"TOOL.EXE", 0x01}}));
  EXPECT_EQ(search("Z:\\*.XYZ", kSearchAll), Found{});
  int16_t result = 0;
  CheckFileExists("Z:\\TOOL.EXE", result);
  EXPECT_EQ(result, 1);
}

TEST_F(DirectorySearchTest, ExistenceChecks) {
  struct Case {
    const char* name;
    int16_t file;       // CheckFileExists
    int16_t fileOrDir;  // CheckFileOrDirExists
  };
  for (const Case& c : std::vector<Case>{{"C:\\README.TXT", 1, 1},
                                         {"readme~1.txt", 1, 1},
                                         {"C:\\R*.*", 1, 1},
                                         {"C:\\DOCS", 1, 1},
                                         {"C:\\HIDDEN.SYS", 1, 0},
                                         {"C:\\SYSTEM.DAT", 1, 0},
                                         {"C:\\PROFIL~1", 1, 0},
                                         {"C:\\MISSING.TXT", 0, 0},
                                         {"C:\\NOWHERE\\A.TXT", 0, 0},
                                         {"C:\\SECRET.TXT", 0, 0},
                                         {"", 0, 0}}) {
    int16_t result = 7;
    CheckFileExists(c.name, result);
    EXPECT_EQ(result, c.file) << c.name;
    result = 7;
    CheckFileOrDirExists(c.name, result);
    EXPECT_EQ(result, c.fileOrDir) << c.name;
  }
}

}  // namespace
