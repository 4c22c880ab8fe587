// The directory scan into a file table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>

#include "biosutil.h"
#include "dos_fixture.h"
#include "platform/host/local_time.h"

using namespace lxorb;

namespace {

class DirectoryScanTest : public DosDriveTest {
 protected:
  std::vector<std::string> names(const FileTable& table, int16_t count) {
    std::vector<std::string> out;
    for (int16_t row = 1; row <= count; ++row) out.push_back(text::trimRight(table.cell(row, 0)));
    return out;
  }
  using Names = std::vector<std::string>;
};

TEST_F(DirectoryScanTest, RowsHoldTheDecodedEntries) {
  const time_t moment = pc::localMoment(2021, 3, 4, 15, 16, 18);
  struct timeval times[2] = {{moment, 0}, {moment, 0}};
  ASSERT_EQ(::utimes((drive / "ABCDEFGH.TXT").c_str(), times), 0);
  FileTable table;
  Text spec = "C:\\*.TXT";
  int16_t count = 0;
  ScanDirectory(spec, table, "RA", count);
  ASSERT_EQ(names(table, count),
            (Names{"ABCDEFGH.TXT", "EMPTY.TXT", "LOCKED.TXT", "LONGFI~1.TXT", "README.TXT", "README~1.TXT"}));
  EXPECT_EQ(table.cell(1, 0), "ABCDEFGH.TXT");
  EXPECT_EQ(table.cell(2, 0), "EMPTY.TXT   ");
  EXPECT_EQ(table.cell(2, 3), " 0");
  EXPECT_EQ(table.cell(3, 3), " 6");
  EXPECT_EQ(table.cell(3, 4), "R____A");
  EXPECT_EQ(table.cell(1, 1), " 3-04-2021");
  EXPECT_EQ(table.cell(1, 2), " 3:16:18pm");
  EXPECT_EQ(table.cell(1, 3), " 6");
  EXPECT_EQ(table.cell(0, 0), "");  // row 0 is never written
}

TEST_F(DirectoryScanTest, FilterLetters) {
  struct Case {
    const char* filter;
    Names rows;
  };
  drive.write("A.B", "x");
  for (const Case& c :
       std::vector<Case>{{"N", {"PLAIN.TXT"}},
                         {"DAN",
                          {"A.B", "ABCDEFGH.TXT", "DOCS", "EMPTY.TXT", "HIDDEN.SYS", "LOCKED.TXT", "LONGFI~1.TXT",
                           "PLAIN.TXT", "PROFIL~1", "README.TXT", "README~1.TXT", "SYSTEM.DAT"}},
                         {"H", {"HIDDEN.SYS", "PROFIL~1"}},
                         {"S", {"SYSTEM.DAT"}},
                         {"V", {"DRIVE_C"}},
                         {"RS", {"LOCKED.TXT", "SYSTEM.DAT"}},
                         {"D?D", {"DOCS"}},
                         {"dan", {}},
                         {"", {}},
                         {"XYZ", {}}}) {
    FileTable table;
    Text spec = "C:\\*.*";
    int16_t count = -1;
    ScanDirectory(spec, table, c.filter, count);
    EXPECT_EQ(names(table, count), c.rows) << c.filter;
  }
  FileTable table;
  Text spec = "C:\\A.B";
  int16_t count = 0;
  ScanDirectory(spec, table, "A", count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(table.cell(1, 0), "A.B         ");
}

TEST_F(DirectoryScanTest, TheDefaultSpecIsTheCurrentDirectory) {
  FileTable table;
  Text spec;
  int16_t count = 0;
  ScanDirectory(spec, table, "D", count);
  EXPECT_EQ(spec, "C:\\*.*");
  EXPECT_EQ(names(table, count), Names{"DOCS"});

  machine->dos().current()->currentDirectory = "DOCS";
  spec.clear();
  ScanDirectory(spec, table, "D", count);
  EXPECT_EQ(spec, "C:\\DOCS\\*.*");
  ASSERT_EQ(names(table, count), (Names{".", "..", "SUB"}));
  EXPECT_EQ(table.cell(1, 3), " 0");
  EXPECT_EQ(table.cell(1, 4), "____D_");
  EXPECT_EQ(table.cell(2, 4), "____D_");
}

TEST_F(DirectoryScanTest, NothingFoundLeavesTheTableAsItWas) {
  FileTable table;
  table.cell(1, 0) = "KEEP";
  for (Text spec : {"C:\\*.XYZ", "C:\\NOWHERE\\*.*", "Q:\\*.*"}) {
    int16_t count = 5;
    ScanDirectory(spec, table, "DAN", count);
    EXPECT_EQ(count, 0) << spec;
    EXPECT_EQ(table.cell(1, 0), "KEEP");
  }
}

TEST_F(DirectoryScanTest, ASecondScanLeavesTheRowsAfterItsLast) {
  FileTable table;
  Text spec = "C:\\*.TXT";
  int16_t count = 0;
  ScanDirectory(spec, table, "A", count);
  ASSERT_EQ(count, 6);
  spec = "C:\\E*.TXT";
  ScanDirectory(spec, table, "A", count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(text::trimRight(table.cell(1, 0)), "EMPTY.TXT");
  EXPECT_EQ(text::trimRight(table.cell(2, 0)), "EMPTY.TXT");  // from the first scan
  EXPECT_EQ(text::trimRight(table.cell(3, 0)), "LOCKED.TXT");
}

TEST_F(DirectoryScanTest, AFullTableTakesNoRowBeyondItsLastAndCountsTheRest) {
  FileTable table(3);
  Text spec = "C:\\*.*";
  int16_t count = 0;
  ScanDirectory(spec, table, "DAN", count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(names(table, 3), (Names{"ABCDEFGH.TXT", "DOCS", "EMPTY.TXT"}));
  EXPECT_EQ(table.entriesLeftOut, 8);
  // The next scan that fits says none were left out.
  spec = "C:\\DOCS";
  ScanDirectory(spec, table, "D", count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(table.entriesLeftOut, 0);
  // Exactly as many rows as entries pass, and one row fewer.
  for (int16_t rows : {11, 10}) {
    FileTable edge(rows);
    spec = "C:\\*.*";
    ScanDirectory(spec, edge, "DAN", count);
    EXPECT_EQ(count, rows);
    EXPECT_EQ(edge.entriesLeftOut, 11 - rows);
  }
}

TEST_F(DirectoryScanTest, ScannedNamesStillMeanTheSameFilesAfterTheHostChanged) {
  FileTable table;
  Text spec = "C:\\*.TXT";
  int16_t count = 0;
  ScanDirectory(spec, table, "A", count);
  // Entries appear between the scan and the use; one of them sorts before
  // the long name and another differs from README.TXT only in case.
  drive.write("Long File Aardvark.txt", "new long");
  drive.write("ReadMe.txt", "new case");
  drive.write("AAA.TXT", "new short");
  std::map<std::string, std::string> expected = {
      {"LONGFI~1.TXT", "long"}, {"README.TXT", "capitals"}, {"README~1.TXT", "small"}, {"ABCDEFGH.TXT", "twelve"}};
  for (int16_t row = 1; row <= count; ++row) {
    std::string name = text::trimRight(table.cell(row, 0));
    if (!expected.count(name)) continue;
    pc::HostLocation at;
    ASSERT_EQ(machine->dos().fileSystem.locate("C:\\" + name, at), pc::DosError::None) << name;
    ASSERT_TRUE(at.exists) << name;
    EXPECT_EQ(testing_support::TempDir::read(drive / at.hostName), expected[name]) << name;
    expected.erase(name);
  }
  EXPECT_TRUE(expected.empty());
  // A new scan shows the new entries under names of their own.
  spec = "C:\\*.TXT";
  ScanDirectory(spec, table, "A", count);
  EXPECT_EQ(names(table, count), (Names{"AAA.TXT", "ABCDEFGH.TXT", "EMPTY.TXT", "LOCKED.TXT", "LONGFI~1.TXT",
                                        "LONGFI~2.TXT", "README.TXT", "README~1.TXT", "README~2.TXT"}));
}

}  // namespace
