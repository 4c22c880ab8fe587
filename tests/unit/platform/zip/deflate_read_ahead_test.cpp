// The read-ahead of small files: it hands a deflated chunk over only for the
// file it was made from and only for exactly the bytes the archiver read, and
// leaves everything else to the archiver.
#include "platform/zip/deflate_read_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/host/unique_fd.h"
#include "temp_dir.h"
#include "test_texts.h"

namespace {

using pc::zip::DeflatedChunk;
using pc::zip::DeflateReadAhead;
using testing_support::plainText;
using testing_support::randomBytes;
using testing_support::TempDir;

class ReadAheadTest : public testing::Test {
 protected:
  // Writes a file and returns its status, as a search would report it.
  struct stat put(const std::string& name, const std::string& content) {
    struct stat status {};
    EXPECT_EQ(::stat(dir.write(name, content).c_str(), &status), 0);
    return status;
  }

  // The chunk a take() gave, inflated as a whole stream.
  static std::string inflated(const DeflatedChunk& chunk, size_t size) {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    std::string out(size, '\0');
    size_t length = 0;
    libdeflate_result result =
        libdeflate_deflate_decompress(decompressor, chunk.bytes.data(), chunk.bytes.size(), out.data(), size, &length);
    libdeflate_free_decompressor(decompressor);
    return result == LIBDEFLATE_SUCCESS && length == size ? out : std::string("not a stream of the file");
  }

  TempDir dir;
  pc::SharedFd directory{pc::UniqueFd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))};
};

TEST_F(ReadAheadTest, HandsOverEachFileDeflatedFromTheBytesTheArchiverRead) {
  struct File {
    std::string name, content;
    bool stored;  // deflate does not shrink it
  };
  const std::vector<File> files = {
      {"one-byte", "x", true},
      {"text", plainText(40000), false},
      {"noise", randomBytes(3000, 1), true},
      {"largest", plainText(DeflateReadAhead::kLargestFile), false},
  };
  for (unsigned threads : {2u, 8u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    DeflateReadAhead readAhead(threads);
    std::vector<struct stat> reported;
    for (const File& file : files) {
      reported.push_back(put(file.name, file.content));
      readAhead.expect(directory, file.name, reported.back());
    }
    readAhead.start();
    readAhead.waitForWorkers();
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i].name);
      const std::string& content = files[i].content;
      DeflatedChunk chunk;
      ASSERT_TRUE(readAhead.take(reported[i].st_dev, reported[i].st_ino, content.data(), content.size(), chunk));
      EXPECT_EQ(chunk.inputSize, content.size());
      EXPECT_EQ(chunk.crc, libdeflate_crc32(0, content.data(), content.size()));
      EXPECT_EQ(chunk.stored, files[i].stored);
      EXPECT_EQ(inflated(chunk, content.size()), content);
    }
    EXPECT_EQ(readAhead.handedOver(), files.size());
  }
}

TEST_F(ReadAheadTest, LeavesToTheArchiverWhatItCannotVouchFor) {
  const std::string text = plainText(20000);
  std::string changed = text;
  changed[12345] = '#';
  struct Case {
    const char* what;
    unsigned threads;
    std::string onDisk;  // what the file holds when the workers start
    std::string read;    // what the archiver read
  };
  const std::vector<Case> cases = {
      {"bytes other than those deflated", 4, text, changed},
      {"a file that grew after it was reported", 4, text + "more", text + "more"},
      {"one thread: nothing is done ahead", 1, text, text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeflateReadAhead readAhead(c.threads);
    struct stat reported = put("file", text);
    readAhead.expect(directory, "file", reported);
    put("file", c.onDisk);
    readAhead.start();
    readAhead.waitForWorkers();
    DeflatedChunk chunk;
    EXPECT_FALSE(readAhead.take(reported.st_dev, reported.st_ino, c.read.data(), c.read.size(), chunk));
    EXPECT_EQ(readAhead.handedOver(), 0u);
  }
}

TEST_F(ReadAheadTest, TakesOnlyFilesReportedAndNotYetPassed) {
  DeflateReadAhead readAhead(4);
  const std::string text = plainText(5000);
  struct stat first = put("first", text), second = put("second", text), unreported = put("unreported", text);
  struct stat large = put("large", plainText(DeflateReadAhead::kLargestFile + 1));
  for (auto [name, status] : {std::pair{"first", first}, {"second", second}, {"large", large}})
    readAhead.expect(directory, name, status);
  readAhead.start();
  readAhead.waitForWorkers();
  DeflatedChunk chunk;
  EXPECT_FALSE(readAhead.take(unreported.st_dev, unreported.st_ino, text.data(), text.size(), chunk));
  EXPECT_TRUE(readAhead.take(second.st_dev, second.st_ino, text.data(), text.size(), chunk));
  // Passed over when the archiver took the second: given up.
  EXPECT_FALSE(readAhead.take(first.st_dev, first.st_ino, text.data(), text.size(), chunk));
  // More than one chunk: left to the archiver's own workers.
  const std::string largeText = plainText(DeflateReadAhead::kLargestFile + 1);
  EXPECT_FALSE(readAhead.take(large.st_dev, large.st_ino, largeText.data(), largeText.size(), chunk));
  EXPECT_EQ(readAhead.handedOver(), 1u);
}

}  // namespace
