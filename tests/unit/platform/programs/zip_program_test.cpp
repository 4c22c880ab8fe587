// PKZIP.EXE in the virtual PC: names, archive naming, lines and exit codes.
// The archives themselves are read back with Python's zipfile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>
#include <string>

#include "pc_fixture.h"
#include "platform/programs/builtin_programs.h"
#include "zip_readers.h"

namespace {

using testing_support::readWithPython;

class ZipProgramTest : public PcTest {
 protected:
  uint8_t pkzip(const std::string& tail) {
    headless->clearTranscript();
    return pc::runZipProgram(*machine, tail);
  }
  std::string said() const { return headless->transcript(); }

  std::set<std::string> entryNames(const std::string& archive) {
    std::set<std::string> names;
    for (const auto& entry : readWithPython(drive / archive)) names.insert(entry.name);
    return names;
  }
  std::set<std::string> hostNames(const std::string& sub = "") {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(drive / sub)) names.insert(entry.path().filename());
    return names;
  }
};

TEST_F(ZipProgramTest, ANewArchiveForOneFileTakesTheFilesHostStem) {
  struct Case {
    const char* hostName;
    const char* dosName;
    const char* archive;
    bool named;  // the line names the archive: it is not the DOS base name with .ZIP
  } cases[] = {
      {"REPORT.TXT", "REPORT.TXT", "REPORT.ZIP", false},
      {"notes.txt", "NOTES.TXT", "notes.zip", false},
      {"Holiday Photo.jpg", "HOLIDA~1.JPG", "Holiday Photo.zip", true},
      {"README", "README", "README.ZIP", false},
      {"Makefile", "MAKEFILE", "Makefile.zip", false},
      {"data.tar.gz", "DATATA~1.GZ", "data.tar.zip", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostName);
    drive.write(std::string("docs/") + c.hostName, "content of " + std::string(c.hostName) + "\n");
    std::string stem = std::string(c.dosName).substr(0, std::string(c.dosName).find('.'));
    std::string command = " C:\\DOCS\\" + stem + "    C:\\DOCS\\" + c.dosName + "  ";
    EXPECT_EQ(pkzip(command), 0) << said();
    const std::string archive = c.named ? std::string(" ") + c.archive : "";
    EXPECT_EQ(said(), std::string("  ") + c.hostName + "  added" + (c.named ? " to" + archive : "") + ", stored, " +
                          std::to_string(std::string("content of ").size() + std::string(c.hostName).size() + 1) +
                          " bytes\n");
    ASSERT_TRUE(std::filesystem::exists(drive / "docs" / c.archive)) << said();
    EXPECT_EQ(entryNames(std::string("docs/") + c.archive), std::set<std::string>{c.hostName});

    // Run again: the same archive, its entry replaced.
    drive.write(std::string("docs/") + c.hostName, std::string(2000, 'z'));
    EXPECT_EQ(pkzip(command), 0) << said();
    EXPECT_EQ(said(), std::string("  ") + c.hostName + "  replaced" + (c.named ? " in" + archive : "") +
                          ", deflated, 2000 -> " +
                          std::to_string(readWithPython(drive / "docs" / c.archive).at(0).compressedSize) + " bytes\n");
    auto entries = readWithPython(drive / "docs" / c.archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].content, std::string(2000, 'z'));
  }
  EXPECT_EQ(hostNames("docs").size(), 2 * std::size(cases)) << "each file and its one archive";
}

TEST_F(ZipProgramTest, AnArchiveNamedOtherwiseKeepsItsDosName) {
  drive.write("docs/Holiday Photo.jpg", "x");
  drive.write("docs/other.txt", "y");
  EXPECT_EQ(pkzip("C:\\DOCS\\PICS C:\\DOCS\\HOLIDA~1.JPG"), 0) << said();
  EXPECT_EQ(said(), "  Holiday Photo.jpg  added to PICS.ZIP, stored, 1 bytes\n");
  EXPECT_EQ(pkzip("C:\\DOCS\\BOTH.ARC C:\\DOCS\\HOLIDA~1.JPG C:\\DOCS\\OTHER.TXT"), 0) << said();
  EXPECT_EQ(entryNames("docs/PICS.ZIP"), std::set<std::string>{"Holiday Photo.jpg"});
  EXPECT_EQ(pkzip("c:/docs/slash c:/docs/other.txt"), 0) << "operands with slashes";
  EXPECT_EQ(entryNames("docs/SLASH.ZIP"), std::set<std::string>{"other.txt"});
  EXPECT_EQ(entryNames("docs/BOTH.ARC"), (std::set<std::string>{"Holiday Photo.jpg", "other.txt"}));
}

TEST_F(ZipProgramTest, AFileThatJoinsOthersInTheirArchiveNamesIt) {
  drive.write("notes.md", "md\n");
  drive.write("notes.txt", "text\n");
  EXPECT_EQ(pkzip("C:\\NOTES C:\\NOTES.MD"), 0);
  EXPECT_EQ(said(), "  notes.md  added, stored, 3 bytes\n");
  EXPECT_EQ(pkzip("C:\\NOTES C:\\NOTES.TXT"), 0);
  EXPECT_EQ(said(), "  notes.txt  added to notes.zip, stored, 5 bytes\n");
  EXPECT_EQ(entryNames("notes.zip"), (std::set<std::string>{"notes.md", "notes.txt"}));
}

// A file named by its own base name goes only into the archive that carries
// its host name, never into another archive that answers to the same DOS
// alias; named otherwise, an alias resolves as DOS resolves it.
TEST_F(ZipProgramTest, AFileGoesOnlyIntoTheArchiveOfItsOwnName) {
  drive.write("Holiday Photo.jpg", "the photo\n");
  drive.write("other.txt", "other\n");
  ASSERT_EQ(pkzip("C:\\OTHERS C:\\HOLIDA~1.JPG"), 0) << said();
  std::filesystem::rename(drive / "OTHERS.ZIP", drive / "Holiday Other.zip");  // HOLIDA~1.ZIP to DOS
  const std::string otherArchive = testing_support::TempDir::read(drive / "Holiday Other.zip");

  drive.write("Holiday Photo.jpg", "the photo, changed\n");
  EXPECT_EQ(pkzip("C:\\HOLIDA~1 C:\\HOLIDA~1.JPG"), 0) << said();
  EXPECT_EQ(said(), "  Holiday Photo.jpg  added to Holiday Photo.zip, stored, 19 bytes\n");
  EXPECT_EQ(testing_support::TempDir::read(drive / "Holiday Other.zip"), otherArchive);
  EXPECT_EQ(entryNames("Holiday Photo.zip"), std::set<std::string>{"Holiday Photo.jpg"});

  EXPECT_EQ(pkzip("C:\\HOLIDA~1.ZIP C:\\OTHER.TXT"), 0) << said();
  EXPECT_EQ(entryNames("Holiday Other.zip"), (std::set<std::string>{"Holiday Photo.jpg", "other.txt"}));
  EXPECT_EQ(hostNames(),
            (std::set<std::string>{"Holiday Other.zip", "Holiday Photo.jpg", "Holiday Photo.zip", "other.txt"}));
}

TEST_F(ZipProgramTest, WildCardsAddMatchingFilesButNeverTheArchiveItself) {
  drive.write("a.txt", "a");
  drive.write("b.txt", "b");
  drive.write("c.dat", "c");
  drive.write(".hidden.txt", "h");
  drive.makeDirectory("sub.txt");
  EXPECT_EQ(pkzip("ALL *.TXT"), 0) << said();
  EXPECT_EQ(entryNames("ALL.ZIP"), (std::set<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(pkzip("ALL *.*"), 0) << said();
  EXPECT_EQ(entryNames("ALL.ZIP"), (std::set<std::string>{"a.txt", "b.txt", "c.dat"}));
  EXPECT_EQ(said(), "  a.txt  up to date\n  b.txt  up to date\n  c.dat  added, stored, 1 bytes\n");
  EXPECT_EQ(pkzip("ALL ALL.ZIP"), 12);
  EXPECT_EQ(said(), "  ALL.ZIP  is the archive itself; not added\n");
  EXPECT_EQ(headless->errorTranscript(), "") << "no failure";
}

// A name that code page 437 cannot show is shown by its DOS name in every
// line, never with '?' in place of its characters: two files never look the
// same.
TEST_F(ZipProgramTest, ANameTheCodePageCannotShowIsShownByItsAlias) {
  drive.write("\xe6\x9d\xb1\xe4\xba\xac.txt", "tokyo\n");  // two characters of no code page 437 byte
  drive.write("\xe5\xa4\xa7\xe9\x98\xaa.txt", "osaka\n");
  std::map<std::string, std::string> aliases;  // host name -> DOS name
  for (const auto& entry :
       machine->dos().fileSystem.readDirectory(machine->dos().current()->rootFd.get()).names.entries())
    aliases[std::string(entry.hostName)] = entry.dosName;
  const std::string tokyo = aliases.at("\xe6\x9d\xb1\xe4\xba\xac.txt"),
                    osaka = aliases.at("\xe5\xa4\xa7\xe9\x98\xaa.txt");
  ASSERT_NE(tokyo, osaka);
  EXPECT_EQ(pkzip("ALL *.TXT"), 0);
  EXPECT_EQ(said(), "  " + osaka + "  added, stored, 6 bytes\n  " + tokyo + "  added, stored, 6 bytes\n");
  // The file's own archive, named in its line by its DOS name too.
  const std::string stem = tokyo.substr(0, tokyo.find('.'));
  EXPECT_EQ(pkzip("C:\\" + stem + " C:\\" + tokyo), 0);
  ASSERT_TRUE(std::filesystem::exists(drive / "\xe6\x9d\xb1\xe4\xba\xac.zip")) << said();
  std::string archive;
  for (const auto& entry :
       machine->dos().fileSystem.readDirectory(machine->dos().current()->rootFd.get()).names.entries())
    if (entry.hostName == "\xe6\x9d\xb1\xe4\xba\xac.zip") archive = entry.dosName;
  EXPECT_EQ(said(), "  " + tokyo + "  added to " + archive + ", stored, 6 bytes\n");
  EXPECT_EQ(said().find('?'), std::string::npos);
}

// Every host name has an entry name of its own: a backslash, which ZIP
// readers would take for a separator, is written "%5C", and a "%" that would
// read as such an escape "%25", so neither "notes.t\xt" nor "a%5Cb" meets
// another file's entry, run after run.
TEST_F(ZipProgramTest, NoTwoFilesShareAnEntryName) {
  const std::map<std::string, std::string> files = {{"notes.t\\xt", "backslash\n"},
                                                    {"notes.t_xt", "underscore\n"},
                                                    {"a\\b.txt", "backslash\n"},
                                                    {"a%5Cb.txt", "its escape, literally\n"},
                                                    {"100%.txt", "a percent sign\n"}};
  for (const auto& [name, content] : files) drive.write(name, content);
  const std::map<std::string, std::string> entries = {{"notes.t%5Cxt", "backslash\n"},
                                                      {"notes.t_xt", "underscore\n"},
                                                      {"a%5Cb.txt", "backslash\n"},
                                                      {"a%255Cb.txt", "its escape, literally\n"},
                                                      {"100%.txt", "a percent sign\n"}};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(pkzip("ALL *.*"), 0) << said();
    std::map<std::string, std::string> found;
    for (const auto& entry : readWithPython(drive / "ALL.ZIP")) found[entry.name] = entry.content;
    EXPECT_EQ(found, entries);
  }
}

TEST_F(ZipProgramTest, EndsWithTheClassicExitCodes) {
  drive.write("in.txt", "some text\n");
  drive.write("text.zip", "this is no archive\n");
  drive.makeDirectory("folder");
  struct Case {
    const char* tail;
    int code;
    const char* said;
  } cases[] = {
      {"", 16, "Usage: PKZIP zipfile file...\n"},
      {"   ", 16, "Usage: PKZIP zipfile file...\n"},
      {"OUT", 12, "PKZIP: nothing to add to C:\\OUT.ZIP\n"},
      {"OUT MISSING.TXT", 12, "  MISSING.TXT  not found\n"},
      {"OUT *.NONE", 12, "  *.NONE  no file matches\n"},
      {"OUT FOLDER", 18, "  folder  cannot be read: not a regular file\n"},
      {"Q:\\OUT IN.TXT", 16, "PKZIP: Q:\\OUT.ZIP: invalid drive\n"},
      {"C:\\NODIR\\OUT IN.TXT", 16, "PKZIP: C:\\NODIR\\OUT.ZIP: path not found\n"},
      {"Z:\\OUT IN.TXT", 16, "PKZIP: Z:\\OUT.ZIP: drive Z: cannot be written\n"},
      {"*.ZIP IN.TXT", 16, "PKZIP: *.ZIP: an archive name holds no wild cards\n"},
      {"TEXT IN.TXT", 2, "PKZIP: C:\\TEXT.ZIP is not a ZIP archive; it is left as it was\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(pkzip(c.tail), c.code);
    EXPECT_EQ(said(), c.said);
    EXPECT_EQ(headless->errorTranscript(), c.said) << "a failure goes to standard error";
  }
  EXPECT_EQ(hostNames(), (std::set<std::string>{"folder", "in.txt", "text.zip"})) << "no archive was made";
  EXPECT_EQ(testing_support::TempDir::read(drive / "text.zip"), "this is no archive\n");

  // A name that names nothing: the command line is not the one meant, and nothing is written.
  EXPECT_EQ(pkzip("OUT IN.TXT MISSING.TXT"), 12);
  EXPECT_EQ(said(), "  MISSING.TXT  not found\nPKZIP: C:\\OUT.ZIP not written, as a file named is not there\n");
  EXPECT_FALSE(std::filesystem::exists(drive / "OUT.ZIP"));
  EXPECT_EQ(pkzip("OUT IN.TXT *.NONE"), 0) << "a pattern may match nothing";
  std::filesystem::remove(drive / "OUT.ZIP");

  // One file there and one that cannot be read: the archive is made, the code tells of the other.
  EXPECT_EQ(pkzip("OUT IN.TXT FOLDER"), 18);
  EXPECT_EQ(said(), "  in.txt  added, stored, 10 bytes\n  folder  cannot be read: not a regular file\n");
  EXPECT_EQ(headless->errorTranscript(), "  folder  cannot be read: not a regular file\n");
  EXPECT_EQ(entryNames("OUT.ZIP"), std::set<std::string>{"in.txt"});
}

}  // namespace
