// What an entry says of its file beside the data, end to end: the file's
// mode, its modification time (the DOS date and the extended timestamp) and
// its name, as the built lx_orb writes them and as other readers take them
// back (zipinfo, unzip, 7-Zip, Python's zipfile).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"
#include "zip_readers.h"

namespace {

using testing_support::ProgramOptions;
using testing_support::ProgramResult;
using testing_support::readWithPython;
using testing_support::runShell;
using testing_support::shellQuote;
using testing_support::TempDir;

class EntryMetadataTest : public ::testing::Test {
 protected:
  // Archives every file of the directory, each into an archive of its own,
  // with the local time UTC so that DOS dates read as the cases write them.
  ProgramResult archiveAll() {
    ProgramOptions options;
    options.directory = dir.path();
    options.arguments = {"*.*"};
    options.environment = {{"TZ", "UTC"}};
    return testing_support::runLxOrb(options);
  }

  // What a reader run in the directory (in UTC) prints.
  std::string readerSays(const std::string& command) {
    auto run = runShell("cd " + shellQuote(dir.path().string()) + " && TZ=UTC " + command);
    EXPECT_EQ(run.exitCode, 0) << command << "\n" << run.output;
    return run.output;
  }

  TempDir dir;
};

// The value of a "key: value" or "key = value" line of a reader's listing.
std::string valueAfter(const std::string& listing, const std::string& key) {
  size_t at = listing.find(key);
  if (at == std::string::npos) return "(no " + key + ")";
  size_t start = listing.find_first_not_of(" :=", at + key.size());
  size_t end = listing.find('\n', start);
  return listing.substr(start, end - start);
}

std::string utcText(time_t seconds) {
  struct tm utc {};
  char text[32] = {};
  ::gmtime_r(&seconds, &utc);
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

// The Unix mode goes into the high half of the external attributes of an
// entry made on Unix, so that zipinfo shows it and unzip restores it; the
// set-user-ID bit does not go along. Adding the execute bits later replaces
// the entry.
TEST_F(EntryMetadataTest, EachFileKeepsItsModeInItsEntry) {
  struct Case {
    const char* name;
    mode_t mode;
    const char* shown;  // zipinfo's column
    const char* octal;  // zipinfo -v's "Unix file attributes"
    mode_t restored;    // by unzip
  } cases[] = {
      {"tool.sh", 0755, "-rwxr-xr-x", "100755", 0755},       {"notes.txt", 0644, "-rw-r--r--", "100644", 0644},
      {"private.key", 0600, "-rw-------", "100600", 0600},   {"mine.bin", 0700, "-rwx------", "100700", 0700},
      {"read-only.txt", 0444, "-r--r--r--", "100444", 0444}, {"group.run", 0750, "-rwxr-x---", "100750", 0750},
      {"setuid.bin", 04755, "-rwxr-xr-x", "100755", 0755},
  };
  for (const Case& c : cases) ASSERT_EQ(::chmod(dir.write(c.name, c.name).c_str(), c.mode), 0);
  ProgramResult result = archiveAll();
  ASSERT_EQ(result.exitCode, 0) << result.output;
  TempDir out;
  readerSays("unzip -q -o '*.zip' -d " + shellQuote(out.path().string()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string archive = std::filesystem::path(c.name).replace_extension(".zip").string();
    const std::string line = readerSays("zipinfo " + shellQuote(archive) + " " + shellQuote(c.name));
    EXPECT_EQ(line.substr(0, 19), std::string(c.shown) + "  6.3 unx") << line;
    const std::string verbose = readerSays("zipinfo -v " + shellQuote(archive));
    EXPECT_EQ(valueAfter(verbose, "file system or operating system of origin"), "Unix");
    EXPECT_NE(verbose.find(std::string("Unix file attributes (") + c.octal + " octal):"), std::string::npos) << verbose;
    struct stat restored {};
    ASSERT_EQ(::stat((out / c.name).c_str(), &restored), 0);
    EXPECT_EQ(restored.st_mode & 07777, c.restored);
  }

  ASSERT_EQ(::chmod((dir / "notes.txt").c_str(), 0755), 0);
  ProgramResult again = archiveAll();
  EXPECT_NE(again.output.find("  notes.txt  replaced, stored, 9 bytes\n"), std::string::npos) << again.output;
  EXPECT_EQ(readerSays("zipinfo notes.zip notes.txt").substr(0, 10), "-rwxr-xr-x");
}

// The DOS date is held to 1980-01-01 00:00:00 and 2107-12-31 23:59:58, in two
// second steps. The extended timestamp says the time to the second where
// every reader takes it as that time: from 1970 to 2106 (past 2038 as
// unsigned, with a DOS date past 2038 for unzip). Outside that an entry has
// none, so no reader takes a time of before 1970 or after 2106 for another.
TEST_F(EntryMetadataTest, TimesOutsideWhatTheTimestampHoldsNeverWrapIntoOthers) {
  constexpr time_t k1980 = 315'532'800;         // 1980-01-01 00:00:00
  constexpr time_t k2100March = 4'107'542'400;  // 2100-03-01 00:00:00
  constexpr time_t kLatestDos = 4'354'819'198;  // 2107-12-31 23:59:58
  struct Case {
    const char* what;
    time_t when;
    std::array<int, 6> dosDate;
    bool timestamp;   // false: the entry has none
    time_t restored;  // what unzip restores and 7-Zip shows
  } cases[] = {
      {"1901-12-13 20:45:52, the least signed 32-bit value", INT32_MIN, {1980, 1, 1, 0, 0, 0}, false, k1980},
      {"1901-12-14", -2'147'472'000, {1980, 1, 1, 0, 0, 0}, false, k1980},
      {"1969-07-20 20:17:40", -14'182'940, {1980, 1, 1, 0, 0, 0}, false, k1980},
      {"1969-12-31 23:59:59", -1, {1980, 1, 1, 0, 0, 0}, false, k1980},
      {"1970-01-01 00:00:00", 0, {1980, 1, 1, 0, 0, 0}, true, 0},
      {"1979-12-31 23:59:59", k1980 - 1, {1980, 1, 1, 0, 0, 0}, true, k1980 - 1},
      {"1980-01-01 00:00:00", k1980, {1980, 1, 1, 0, 0, 0}, true, k1980},
      {"1980-01-01 00:00:01, an odd second", k1980 + 1, {1980, 1, 1, 0, 0, 0}, true, k1980 + 1},
      {"2038-01-19 03:14:07, the greatest signed 32-bit value", INT32_MAX, {2038, 1, 19, 3, 14, 6}, true, INT32_MAX},
      {"2038-01-19 03:14:08", 2'147'483'648, {2038, 1, 19, 3, 14, 8}, true, 2'147'483'648},
      {"2106-02-07 06:28:15, the greatest unsigned value", UINT32_MAX, {2106, 2, 7, 6, 28, 14}, true, UINT32_MAX},
      {"2106-02-07 06:28:16", 4'294'967'296, {2106, 2, 7, 6, 28, 16}, false, 4'294'967'296},
      {"2107-12-31 23:59:59", kLatestDos + 1, {2107, 12, 31, 23, 59, 58}, false, kLatestDos},
      {"2108-01-01 00:00:00", kLatestDos + 2, {2107, 12, 31, 23, 59, 58}, false, kLatestDos},
  };
  std::vector<std::string> unheld;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::filesystem::path file = dir.write("t" + std::to_string(i) + ".txt", cases[i].what);
    struct timespec times[2] = {{cases[i].when, 0}, {cases[i].when, 0}};
    struct stat held {};
    if (::utimensat(AT_FDCWD, file.c_str(), times, 0) != 0 || ::stat(file.c_str(), &held) != 0 ||
        held.st_mtime != cases[i].when)
      unheld.push_back(cases[i].what);
  }
  ProgramResult result = archiveAll();
  ASSERT_EQ(result.exitCode, 0) << result.output;
  TempDir out;
  readerSays("unzip -q -o '*.zip' -d " + shellQuote(out.path().string()));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string name = "t" + std::to_string(i);
    std::vector<testing_support::ZipEntry> entries = readWithPython(dir / (name + ".zip"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].dateTime, c.dosDate);
    EXPECT_EQ(testing_support::extendedTimestamp(entries[0]),
              c.timestamp ? std::optional<uint32_t>(static_cast<uint32_t>(c.when)) : std::nullopt);
    struct stat restored {};
    ASSERT_EQ(::stat((out / (name + ".txt")).c_str(), &restored), 0);
    // unzip takes 2100 for a leap year: from a DOS date past its February it restores a day late.
    if (c.timestamp || c.restored < k2100March) {
      EXPECT_EQ(restored.st_mtime, c.restored) << utcText(restored.st_mtime);
    }
    EXPECT_EQ(valueAfter(readerSays("7zz l -slt " + name + ".zip"), "Modified"), utcText(c.restored));
  }
  if (!unheld.empty()) GTEST_SKIP() << "the file system cannot hold the time of " << unheld.front();
}

// Tab, CR and LF beside UTF-8 characters: each file goes into the archive of
// its host stem, under its host name byte for byte (with the UTF-8 flag where
// it is not ASCII), and its line shows the control characters as the screen's
// glyphs (tab ○, LF ◙, CR ♪), so that no name breaks its line or forges
// another; a name with a character code page 437 lacks is shown by its alias.
TEST_F(EntryMetadataTest, NamesWithControlCharactersAreKeptAndShownOnOneLine) {
  struct Case {
    std::string host;
    std::string archive;
  } cases[] = {
      {"a\tb \xc3\xa9.txt", "a\tb \xc3\xa9.zip"},
      {"cr\r.txt", "cr\r.zip"},
      {"lf\n\xc3\xa9.txt", "lf\n\xc3\xa9.zip"},
      {"line\nbreak \xe5\x86\x99.txt", "line\nbreak \xe5\x86\x99.zip"},
  };
  for (const Case& c : cases) dir.write(c.host, "content of " + c.host);
  ProgramResult result = archiveAll();
  ASSERT_EQ(result.exitCode, 0) << result.output;
  auto processing = [](const std::string& cell) { return "\nProcessing file " + cell + " (Hit ESC to abort) \n"; };
  EXPECT_EQ(result.output,
            "LX_ORB  -  puts each matching file into a ZIP archive of its own\n"
            "Each archive is named after its file and made beside it; Esc stops between two files.\n"
            "Processing specified directory\n" +
                processing("A_B_~1.TXT  ") +
                "  a\u25cbb \u00e9.txt  added to a\u25cbb \u00e9.zip, stored, 21 bytes\n" +  //
                processing("CR_~1.TXT   ") + "  cr\u266a.txt  added to cr\u266a.zip, stored, 18 bytes\n" +
                processing("LF__~1.TXT  ") + "  lf\u25d9\u00e9.txt  added to lf\u25d9\u00e9.zip, stored, 20 bytes\n" +
                processing("LINE_B~1.TXT") + "  LINE_B~1.TXT  added to LINE_B~1.ZIP, stored, 29 bytes\n" +
                "\n 4 files processed\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    std::vector<testing_support::ZipEntry> entries = readWithPython(dir / c.archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, c.host);
    EXPECT_EQ(entries[0].content, "content of " + c.host);
    const bool ascii = std::all_of(c.host.begin(), c.host.end(), [](char ch) { return (ch & 0x80) == 0; });
    EXPECT_EQ((entries[0].flags & 0x800) != 0, !ascii) << "the UTF-8 flag";
  }
}

}  // namespace
