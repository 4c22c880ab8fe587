// The check of a finished archive: an archive that other tools made, read
// back, passes with what it holds and fails with any entry or its comment
// other than meant.
#include "platform/zip/zip_archive_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/zip/zip_records.h"
#include "temp_dir.h"
#include "zip_readers.h"

namespace {

using pc::zip::ExpectedEntry;
using testing_support::shellQuote;
using testing_support::TempDir;

// The expected entries come from the archive's own central records, so the check must first pass
// on them unchanged. Each case then alters one expectation against the same open file, whose bytes
// stay as Python wrote them.
TEST(ZipArchiveCheck, PassesWhatTheArchiveHoldsAndFailsAnythingElse) {
  TempDir dir;
  const auto archive = dir / "made.zip";
  // 'first '*50 is 300 bytes and deflates to far fewer, so the first entry's size and stored size
  // differ and cannot stand in for each other.
  const std::string script =
      "import zipfile,sys\n"
      "with zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED) as z:\n"
      "  z.writestr('one.txt','first '*50)\n"
      "  z.writestr('two.txt','second')\n"
      "  z.comment=b'kept as written'\n";
  ASSERT_EQ(std::system(("python3 -c " + shellQuote(script) + " " + shellQuote(archive.string())).c_str()), 0);
  const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat status {};
  ASSERT_EQ(::fstat(fd, &status), 0);
  const auto size = static_cast<uint64_t>(status.st_size);
  pc::zip::ArchiveRecords records;
  ASSERT_TRUE(pc::zip::readArchiveRecords(fd, size, records).ok());
  std::vector<ExpectedEntry> held;
  for (const auto& entry : records.entries)
    held.push_back({entry.name, entry.crc, entry.size, entry.compressedSize, entry.localOffset});
  // The cases below index e[0] and e[1], so the test has to stop here with fewer than two entries.
  ASSERT_EQ(held.size(), 2u);

  EXPECT_TRUE(pc::zip::checkFinishedArchive(fd, size, held, "kept as written").ok());

  struct Case {
    const char* what;
    void (*change)(std::vector<ExpectedEntry>&, std::string&);
  };
  // Each change is as small as it can be: pop_back cuts the comment from 15 bytes to 14, "Two.txt"
  // differs in case alone, and crc ^ 1 differs whatever the crc was. The entry added is a copy of
  // a true one.
  const Case cases[] = {
      {"comment", [](std::vector<ExpectedEntry>&, std::string& c) { c.pop_back(); }},
      {"no comment", [](std::vector<ExpectedEntry>&, std::string& c) { c.clear(); }},
      {"name", [](std::vector<ExpectedEntry>& e, std::string&) { e[1].name = "Two.txt"; }},
      {"crc", [](std::vector<ExpectedEntry>& e, std::string&) { e[0].crc ^= 1; }},
      {"size", [](std::vector<ExpectedEntry>& e, std::string&) { ++e[0].size; }},
      {"stored size", [](std::vector<ExpectedEntry>& e, std::string&) { ++e[1].compressedSize; }},
      {"offset", [](std::vector<ExpectedEntry>& e, std::string&) { ++e[1].localOffset; }},
      {"one entry more", [](std::vector<ExpectedEntry>& e, std::string&) { e.push_back(e[0]); }},
      {"one entry less", [](std::vector<ExpectedEntry>& e, std::string&) { e.pop_back(); }},
  };
  for (const Case& c : cases) {
    // Fresh copies for each case, or an earlier change would make the later ones fail too.
    std::vector<ExpectedEntry> meant = held;
    std::string comment = "kept as written";
    c.change(meant, comment);
    const pc::zip::Outcome checked = pc::zip::checkFinishedArchive(fd, size, meant, comment);
    EXPECT_FALSE(checked.ok()) << c.what;
    // A mismatch is reported as a failed write, not as an inconsistent archive.
    EXPECT_EQ(checked.problem, pc::zip::Problem::WriteFailed) << c.what;
  }
  ::close(fd);
}

}  // namespace
