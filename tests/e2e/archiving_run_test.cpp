// The batch archiving run end to end: the built lx_orb on real directories,
// its output byte for byte, the archives checked with unzip and Python's
// zipfile, and the faults a run must live through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>

#include "archive_writing.h"
#include "program_run.h"
#include "temp_dir.h"
#include "test_texts.h"
#include "zip_readers.h"

namespace {

using testing_support::plainText;
using testing_support::ProgramOptions;
using testing_support::ProgramResult;
using testing_support::randomBytes;
using testing_support::readWithPython;
using testing_support::runLxOrb;
using testing_support::TempDir;

const std::string kHead =
    "LX_ORB  -  puts each matching file into a ZIP archive of its own\n"
    "Each archive is named after its file and made beside it; Esc stops between two files.\n"
    "Processing specified directory\n";

std::string progress(const std::string& nameCell) { return "\nProcessing file " + nameCell + " (Hit ESC to abort) \n"; }

constexpr time_t kFileTime = 1'600'000'000;  // 2020-09-13, an even second

void setTime(const std::filesystem::path& file) {
  struct timespec times[2] = {{kFileTime, 0}, {kFileTime, 0}};
  ::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

class ArchivingRunTest : public ::testing::Test {
 protected:
  ProgramResult run(const std::string& argument, ProgramOptions options = {}) {
    options.directory = dir.path();
    options.arguments = {argument};
    return runLxOrb(options);
  }

  std::set<std::string> hostNames(const std::string& sub = "") const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / sub)) names.insert(entry.path().filename());
    return names;
  }

  // The archive holds exactly this file, and unzip restores it with its time.
  void expectArchiveOf(const std::string& archive, const std::string& hostName) {
    SCOPED_TRACE(archive);
    std::string output;
    EXPECT_TRUE(testing_support::unzipTests(dir / archive, &output)) << output;
    auto entries = readWithPython(dir / archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, hostName);
    TempDir out;
    auto extracted = testing_support::runShell("unzip -q -o " + testing_support::shellQuote((dir / archive).string()) +
                                               " -d " + testing_support::shellQuote(out.path().string()));
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    EXPECT_EQ(TempDir::read(out / hostName), TempDir::read(dir / hostName)) << "byte-identical";
    struct stat original {
    }, restored{};
    ASSERT_EQ(::stat((dir / hostName).c_str(), &original), 0);
    ASSERT_EQ(::stat((out / hostName).c_str(), &restored), 0);
    EXPECT_EQ(restored.st_mtime, original.st_mtime);
  }

  TempDir dir;
};

TEST_F(ArchivingRunTest, ArchivesEachQualifyingFileIntoAnArchiveOfItsOwn) {
  dir.write("REPORT.TXT", "Quarterly report\n");
  dir.write("notes.txt", plainText(3000));
  dir.write("README", "read me\n");
  dir.write("Holiday Photo.jpg", randomBytes(2000, 3));
  dir.write("EMPTY.DAT", "");   // empty: left out
  dir.write("UNZIP.EXE", "x");  // names with ZIP or LX_ORB: left out
  dir.write("zipcode.dat", "x");
  dir.write("LX_ORB.EXE", "x");
  dir.write("OLD.ZIP", "not even an archive");
  dir.makeDirectory("SUB");  // a directory: left out
  for (const char* name : {"REPORT.TXT", "notes.txt", "README", "Holiday Photo.jpg"}) setTime(dir / name);

  ProgramResult first = run("*.*");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  auto notes = readWithPython(dir / "notes.zip");
  ASSERT_EQ(notes.size(), 1u) << first.output;
  EXPECT_EQ(first.output,
            kHead +                                                                                                   //
                progress("HOLIDA~1.JPG") + "  Holiday Photo.jpg  added to Holiday Photo.zip, stored, 2000 bytes\n" +  //
                progress("NOTES.TXT   ") + "  notes.txt  added, deflated, 3000 -> " +
                std::to_string(notes[0].compressedSize) + " bytes\n" +             //
                progress("README      ") + "  README  added, stored, 8 bytes\n" +  //
                progress("REPORT.TXT  ") + "  REPORT.TXT  added, stored, 17 bytes\n" + "\n 4 files processed\n");
  expectArchiveOf("REPORT.ZIP", "REPORT.TXT");
  expectArchiveOf("notes.zip", "notes.txt");
  expectArchiveOf("README.ZIP", "README");
  expectArchiveOf("Holiday Photo.zip", "Holiday Photo.jpg");
  EXPECT_EQ(hostNames(), (std::set<std::string>{"EMPTY.DAT", "Holiday Photo.jpg", "Holiday Photo.zip", "LX_ORB.EXE",
                                                "OLD.ZIP", "README", "README.ZIP", "REPORT.TXT", "REPORT.ZIP", "SUB",
                                                "UNZIP.EXE", "notes.txt", "notes.zip", "zipcode.dat"}));
  EXPECT_EQ(TempDir::read(dir / "OLD.ZIP"), "not even an archive");

  // A second run replaces each entry instead of adding another.
  dir.write("REPORT.TXT", "Quarterly report, revised\n");
  ProgramResult second = run("*.*");
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_NE(second.output.find("  REPORT.TXT  replaced, stored, 26 bytes\n"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("\n 4 files processed\n"), std::string::npos);
  auto report = readWithPython(dir / "REPORT.ZIP");
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].content, "Quarterly report, revised\n");
  EXPECT_EQ(hostNames().size(), 14u) << "no second archive for any file";
}

// Over runs that change the directory, every file stays retrievable from its
// own archive with its current content: DOS aliases move from file to file
// between runs, and names may differ only in case.
TEST_F(ArchivingRunTest, EveryFileStaysInAnArchiveOfItsOwnAcrossRuns) {
  struct Step {
    std::vector<std::pair<std::string, std::string>> write;  // host name, content
    std::vector<std::string> remove;
  };
  struct Case {
    const char* what;
    const char* pattern;
    std::vector<Step> steps;
    std::map<std::string, std::map<std::string, std::string>> archives;  // after the last run
  } cases[] = {
      {"aliases that move to other files",
       "*.JPG",
       {{{{"IMG 0001.jpg", "1\n"}, {"IMG 0002.jpg", "2\n"}}, {}}, {{{"IMG 0003.jpg", "3\n"}}, {"IMG 0001.jpg"}}},
       {{"IMG 0001.zip", {{"IMG 0001.jpg", "1\n"}}},
        {"IMG 0002.zip", {{"IMG 0002.jpg", "2\n"}}},
        {"IMG 0003.zip", {{"IMG 0003.jpg", "3\n"}}}}},
      {"another archive answering to the file's alias",
       "*.JPG",
       {{{{"Holiday Other.jpg", "other\n"}}, {}}, {{{"Holiday Photo.jpg", "photo\n"}}, {"Holiday Other.jpg"}}},
       {{"Holiday Other.zip", {{"Holiday Other.jpg", "other\n"}}},
        {"Holiday Photo.zip", {{"Holiday Photo.jpg", "photo\n"}}}}},
      {"names that differ only in case",
       "*.TXT",
       {{{{"notes.txt", "small\n"}, {"notes.Txt", "capital T\n"}}, {}}, {{{"notes.Txt", "capital T, changed\n"}}, {}}},
       {{"notes.zip", {{"notes.txt", "small\n"}, {"notes.Txt", "capital T, changed\n"}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(entry.path());
    for (const Step& step : c.steps) {
      for (const auto& [name, content] : step.write) dir.write(name, content);
      for (const std::string& name : step.remove) std::filesystem::remove(dir / name);
      ProgramResult result = run(c.pattern);
      ASSERT_EQ(result.exitCode, 0) << result.output;
    }
    std::set<std::string> archives;
    for (const std::string& name : hostNames())
      if (name.size() > 4 && name.substr(name.size() - 4) == ".zip") archives.insert(name);
    std::set<std::string> expected;
    for (const auto& [archive, entries] : c.archives) expected.insert(archive);
    EXPECT_EQ(archives, expected);
    for (const auto& [archive, entries] : c.archives) {
      std::map<std::string, std::string> found;
      for (const auto& entry : readWithPython(dir / archive)) found[entry.name] = entry.content;
      EXPECT_EQ(found, entries) << archive;
    }
  }
}

// A file is found by the name the user sees: a long host name by itself, in
// any case, with "*" across its dots; an 8.3 name as DOS finds it.
// Files whose archives share a name keep entries of their own, run after
// run: a backslash is no underscore.
TEST_F(ArchivingRunTest, FilesThatShareAnArchiveKeepEntriesOfTheirOwn) {
  dir.write("notes.t\\xt", "backslash\n");
  dir.write("notes.t_xt", "underscore\n");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    dir.write("notes.t\\xt", "backslash, run " + std::to_string(run) + "\n");
    ProgramResult result = this->run("notes.*");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::map<std::string, std::string> found;
    for (const auto& entry : readWithPython(dir / "notes.zip")) found[entry.name] = entry.content;
    EXPECT_EQ(found,
              (std::map<std::string, std::string>{{"notes.t%5Cxt", "backslash, run " + std::to_string(run) + "\n"},
                                                  {"notes.t_xt", "underscore\n"}}));
  }
}

// A name too long for the host to take ".zip" as well goes into the archive
// of its stem cut short, the same on every run.
TEST_F(ArchivingRunTest, ANameTooLongForItsArchiveGetsTheSameArchiveEveryRun) {
  const std::string name(253, 'y');  // with ".zip", 257 bytes: more than a host name holds
  const std::string archive = std::string(251, 'y') + ".zip";
  for (const char* verb : {"added", "replaced"}) {
    SCOPED_TRACE(verb);
    dir.write(name, std::string("a long name, ") + verb + "\n");
    ProgramResult result = run("y*");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("  " + name + "  " + verb + (verb[0] == 'a' ? " to " : " in ") + archive),
              std::string::npos)
        << result.output;
    EXPECT_EQ(hostNames(), (std::set<std::string>{name, archive}));
    expectArchiveOf(archive, name);
  }
}

// A command line the archiver cannot take as its operands fails, and
// nothing is written: COMSPEC naming PKZIP itself hands it "/C pkzip ...".
TEST_F(ArchivingRunTest, ACommandLineTheArchiverCannotTakeFailsAndWritesNothing) {
  dir.write("REPORT.TXT", "report\n");
  dir.write("OTHER.ZIP", "");
  ProgramOptions options;
  options.environment["COMSPEC"] = "Z:\\PKZIP.EXE";
  options.errorsApart = true;
  ProgramResult result = run("*.TXT", options);
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_EQ(result.errors,
            "  pkzip  not found\n  C:\\REPORT  not found\nPKZIP: C:\\C.ZIP not written, as 2 files named are not "
            "there\nlx_orb: 1 file could not be archived\n");
  EXPECT_EQ(hostNames(), (std::set<std::string>{"OTHER.ZIP", "REPORT.TXT"}));
}

TEST_F(ArchivingRunTest, FindsFilesByTheNamesUsersSee) {
  const std::string cafe = "caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9";
  for (const std::string& name : {std::string("Holiday Photo.txt"), std::string("two.dots.name.txt"), cafe + ".txt",
                                  std::string("REPORT.TXT"), std::string("Report draft.txt")})
    dir.write(name, name + "\n");
  struct Case {
    std::string pattern;
    std::set<std::string> archives;
  } cases[] = {
      {"Holiday Photo.txt", {"Holiday Photo.zip"}},
      {"holiday photo.TXT", {"Holiday Photo.zip"}},
      {"Holiday*", {"Holiday Photo.zip"}},
      {"*Photo*", {"Holiday Photo.zip"}},
      {"two.dots.name.txt", {"two.dots.name.zip"}},
      {"two.*", {"two.dots.name.zip"}},
      {cafe + ".txt", {cafe + ".zip"}},
      {"rep*", {"Report draft.zip"}},  // "*" stops at the dot of REPORT.TXT
      {"rep*.*", {"REPORT.ZIP", "Report draft.zip"}},
      {"nothing like it.txt", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    ProgramResult result = run(c.pattern);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::set<std::string> archives;
    for (const std::string& name : hostNames())
      if (name.ends_with(".zip") || name.ends_with(".ZIP")) archives.insert(name);
    EXPECT_EQ(archives, c.archives) << result.output;
    for (const std::string& archive : archives) std::filesystem::remove(dir / archive);
  }
}

// A pattern that matches nothing in a directory that is there is no failure;
// a directory or a drive that is not there is, and a setting that the run
// passes over is said.
TEST_F(ArchivingRunTest, TellsOfWhatIsNotThere) {
  dir.write("LETTER.DOC", "x");
  dir.makeDirectory("EMPTY");
  const std::string counted = "\n 0 files processed\n";
  struct Case {
    std::string argument;
    std::map<std::string, std::string> environment;
    int exitCode;
    std::string errors;
  } cases[] = {
      {"\\EMPTY\\*.*", {}, 0, ""},
      {"*.NONE", {}, 0, ""},
      {"empty/", {}, 0, ""},  // no pattern at all
      {std::string(120, 'n'), {}, 0, ""},
      {"\\NOWHERE\\*.*", {}, 1, "lx_orb: there is no directory C:\\NOWHERE\\\n"},
      {"nosuch/*.txt", {}, 1, "lx_orb: there is no directory C:\\NOSUCH\\\n"},
      {"letter.doc/*.*", {}, 1, "lx_orb: there is no directory C:\\LETTER.DOC\\\n"},
      {"E:*.txt", {}, 1, "lx_orb: there is no drive E: (DOS_DRIVE_E=DIRECTORY maps one)\n"},
      {"1:*.txt", {}, 1, "lx_orb: there is no drive 1:\n"},
      {"D:*.txt",
       {{"DOS_DRIVE_D", "/nonexistent"}},
       1,
       "lx_orb: DOS_DRIVE_D is not used: /nonexistent: No such file or directory; there is no drive D:\n"
       "lx_orb: there is no drive D: (DOS_DRIVE_D=DIRECTORY maps one)\n"},
      {"D:*.txt",
       {{"DOS_DRIVE_D", "relative/path"}},
       1,
       "lx_orb: DOS_DRIVE_D is not used: relative/path: No such file or directory; there is no drive D:\n"
       "lx_orb: there is no drive D: (DOS_DRIVE_D=DIRECTORY maps one)\n"},
      {"D:*.*", {{"DOS_DRIVE_D", "EMPTY"}}, 0, ""},  // a relative path from the start directory
      {"*.NONE",
       {{"DOS_DRIVE_C", "/other"}, {"DOS_DRIVE_Z", "/other"}, {"DOS_DRIVE_d", "EMPTY"}, {"DOS_DRIVE_E", ""}},
       0,
       "lx_orb: DOS_DRIVE_C is not used: drive C: is always the directory lx_orb is started in\n"
       "lx_orb: DOS_DRIVE_E is not used: it is empty\n"
       "lx_orb: DOS_DRIVE_Z is not used: drive Z: holds the built-in programs\n"
       "lx_orb: DOS_DRIVE_d is not used: a drive is named by one capital letter from A to Y (DOS_DRIVE_D)\n"},
      {"*.NONE",
       {{"DOS_LABEL_Q", "LABEL"}, {"DOS_LABEL_C", "MINE"}, {"DOS_LPT4", "/dev/null"}, {"LX_ORB_THREAD", "2"}},
       0,
       "lx_orb: DOS_LABEL_Q is not used: there is no drive Q: to label\n"
       "lx_orb: DOS_LPT4 is not used: the printer ports are DOS_LPT1, DOS_LPT2 and DOS_LPT3\n"
       "lx_orb: LX_ORB_THREAD is not used: lx_orb knows LX_ORB_THREADS alone\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    ProgramOptions options;
    options.environment = c.environment;
    options.errorsApart = true;
    ProgramResult result = run(c.argument, options);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.output, kHead + counted);
    EXPECT_EQ(result.errors, c.errors);
  }
}

// A directory that cannot be read fails the run alike, whether it is a
// subdirectory, the start directory (drive C:) or the directory of a drive.
TEST_F(ArchivingRunTest, ADirectoryThatCannotBeReadFailsTheRunWhereverItIs) {
  dir.write("locked/A.TXT", "a\n");
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0311), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  if (!testing_support::reachableByUnprivilegedUser(dir.path()))
    GTEST_SKIP() << "the unprivileged user cannot enter " << dir.path().parent_path();
  struct Case {
    const char* where;  // the start directory below the test's
    const char* argument;
    std::map<std::string, std::string> environment;
    std::string errors;
  } cases[] = {
      {"", "locked/*.*", {}, "lx_orb: the directory C:\\LOCKED\\ could not be read\n"},
      {"locked",
       "*.*",
       {},
       "lx_orb: drive C: (the start directory) cannot be read: Permission denied\n"
       "lx_orb: there is no drive C:\n"},
      {"",
       "D:*.*",
       {{"DOS_DRIVE_D", (dir / "locked").string()}},
       "lx_orb: DOS_DRIVE_D is not used: " + (dir / "locked").string() +
           ": Permission denied; there is no drive D:\n"
           "lx_orb: there is no drive D: (DOS_DRIVE_D=DIRECTORY maps one)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    ProgramOptions options;
    options.directory = dir / c.where;
    options.arguments = {c.argument};
    options.environment = c.environment;
    options.unprivileged = true;  // root would read it anyway
    options.errorsApart = true;
    ProgramResult result = runLxOrb(options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, kHead + "\n 0 files processed\n");
    EXPECT_EQ(result.errors, c.errors);
  }
}

// Standard output that takes nothing (a full disk, a closed descriptor) is an
// error, said on standard error, as GNU programs do; the archives made stay
// whole (nothing meant for the output ever lands in one of them).
TEST_F(ArchivingRunTest, OutputThatCannotBeWrittenFailsTheRunAndTheArchivesStay) {
  dir.write("A.TXT", plainText(5000));
  dir.write("B.TXT", "second\n");
  struct Case {
    const char* arguments;
    const char* redirection;
    const char* error;
  } cases[] = {
      {"'*.TXT'", ">/dev/full", "No space left on device"},
      {"'*.TXT'", ">&-", "Bad file descriptor"},
      {"--help", ">/dev/full", "No space left on device"},
      {"--version", ">&-", "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.arguments) + " " + c.redirection);
    for (const char* archive : {"A.ZIP", "B.ZIP"}) std::filesystem::remove(dir / archive);
    auto result =
        testing_support::runShell("cd " + testing_support::shellQuote(dir.path().string()) + " && '" +
                                  LXORB_BINARY_DIR "/lx_orb' " + c.arguments + " " + c.redirection + "; echo exit=$?");
    EXPECT_EQ(result.output, std::string("lx_orb: standard output: ") + c.error + "\nexit=1\n");
    if (c.arguments[0] == '-') continue;
    for (const char* archive : {"A.ZIP", "B.ZIP"}) {
      std::string tested;
      EXPECT_TRUE(testing_support::unzipTests(dir / archive, &tested)) << archive << ": " << tested;
    }
  }
}

TEST_F(ArchivingRunTest, AThreadCountThatIsNoneIsToldOnceAndTheRunGoesOn) {
  dir.write("A.TXT", "alpha\r\n");
  dir.write("B.TXT", "beta\r\n");
  struct Case {
    const char* value;
    bool told;
  } cases[] = {{"abc", true}, {"0", true}, {"257", true}, {"4x", true}, {"", false}, {"3", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("LX_ORB_THREADS=") + c.value);
    std::filesystem::remove(dir / "A.ZIP");
    std::filesystem::remove(dir / "B.ZIP");
    ProgramOptions options;
    options.directory = dir.path();
    options.arguments = {"*.TXT"};
    options.environment["LX_ORB_THREADS"] = c.value;
    options.errorsApart = true;
    ProgramResult result = runLxOrb(options);
    EXPECT_EQ(result.exitCode, 0) << result.output << result.errors;
    EXPECT_EQ(result.errors, c.told ? std::string("lx_orb: LX_ORB_THREADS=") + c.value +
                                          " is not a number from 1 to 256; one thread per processor is used\n"
                                    : std::string());
    EXPECT_NE(result.output.find(" 2 files processed"), std::string::npos) << result.output;
  }
}

TEST_F(ArchivingRunTest, SlashesSeparateDirectoriesInEveryFormOfTheArgument) {
  for (const char* where : {"sub", "a/b"}) {
    dir.write(std::string(where) + "/one.txt", "first\n");
    dir.write(std::string(where) + "/two.txt", "second\n");
  }
  struct Case {
    const char* argument;
    const char* where;  // the host directory that holds the files
  } cases[] = {{"sub/*.txt", "sub"},   {"/sub/*.txt", "sub"}, {"/a/b/*.txt", "a/b"}, {"c:/sub/*.txt", "sub"},
               {"c:sub/*.txt", "sub"}, {"d:/*.txt", "sub"},   {"d:*.txt", "sub"},    {"/a\\b/*.txt", "a/b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    ProgramOptions options;
    options.environment["DOS_DRIVE_D"] = (dir / "sub").string();
    ProgramResult result = run(c.argument, options);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(result.output.ends_with("  one.txt  added, stored, 6 bytes\n" + progress("TWO.TXT     ") +
                                        "  two.txt  added, stored, 7 bytes\n\n 2 files processed\n"))
        << result.output;
    for (const char* archive : {"one.zip", "two.zip"}) {
      const std::filesystem::path path = dir / c.where / archive;
      EXPECT_EQ(readWithPython(path).size(), 1u) << path;
      std::filesystem::remove(path);
    }
  }
}

TEST_F(ArchivingRunTest, TheCommandForTheCommandProcessorHoldsAtMost124Characters) {
  // "pkzip C:\...\REPORTA C:\...\REPORTA.TXT  " holds the 49-character
  // directory twice and the name as its table cell has it, 12 characters:
  // 124 characters, one more with an eight-letter name.
  struct Case {
    std::string top, name;  // the first directory below the root, the file
    size_t length;
    bool runs;
  };
  for (const Case& c : {Case{"AAAAAAAA", "REPORTA.TXT", 124, true}, Case{"GGGGGGGG", "REPORTAB.TXT", 125, false}}) {
    SCOPED_TRACE(c.name);
    const std::string dosDirectory = "\\" + c.top + "\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEE\\FFFF";
    const std::string hostDirectory = c.top + "/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEE/FFFF";
    const std::string base = c.name.substr(0, c.name.find('.')), cell = c.name + std::string(12 - c.name.size(), ' ');
    ASSERT_EQ(("pkzip C:" + dosDirectory + "\\" + base + " C:" + dosDirectory + "\\" + cell).size(), c.length);
    dir.write(hostDirectory + "/" + c.name, "x");
    dir.write(hostDirectory + "/SECOND.TXT", "y");
    ProgramResult result = run(dosDirectory + "\\*.*");
    const std::set<std::string> names = hostNames(hostDirectory);
    const std::string progressLine = progress(cell);
    if (c.runs) {
      EXPECT_EQ(result.exitCode, 0) << result.output;
      EXPECT_NE(result.output.find(progressLine + "  " + c.name + "  added, stored, 1 bytes\n"), std::string::npos)
          << result.output;
      EXPECT_EQ(names, (std::set<std::string>{c.name, base + ".ZIP", "SECOND.TXT", "SECOND.ZIP"}));
    } else {
      EXPECT_EQ(result.exitCode, 70) << result.output;
      EXPECT_EQ(result.output, kHead + progressLine + "lx_orb: Error stop: invalid argument (the command for C:" +
                                   dosDirectory + "\\" + c.name +
                                   " is 125 characters long, and DOS takes 124 for the command processor: a shorter "
                                   "directory path will do)\n");
      EXPECT_EQ(names, (std::set<std::string>{c.name, "SECOND.TXT"}));
    }
  }
}

TEST_F(ArchivingRunTest, ACommandProcessorThatCannotBeStartedEndsTheRun) {
  dir.write("REPORT.TXT", "x");
  dir.write("HOST.COM", "a host file, no DOS program");
  struct Case {
    const char* comspec;
    int dosError;
    const char* why;
  } cases[] = {{"C:\\NOPE.COM", 2, "no such program"},
               {"Z:\\NOPE.COM", 2, "no such program"},
               {"C:\\HOST.COM", 11, "not a DOS program"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comspec);
    ProgramOptions options;
    options.environment["COMSPEC"] = c.comspec;
    ProgramResult result = run("*.TXT", options);
    EXPECT_EQ(result.exitCode, 70);
    EXPECT_EQ(result.output, kHead + progress("REPORT.TXT  ") +
                                 "lx_orb: Error stop: invalid argument (the command "
                                 "processor " +
                                 c.comspec + " (COMSPEC) cannot be started: " + c.why + " (DOS error " +
                                 std::to_string(c.dosError) + "))\n");
  }
  EXPECT_EQ(hostNames(), (std::set<std::string>{"HOST.COM", "REPORT.TXT"}));

  for (const char* comspec : {"z:\\command.com", "z:/command.com"}) {
    SCOPED_TRACE(comspec);
    ProgramOptions named;
    named.environment["COMSPEC"] = comspec;
    EXPECT_EQ(run("*.TXT", named).exitCode, 0) << "a COMSPEC that names the command processor";
    EXPECT_TRUE(std::filesystem::remove(dir / "REPORT.ZIP"));
  }
}

TEST_F(ArchivingRunTest, ADamagedArchiveIsReportedAndLeftAsItWas) {
  dir.write("REPORT.TXT", "new content\n");
  dir.write("REPORT.ZIP", "PK\x05\x06 but nothing that holds together");
  const std::string damaged = TempDir::read(dir / "REPORT.ZIP");
  ProgramResult result = run("REPORT.TXT");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(
      result.output,
      kHead + progress("REPORT.TXT  ") +
          "PKZIP: C:\\REPORT.ZIP is damaged (its central directory is not where its end record says); it is left as it "
          "was\n"
          "\nlx_orb: 1 file could not be archived\n 1 files processed\n");
  EXPECT_EQ(TempDir::read(dir / "REPORT.ZIP"), damaged);
  EXPECT_EQ(hostNames(), (std::set<std::string>{"REPORT.TXT", "REPORT.ZIP"}));
}

TEST_F(ArchivingRunTest, AFileThatCannotBeReadIsReportedAndTheRunGoesOn) {
  dir.write("A.TXT", "first\n");
  dir.write("B.TXT", "cannot be read\n");
  dir.write("C.TXT", "third\n");
  ASSERT_EQ(::chmod((dir / "B.TXT").c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  if (!testing_support::reachableByUnprivilegedUser(dir.path()))
    GTEST_SKIP() << "the unprivileged user cannot enter " << dir.path().parent_path()
                 << " (TMPDIR in a private directory)";
  ProgramOptions options;
  options.unprivileged = true;  // root would read it anyway
  ProgramResult result = run("*.TXT", options);
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_EQ(result.output, kHead + progress("A.TXT       ") + "  A.TXT  added, stored, 6 bytes\n" +
                               progress("B.TXT       ") + "  B.TXT  cannot be read: Permission denied\n" +
                               progress("C.TXT       ") + "  C.TXT  added, stored, 6 bytes\n" +
                               "\nlx_orb: 1 file could not be archived\n 3 files processed\n");
  EXPECT_EQ(hostNames(), (std::set<std::string>{"A.TXT", "A.ZIP", "B.TXT", "C.TXT", "C.ZIP"}));
}

TEST_F(ArchivingRunTest, AFileDeletedBeforeItsTurnIsReportedAndTheRunGoesOn) {
  dir.write("A.TXT", plainText(30'000'000));  // long enough to delete the next file meanwhile
  dir.write("B.TXT", "deleted before its turn\n");
  dir.write("C.TXT", "third\n");
  ProgramOptions options;
  options.onOutput = [this](const std::string& output, pid_t) {
    if (output.find("Processing file A.TXT") != std::string::npos) std::filesystem::remove(dir / "B.TXT");
  };
  ProgramResult result = run("*.TXT", options);
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_NE(result.output.find(
                progress("B.TXT       ") + "  C:\\B.TXT  not found\n" + progress("C.TXT       ") +
                "  C.TXT  added, stored, 6 bytes\n\nlx_orb: 1 file could not be archived\n 3 files processed\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(hostNames(), (std::set<std::string>{"A.TXT", "A.ZIP", "C.TXT", "C.ZIP"}));
}

TEST_F(ArchivingRunTest, AFullDiskSpoilsNothingAndTheRunGoesOn) {
  dir.write("BIG.DAT", "small at first\n");
  ASSERT_EQ(run("BIG.DAT").exitCode, 0);
  const std::string before = TempDir::read(dir / "BIG.ZIP");
  dir.write("BIG.DAT", randomBytes(1 << 20, 5));
  dir.write("NEW.DAT", randomBytes(1 << 20, 6));
  dir.write("SMALL.DAT", "fits\n");

  // Progress and reports on standard output, the failures on standard error.
  ProgramOptions options;
  options.fileSizeLimit = 256 * 1024;
  options.errorsApart = true;
  ProgramResult result = run("*.DAT", options);
  EXPECT_EQ(result.exitCode, 1) << result.output << result.errors;
  EXPECT_EQ(result.output, kHead + progress("BIG.DAT     ") + progress("NEW.DAT     ") + progress("SMALL.DAT   ") +
                               "  SMALL.DAT  added, stored, 5 bytes\n\n 3 files processed\n");
  EXPECT_EQ(result.errors,
            "PKZIP: C:\\BIG.ZIP not written, the file size limit is reached: File too large; nothing was changed\n"
            "PKZIP: C:\\NEW.ZIP not written, the file size limit is reached: File too large; nothing was changed\n"
            "lx_orb: 2 files could not be archived\n");
  EXPECT_EQ(TempDir::read(dir / "BIG.ZIP"), before);
  EXPECT_EQ(hostNames(), (std::set<std::string>{"BIG.DAT", "BIG.ZIP", "NEW.DAT", "SMALL.DAT", "SMALL.ZIP"}));
}

TEST_F(ArchivingRunTest, CtrlCWhileAnArchiveIsWrittenLeavesItAsItWas) {
  dir.write("BIG.TXT", "small at first\n");
  ASSERT_EQ(run("BIG.TXT").exitCode, 0);
  const std::string before = TempDir::read(dir / "BIG.ZIP");
  dir.write("BIG.TXT", plainText(100'000'000));  // deflated while the archive is written

  ProgramOptions options;
  bool interrupted = false;
  options.onOutput = [&](const std::string& output, pid_t child) {
    if (interrupted || output.find("Processing file BIG.TXT") == std::string::npos) return;
    // Wait for the archive to be written, then interrupt as Ctrl-C does.
    for (int i = 0; i < 20000 && !interrupted; ++i) {
      interrupted = testing_support::writesAnArchiveIn(child, dir.path());
      if (!interrupted) ::usleep(500);
    }
    ::kill(child, SIGINT);
    interrupted = true;
  };
  ProgramResult result = run("BIG.TXT", options);
  EXPECT_EQ(result.signal, SIGINT) << result.output;
  EXPECT_EQ(TempDir::read(dir / "BIG.ZIP"), before);
  EXPECT_EQ(hostNames(), (std::set<std::string>{"BIG.TXT", "BIG.ZIP"})) << "no temporary file is left";
}

TEST_F(ArchivingRunTest, ArchivesEveryMatchingFileHoweverManyThereAre) {
  // More files than a table of 255 rows, and on the second run their archives
  // as well: every file is archived both times, once each (the second time
  // found up to date in its archive).
  constexpr int kFiles = 300;
  auto nameOf = [](int i, const char* extension) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.%s", i, extension);
    return std::string(name);
  };
  for (int i = 0; i < kFiles; ++i) dir.write(nameOf(i, "DAT"), "file " + std::to_string(i) + "\n");
  for (const char* verb : {"added, stored, ", "up to date\n"}) {
    SCOPED_TRACE(verb);
    ProgramResult result = run("*.*");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.output.ends_with("\n 300 files processed\n"))
        << result.output.substr(result.output.size() - 200);
    for (int i = 0; i < kFiles; ++i) {
      std::string line = "  " + nameOf(i, "DAT") + "  " + verb;
      size_t at = result.output.find(line);
      ASSERT_NE(at, std::string::npos) << line;
      EXPECT_EQ(result.output.find(line, at + 1), std::string::npos) << line << " twice";
    }
  }
  for (int i = 0; i < kFiles; i += 37) {
    auto entries = readWithPython(dir / nameOf(i, "ZIP"));
    ASSERT_EQ(entries.size(), 1u) << nameOf(i, "ZIP");
    EXPECT_EQ(entries[0].content, "file " + std::to_string(i) + "\n");
  }
  EXPECT_EQ(hostNames().size(), 2u * kFiles);
}

}  // namespace
