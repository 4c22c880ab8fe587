// The record reader and the archive check at the limits of the format: a
// comment of the greatest length a comment can have, and ZIP64 fields of
// every length that the markers of a central record call for, in the order
// the format gives. The archives are made here by a small writer of their
// records; each accepted one is read back by unzip and Python as well, and
// updated, after which the comment and the other entries are as they were.
#include "platform/zip/zip_records.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/zip/zip_update.h"
#include "temp_dir.h"
#include "test_texts.h"
#include "zip_readers.h"

namespace {

using pc::zip::Outcome;
using pc::zip::Problem;
using testing_support::shellQuote;
using testing_support::TempDir;

constexpr size_t kLongestComment = 65535;

// Which fields of an entry's central record read 0xFFFFFFFF (0xFFFF for the
// disk) and have their values in its ZIP64 field, one bit each.
enum Marker : unsigned { kSize = 1, kCompressed = 2, kOffset = 4, kDisk = 8 };

struct WrittenEntry {
  std::string name, content;
  unsigned markers = 0;
  size_t zip64Cut = 0;       // bytes left out at the end of its ZIP64 field
  uint32_t diskInZip64 = 0;  // the disk its ZIP64 field says it starts on
  // As written.
  uint64_t offset = 0, compressedSize = 0;
};

void le(std::string& out, uint64_t value, int bytes) {
  for (int b = 0; b < bytes; ++b) out.push_back(static_cast<char>(value >> (8 * b)));
}

std::string rawDeflate(const std::string& in) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, static_cast<uLong>(in.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// An archive of deflated entries as the format lays it out: local headers
// with the sizes as they are, central records whose marked fields read
// 0xFFFFFFFF / 0xFFFF with the values in a ZIP64 field (original size,
// compressed size, local header offset, disk, each only when marked), an end
// record with `comment`. Sets each entry's offset and compressed size.
std::string writeArchive(std::vector<WrittenEntry>& entries, const std::string& comment) {
  std::string out, directory;
  for (WrittenEntry& e : entries) {
    const std::string data = rawDeflate(e.content);
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.content.data()), static_cast<uInt>(e.content.size())));
    e.offset = out.size();
    e.compressedSize = data.size();
    le(out, 0x04034b50, 4);
    le(out, 20, 2);    // version needed
    le(out, 0, 2);     // flags
    le(out, 8, 2);     // deflated
    le(out, 0, 2);     // time
    le(out, 0x21, 2);  // 1 January 1980
    le(out, crc, 4);
    le(out, data.size(), 4);
    le(out, e.content.size(), 4);
    le(out, e.name.size(), 2);
    le(out, 0, 2);
    out += e.name + data;

    std::string payload;
    if (e.markers & kSize) le(payload, e.content.size(), 8);
    if (e.markers & kCompressed) le(payload, data.size(), 8);
    if (e.markers & kOffset) le(payload, e.offset, 8);
    if (e.markers & kDisk) le(payload, e.diskInZip64, 4);
    payload.resize(payload.size() - e.zip64Cut);
    std::string extra;
    if (e.markers != 0) {
      le(extra, 0x0001, 2);
      le(extra, payload.size(), 2);
      extra += payload;
    }
    le(directory, 0x02014b50, 4);
    le(directory, 0x031E, 2);                    // made by: Unix
    le(directory, e.markers != 0 ? 45 : 20, 2);  // version needed
    le(directory, 0, 2);
    le(directory, 8, 2);
    le(directory, 0, 2);
    le(directory, 0x21, 2);
    le(directory, crc, 4);
    le(directory, (e.markers & kCompressed) ? 0xFFFFFFFF : data.size(), 4);
    le(directory, (e.markers & kSize) ? 0xFFFFFFFF : e.content.size(), 4);
    le(directory, e.name.size(), 2);
    le(directory, extra.size(), 2);
    le(directory, 0, 2);                                 // comment length
    le(directory, (e.markers & kDisk) ? 0xFFFF : 0, 2);  // disk
    le(directory, 0, 2);                                 // internal attributes
    le(directory, 0100644u << 16, 4);
    le(directory, (e.markers & kOffset) ? 0xFFFFFFFF : e.offset, 4);
    directory += e.name + extra;
  }
  const size_t directoryOffset = out.size();
  out += directory;
  le(out, 0x06054b50, 4);
  le(out, 0, 2);
  le(out, 0, 2);
  le(out, entries.size(), 2);
  le(out, entries.size(), 2);
  le(out, directory.size(), 4);
  le(out, directoryOffset, 4);
  le(out, comment.size(), 2);
  return out + comment;
}

class ZipRecordsLimitsTest : public testing::Test {
 protected:
  Outcome readRecords(const std::string& name, pc::zip::ArchiveRecords& records) {
    pc::UniqueFd fd(::open((dir / name).c_str(), O_RDONLY));
    struct stat info {};
    EXPECT_EQ(::fstat(fd.get(), &info), 0);
    return pc::zip::readArchiveRecords(fd.get(), static_cast<uint64_t>(info.st_size), records);
  }

  // The archive `name` updated with the files `files` (written into the
  // directory first), replacing entries of their names.
  Outcome update(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    pc::zip::ArchiveUpdate update;
    pc::SharedFd directory(pc::UniqueFd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY)));
    Outcome outcome = update.open(directory, name);
    for (const auto& [fileName, content] : files) {
      if (!outcome.ok()) break;
      dir.write(fileName, content);
      pc::UniqueFd file;
      struct stat info {};
      outcome = pc::zip::openRegularFile(directory.get(), fileName, file, info);
      pc::zip::EntryReport report;
      if (outcome.ok()) outcome = update.add(std::move(file), info, fileName, report, directory.get());
    }
    return outcome.ok() ? update.commit() : outcome;
  }

  // unzip -t and Python's zipfile take the archive, Python finding
  // `contents` in its entries in order and `comment` as its comment.
  void expectReadersTake(const std::string& name, const std::vector<std::string>& contents,
                         const std::string& comment) {
    std::string output;
    EXPECT_TRUE(testing_support::unzipTests(dir / name, &output)) << output;
    std::vector<testing_support::ZipEntry> entries = testing_support::readWithPython(dir / name, &output);
    ASSERT_EQ(entries.size(), contents.size()) << output;
    for (size_t i = 0; i < contents.size(); ++i)
      EXPECT_TRUE(entries[i].content == contents[i]) << entries[i].name << " reads back otherwise";
    const char* readComment = "import sys, zipfile\nsys.stdout.write(zipfile.ZipFile(sys.argv[1]).comment.hex())";
    testing_support::CommandResult python =
        testing_support::runShell("python3 -c " + shellQuote(readComment) + " " + shellQuote((dir / name).string()));
    EXPECT_EQ(python.exitCode, 0) << python.output;
    std::string hex;
    for (unsigned char c : comment) {
      hex += "0123456789abcdef"[c >> 4];
      hex += "0123456789abcdef"[c & 15];
    }
    EXPECT_TRUE(python.output == hex) << "Python reads another comment, of " << python.output.size() / 2 << " bytes";
  }

  TempDir dir;
};

// Text for the entries and the comment: the system's headers.
std::string headerText(size_t from, size_t size) {
  static const std::string all = testing_support::systemHeaders(1 << 20);
  return all.substr(from, size);
}

// The end record 65,535 bytes before the end of the file, its comment all
// the rest: read, and kept byte for byte by an update.
TEST_F(ZipRecordsLimitsTest, ACommentOfTheGreatestLengthIsReadAndKeptByteForByte) {
  const std::string comment = headerText(100000, kLongestComment);
  ASSERT_EQ(comment.size(), kLongestComment);
  ASSERT_EQ(comment.find("PK"), std::string::npos) << "text that holds no signature";
  std::vector<WrittenEntry> entries = {{"a.txt", headerText(0, 30000)}, {"b.txt", headerText(30000, 20000)}};
  const std::string archive = writeArchive(entries, comment);
  dir.write("long.zip", archive);
  expectReadersTake("long.zip", {entries[0].content, entries[1].content}, comment);

  pc::zip::ArchiveRecords records;
  Outcome read = readRecords("long.zip", records);
  ASSERT_TRUE(read.ok()) << read.detail;
  EXPECT_EQ(records.entries.size(), 2u);
  EXPECT_TRUE(records.comment == comment) << "a comment of " << records.comment.size() << " bytes read";

  // Updated (an entry replaced, one added), the archive keeps the comment.
  const std::string replaced = headerText(50000, 25000), added = headerText(75000, 5000);
  Outcome updated = update("long.zip", {{"a.txt", replaced}, {"new.txt", added}});
  ASSERT_TRUE(updated.ok()) << updated.detail;
  const std::string after = TempDir::read(dir / "long.zip");
  ASSERT_GT(after.size(), kLongestComment + 22);
  EXPECT_TRUE(after.substr(after.size() - kLongestComment) == comment) << "the comment changed";
  EXPECT_EQ(after.substr(after.size() - kLongestComment - 22, 4), "PK\x05\x06");
  EXPECT_EQ(after.substr(after.size() - kLongestComment - 2, 2), "\xff\xff") << "the comment's length";
  expectReadersTake("long.zip", {replaced, entries[1].content, added}, comment);
}

// Beyond the greatest length, no end record is found where readers look; a
// comment that ends in what readers take for an end record is refused.
TEST_F(ZipRecordsLimitsTest, WhatLiesBeyondTheLongestCommentIsRefused) {
  const std::string comment = headerText(100000, kLongestComment);
  std::vector<WrittenEntry> entries = {{"a.txt", headerText(0, 3000)}};
  const std::string archive = writeArchive(entries, comment);
  std::string fakeEnd("PK\x05\x06", 4);
  fakeEnd.resize(22, '\0');
  const std::string endsInAnEndRecord =
      writeArchive(entries, comment.substr(0, kLongestComment - fakeEnd.size()) + fakeEnd);
  struct Case {
    const char* what;
    std::string bytes;
    Problem problem;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a byte after the longest comment", archive + "x", Problem::NotAnArchive, "no end of central directory record"},
      {"a longest comment that ends in an end record", endsInAnEndRecord, Problem::Inconsistent,
       "its comment holds what readers take for its end record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("refused.zip", c.bytes);
    pc::zip::ArchiveRecords records;
    Outcome read = readRecords("refused.zip", records);
    EXPECT_EQ(read.problem, c.problem);
    EXPECT_EQ(read.detail, c.reason);
    Outcome updated = update("refused.zip", {{"in.txt", "text"}});
    EXPECT_EQ(updated.problem, c.problem);
    EXPECT_TRUE(TempDir::read(dir / "refused.zip") == c.bytes) << "the file changed";
  }
}

// Every combination of markers, each on an entry of its own whose size,
// compressed size and offset all differ: the ZIP64 field holds 0 to 28 bytes,
// the values in the format's order.
std::vector<WrittenEntry> entriesOfEveryCombination() {
  std::vector<WrittenEntry> entries = {{"first.txt", headerText(0, 40000)}};
  for (unsigned markers = 0; markers < 16; ++markers)
    entries.push_back(
        {"markers-" + std::to_string(markers) + ".txt", headerText(40000 + markers * 7000, 3000 + markers), markers});
  return entries;
}

std::vector<std::string> contentsOf(const std::vector<WrittenEntry>& entries) {
  std::vector<std::string> contents;
  for (const WrittenEntry& e : entries) contents.push_back(e.content);
  return contents;
}

// Each entry's sizes and offset read from its record or its ZIP64 field as
// its markers say; an update that moves them all keeps every field where it was.
TEST_F(ZipRecordsLimitsTest, Zip64FieldsOfEveryLengthTheMarkersCallForAreRead) {
  std::vector<WrittenEntry> entries = entriesOfEveryCombination();
  dir.write("zip64.zip", writeArchive(entries, ""));
  expectReadersTake("zip64.zip", contentsOf(entries), "");

  pc::zip::ArchiveRecords records;
  Outcome read = readRecords("zip64.zip", records);
  ASSERT_TRUE(read.ok()) << read.detail;
  ASSERT_EQ(records.entries.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const WrittenEntry& e = entries[i];
    const pc::zip::CentralRecord& got = records.entries[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(got.size, e.content.size());
    EXPECT_EQ(got.compressedSize, e.compressedSize);
    EXPECT_EQ(got.localOffset, e.offset);
    EXPECT_EQ(got.sizeInZip64, (e.markers & kSize) != 0);
    EXPECT_EQ(got.compressedInZip64, (e.markers & kCompressed) != 0);
    EXPECT_EQ(got.offsetInZip64, (e.markers & kOffset) != 0);
    EXPECT_EQ(got.diskInZip64, (e.markers & kDisk) != 0);
  }

  // The first entry replaced by a longer one: every other entry moves ahead
  // of it, its offset changed where it is said, in its ZIP64 field or not.
  const std::string replaced = headerText(200000, 60000);
  Outcome updated = update("zip64.zip", {{"first.txt", replaced}});
  ASSERT_TRUE(updated.ok()) << updated.detail;
  std::vector<std::string> contents = contentsOf(entries);
  contents[0] = replaced;
  expectReadersTake("zip64.zip", contents, "");
  read = readRecords("zip64.zip", records);
  ASSERT_TRUE(read.ok()) << read.detail;
  ASSERT_EQ(records.entries.size(), entries.size());
  for (size_t i = 1; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_EQ(records.entries[i].localOffset, entries[i].offset - entries[1].offset);
    EXPECT_EQ(records.entries[i].offsetInZip64, (entries[i].markers & kOffset) != 0);
    EXPECT_EQ(records.entries[i].sizeInZip64, (entries[i].markers & kSize) != 0);
    EXPECT_EQ(records.entries[i].compressedInZip64, (entries[i].markers & kCompressed) != 0);
    EXPECT_EQ(records.entries[i].diskInZip64, (entries[i].markers & kDisk) != 0);
  }
}

// A ZIP64 field a byte shorter than its markers call for is refused, and so
// is one that says the entry starts on another disk.
TEST_F(ZipRecordsLimitsTest, Zip64FieldsShorterThanTheMarkersCallForAreRefused) {
  struct Case {
    unsigned markers;
    size_t cut;
    uint32_t disk;
    std::string reason;
  };
  std::vector<Case> cases;
  for (unsigned markers = 1; markers < 16; ++markers)
    cases.push_back({markers, 1, 0,
                     "the entry markers-" + std::to_string(markers) +
                         ".txt has a ZIP64 field too "
                         "short for its sizes"});
  cases.push_back({15, 0, 1, "the archive spans several disks"});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "markers " << c.markers << ", " << c.cut << " bytes cut, disk " << c.disk);
    std::vector<WrittenEntry> entries = entriesOfEveryCombination();
    entries[1 + c.markers].zip64Cut = c.cut;
    entries[1 + c.markers].diskInZip64 = c.disk;
    const std::string bytes = writeArchive(entries, "");
    dir.write("short.zip", bytes);
    pc::zip::ArchiveRecords records;
    Outcome read = readRecords("short.zip", records);
    EXPECT_EQ(read.problem, Problem::Inconsistent);
    EXPECT_EQ(read.detail, c.reason);
    Outcome updated = update("short.zip", {{"in.txt", "text"}});
    EXPECT_EQ(updated.problem, Problem::Inconsistent) << updated.detail;
    EXPECT_TRUE(TempDir::read(dir / "short.zip") == bytes) << "the file changed";
  }
}

}  // namespace
