// The check of deflated data before an archive replaces anything: each chunk
// inflated again as it will be written, the chunks as written joined in order,
// and an update whose chunk was damaged on its way reported "not written" with
// the archive left byte for byte.
#include "platform/zip/deflate_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/zip/deflate_read_ahead.h"
#include "platform/zip/zip_update.h"
#include "temp_dir.h"
#include "test_texts.h"

namespace {

using pc::zip::ChunkStage;
using pc::zip::DeflatedChunk;
using pc::zip::JoinedStreamCheck;
using testing_support::plainText;
using testing_support::randomBytes;
using testing_support::TempDir;

// Real text: the first header of /usr/include at least `size` long, cut to it.
std::string headerText(size_t size) {
  // The directory's iteration order picks the file, so which header is returned can differ between
  // machines; only the length is certain. When no header is long enough, generated text of the
  // same length takes its place.
  for (const auto& entry : std::filesystem::directory_iterator("/usr/include")) {
    // Shorter files are passed over so that the resize below only ever cuts and never pads the
    // text with zero bytes.
    if (!entry.is_regular_file() || entry.file_size() < size) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.resize(size);
    return text;
  }
  return plainText(size);
}

// Deflates the input as one chunk with a compressor of its own. The index is filled in afterwards
// because deflateChunk is not given it; tests of a single chunk leave it at 0.
DeflatedChunk deflated(const std::string& input, bool last, uint64_t index = 0) {
  pc::zip::Compressor compressor = pc::zip::makeCompressor();
  DeflatedChunk chunk;
  EXPECT_TRUE(pc::zip::deflateChunk(compressor.get(), input.data(), input.size(), last, chunk));
  chunk.index = index;
  return chunk;
}

// Scratch gets exactly the room the inflated input needs. The chunk is taken by reference because
// the check also records its result in it, which later steps read as `checked`.
bool check(DeflatedChunk& chunk) {
  pc::zip::Decompressor decompressor = pc::zip::makeDecompressor();
  std::string scratch(chunk.inputSize, '\0');
  return pc::zip::checkChunk(decompressor.get(), chunk, scratch.data());
}

TEST(DeflateCheckTest, AChunkPassesOnlyWhenItInflatesAsWrittenToItsInput) {
  const std::string text = headerText(50000), noise = randomBytes(20000, 7);
  // Text shrinks and is deflated, random bytes do not and are stored, so the two inputs take the
  // check through both kinds of chunk.
  for (const std::string* input : {&text, &noise}) {
    for (bool last : {false, true}) {
      SCOPED_TRACE(testing::Message() << (input == &text ? "text" : "noise") << (last ? ", last" : ", continues"));
      DeflatedChunk chunk = deflated(*input, last);
      EXPECT_EQ(chunk.stored, input == &noise);
      EXPECT_TRUE(check(chunk));
      EXPECT_TRUE(chunk.checked);
      // This CRC covers the bytes of the stream as written, not the input they were made from.
      EXPECT_EQ(chunk.streamCrc, libdeflate_crc32(0, chunk.bytes.data(), chunk.bytes.size()));

      DeflatedChunk flipped = deflated(*input, last);
      // In the noise chunk this bit lies in the data of a stored block, which still inflates to
      // the full length; only comparing the result with the input can tell.
      flipped.bytes.data()[flipped.bytes.size() / 2] ^= 0x10;
      EXPECT_FALSE(check(flipped));
      EXPECT_FALSE(flipped.checked);
    }
  }
  // Joined wrongly: a chunk that still ends the stream where more follows,
  // one that leaves it open at the end, one cut short.
  DeflatedChunk endsTooSoon = deflated(text, true);
  // Only the label changes: the bytes still carry the mark of a final block, so label and stream
  // now disagree.
  endsTooSoon.last = false;
  EXPECT_FALSE(check(endsTooSoon));
  DeflatedChunk neverEnds = deflated(text, false);
  neverEnds.last = true;
  EXPECT_FALSE(check(neverEnds));
  DeflatedChunk cut = deflated(text, true);
  cut.bytes.setSize(cut.bytes.size() - 1);
  EXPECT_FALSE(check(cut));
}

TEST(DeflateCheckTest, TheDataWrittenMustBeTheCheckedChunksInTheFilesOrder) {
  const std::string file = headerText(3 * 20000);
  std::vector<DeflatedChunk> chunks;
  // Chunks 0 and 1 leave the stream open and chunk 2 ends it, so in order they join into one whole
  // stream of 60000 input bytes.
  for (uint64_t i = 0; i < 3; ++i) {
    chunks.push_back(deflated(file.substr(i * 20000, 20000), i == 2, i));
    ASSERT_TRUE(check(chunks.back()));
  }
  const uint32_t fileCrc = libdeflate_crc32(0, file.data(), file.size());
  // What a writer does: each chunk announced, then its bytes written.
  struct Write {
    size_t chunk;
    size_t from, to;  // of its bytes; to 0 = its end
  };
  auto run = [&](const std::vector<Write>& writes, uint32_t crc = 0) {
    JoinedStreamCheck joined;
    // No chunk has this number, so the first write always announces its chunk.
    size_t announced = SIZE_MAX;
    for (const Write& w : writes) {
      const DeflatedChunk& c = chunks[w.chunk];
      // Writes in a row from one chunk share one announcement. So {0, 0, 7} then {0, 7, 0} is one
      // chunk in two pieces, while chunk 1 written twice in a row is also announced once and shows
      // up only in the extra bytes.
      if (w.chunk != announced) joined.chunk(c);
      announced = w.chunk;
      const size_t to = w.to == 0 ? c.bytes.size() : w.to;
      joined.written(c.bytes.data() + w.from, to - w.from);
    }
    // A crc of 0 means the file's own, so a case names a CRC only to pass a wrong one.
    return joined.problem(file.size(), crc == 0 ? fileCrc : crc);
  };
  struct Case {
    const char* what;
    std::vector<Write> writes;
    uint32_t crc = 0;
    bool sound = false;
  };
  const std::vector<Case> cases = {
      {"whole, in order", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0, true},
      {"in pieces of any size", {{0, 0, 7}, {0, 7, 0}, {1, 0, 1}, {1, 1, 0}, {2, 0, 0}}, 0, true},
      {"two chunks swapped", {{1, 0, 0}, {0, 0, 0}, {2, 0, 0}}},
      {"a chunk left out", {{0, 0, 0}, {2, 0, 0}}},
      {"a chunk written twice", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
      {"the last chunk left out", {{0, 0, 0}, {1, 0, 0}}},
      {"a byte dropped where two chunks join", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}},
      {"the entry's CRC not the file's", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, fileCrc ^ 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string problem = run(c.writes, c.crc);
    // An empty problem is the check's way of saying the stream is sound.
    EXPECT_EQ(problem.empty(), c.sound) << problem;
  }
  // A chunk changed after its check, or never checked.
  chunks[1].bytes.data()[3] ^= 1;
  EXPECT_NE(run({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), "");
  // The same XOR again restores the byte, so the next run is refused only for the missing
  // `checked` mark.
  chunks[1].bytes.data()[3] ^= 1;
  chunks[1].checked = false;
  EXPECT_NE(run({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), "");
}

// An update whose chunk `damaged` gets one bit flipped at `stage`.
class DamagedChunkTest : public testing::Test {
 protected:
  // The seam is global, so it is cleared even when an assertion ends the test early; otherwise the
  // damage would carry over into later tests.
  ~DamagedChunkTest() override { pc::zip::chunkSeam = nullptr; }

  void damage(uint64_t damaged, ChunkStage at) {
    // Both values are captured by copy because the hook runs after damage() has returned.
    pc::zip::chunkSeam = [damaged, at](DeflatedChunk& chunk, ChunkStage stage) {
      if (stage == at && chunk.index == damaged) chunk.bytes.data()[chunk.bytes.size() / 2] ^= 0x04;
    };
  }

  // Runs one whole update of old.zip and returns the first outcome that is not ok, so a damaged
  // chunk is seen whether add() or commit() reports it. The update is destroyed on return, before
  // a caller counts the directory's entries.
  pc::zip::Outcome addAndCommit(const std::string& name, pc::zip::Chunking chunking) {
    pc::zip::ArchiveUpdate update;
    update.setChunking(chunking);
    pc::SharedFd directory(pc::UniqueFd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY)));
    if (pc::zip::Outcome opened = update.open(directory, "old.zip"); !opened.ok()) return opened;
    pc::UniqueFd file;
    struct stat info {};
    if (pc::zip::Outcome found = pc::zip::openRegularFile(directory.get(), name, file, info); !found.ok()) return found;
    // The file must be expected before the workers start, and waiting for them here makes sure the
    // chunk is ready when add() asks for it, whatever the timing.
    if (chunking.readAhead) {
      chunking.readAhead->expect(directory, name, info);
      chunking.readAhead->start();
      chunking.readAhead->waitForWorkers();
    }
    pc::zip::EntryReport report;
    if (pc::zip::Outcome added = update.add(std::move(file), info, name, report, directory.get()); !added.ok())
      return added;
    return update.commit();
  }

  size_t directorySize() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
  }

  TempDir dir;
};

TEST_F(DamagedChunkTest, IsNotWrittenAndTheArchiveStaysAsItWas) {
  dir.write("big.txt", headerText(6 * 65536 + 1000));
  dir.write("small.txt", headerText(30000));
  // An archive that holds both as they were before.
  ASSERT_TRUE(addAndCommit("big.txt", {}).ok());
  ASSERT_TRUE(addAndCommit("small.txt", {}).ok());
  // Each case is compared with these bytes, and since none may change the archive, they all start
  // from the same one.
  const std::string before = TempDir::read(dir / "old.zip");
  // One byte more than before. In chunks of 65536 bytes this makes seven, numbered 0 to 6, the
  // last holding 1001 bytes.
  dir.write("big.txt", headerText(6 * 65536 + 1001));
  dir.write("small.txt", headerText(30001));

  // Declared ahead of the cases, which keep a pointer to it; just one of them uses it, hence the
  // single handover expected at the end.
  pc::zip::DeflateReadAhead readAhead(4);
  struct Case {
    const char* what;
    const char* file;
    pc::zip::Chunking chunking;
    uint64_t chunk;
    ChunkStage stage;
  };
  const std::vector<Case> cases = {
      {"a middle chunk, on workers, as deflated", "big.txt", {65536, 4}, 3, ChunkStage::Deflated},
      {"a middle chunk, on workers, once handed out", "big.txt", {65536, 4}, 3, ChunkStage::HandedOut},
      {"the last chunk, on one thread, as deflated", "big.txt", {65536, 1}, 6, ChunkStage::Deflated},
      {"the first chunk, on one thread, once handed out", "big.txt", {65536, 1}, 0, ChunkStage::HandedOut},
      {"a small file deflated ahead", "small.txt", {pc::zip::kChunkSize, 1, &readAhead}, 0, ChunkStage::Deflated},
      {"a small file, as deflated", "small.txt", {}, 0, ChunkStage::Deflated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    damage(c.chunk, c.stage);
    pc::zip::Outcome outcome = addAndCommit(c.file, c.chunking);
    EXPECT_EQ(outcome.problem, pc::zip::Problem::WriteFailed) << outcome.detail;
    // The wording is checked too, so that a write failing for some other reason does not pass for
    // a caught chunk.
    EXPECT_NE(outcome.detail.find("failed its check"), std::string::npos) << outcome.detail;
    EXPECT_TRUE(TempDir::read(dir / "old.zip") == before) << "the archive changed";
    // The three are big.txt, small.txt and old.zip.
    EXPECT_EQ(directorySize(), 3u);  // no temporary file left
  }
  // Without this count, the read-ahead case could pass by deflating the file the ordinary way.
  if (readAhead.handedOver() != 1) ADD_FAILURE() << "the small file was not taken from the read-ahead";
  // Undamaged, the same update goes through.
  pc::zip::chunkSeam = nullptr;
  EXPECT_TRUE(addAndCommit("big.txt", {65536, 4}).ok());
  EXPECT_FALSE(TempDir::read(dir / "old.zip") == before) << "the archive did not change";
}

}  // namespace
