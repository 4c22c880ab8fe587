// The chunked deflate at the chunk size that ships and around the 65,535
// bytes a stored block holds: incompressible runs of every length near that
// limit, between compressible chunks and at the end of a file, read back by
// zlib, unzip and Python; and the choice between deflated and stored where
// the saving of the first chunk meets what the stored blocks of the rest cost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "platform/zip/deflate_chunks.h"
#include "platform/zip/zip_update.h"
#include "temp_dir.h"
#include "test_texts.h"
#include "zip_readers.h"

namespace {

using pc::zip::kChunkSize;
using testing_support::randomBytes;
using testing_support::TempDir;

constexpr size_t kBlock = 65535;  // the most a stored block holds

// Real text for the compressible parts: `size` bytes of the system's headers from `from`.
std::string headers(size_t from, size_t size) {
  static const std::string all = testing_support::systemHeaders(4 << 20);
  EXPECT_GE(all.size(), from + size) << "not enough headers in /usr/include";
  return all.substr(std::min(from, all.size()), size);
}

// The raw deflate stream `stream` inflated by zlib; empty with `complete`
// false unless it ends exactly at its last byte.
std::string inflateWithZlib(const std::string& stream, bool& complete) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::string out, piece(1 << 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(piece.data());
    z.avail_out = static_cast<uInt>(piece.size());
    status = inflate(&z, Z_NO_FLUSH);
    out.append(piece.data(), piece.size() - z.avail_out);
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;  // the stream never ends
  }
  complete = status == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return out;
}

// The stream the chunks of `pieces` make, each piece one chunk, the last ending it.
struct JoinedChunks {
  std::string stream, input;
  std::vector<bool> stored;  // each chunk's
  std::vector<size_t> sizes;
};
JoinedChunks joinChunks(const std::vector<std::string>& pieces) {
  pc::zip::Compressor compressor = pc::zip::makeCompressor();
  JoinedChunks joined;
  for (size_t i = 0; i < pieces.size(); ++i) {
    pc::zip::DeflatedChunk chunk;
    EXPECT_TRUE(
        pc::zip::deflateChunk(compressor.get(), pieces[i].data(), pieces[i].size(), i + 1 == pieces.size(), chunk));
    joined.stream.append(chunk.bytes.data(), chunk.bytes.size());
    joined.input += pieces[i];
    joined.stored.push_back(chunk.stored);
    joined.sizes.push_back(chunk.bytes.size());
  }
  return joined;
}

// Stored runs of every length near a multiple of the block limit, up to a
// whole chunk, after a deflated chunk: ending the stream, and followed by a
// deflated chunk that ends it. Each run takes whole blocks but the last.
TEST(DeflateShippedChunksTest, StoredRunsAroundTheBlockLimitInflateWithZlib) {
  const std::string text = headers(0, kChunkSize), after = headers(kChunkSize, 100000);
  const size_t lengths[] = {1,          kBlock - 1,     kBlock,         kBlock + 1, 2 * kBlock - 1,
                            2 * kBlock, 2 * kBlock + 1, 2 * kBlock + 2, 8 * kBlock, kChunkSize};
  for (size_t length : lengths) {
    const std::string noise = randomBytes(length, static_cast<unsigned>(length));
    for (bool endsTheStream : {true, false}) {
      SCOPED_TRACE(testing::Message() << length << " bytes stored, " << (endsTheStream ? "last" : "then text"));
      std::vector<std::string> pieces = {text, noise};
      if (!endsTheStream) pieces.push_back(after);
      JoinedChunks joined = joinChunks(pieces);
      std::vector<bool> stored = {false, true};
      if (!endsTheStream) stored.push_back(false);
      ASSERT_EQ(joined.stored, stored);
      EXPECT_EQ(joined.sizes[1], length + 5 * ((length + kBlock - 1) / kBlock)) << "blocks of 65,535 bytes";
      bool complete = false;
      const std::string inflated = inflateWithZlib(joined.stream, complete);
      EXPECT_TRUE(complete) << "the stream does not end where its bytes do";
      EXPECT_TRUE(inflated == joined.input) << inflated.size() << " bytes inflated, " << joined.input.size() << " in";
    }
  }
}

class ShippedChunksArchiveTest : public testing::Test {
 protected:
  struct File {
    std::string name, content;
  };

  // The files put into a new archive `archive` with `chunking`; the reports,
  // or none when the update failed.
  std::vector<pc::zip::EntryReport> archive(const std::string& archive, const std::vector<File>& files,
                                            pc::zip::Chunking chunking) {
    std::filesystem::remove(dir / archive);
    pc::zip::ArchiveUpdate update;
    update.setChunking(chunking);
    pc::SharedFd directory(pc::UniqueFd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY)));
    pc::zip::Outcome outcome = update.open(directory, archive);
    for (size_t i = 0; i < files.size() && outcome.ok(); ++i) {
      dir.write(files[i].name, files[i].content);
      pc::UniqueFd file;
      struct stat info {};
      outcome = pc::zip::openRegularFile(directory.get(), files[i].name, file, info);
      pc::zip::EntryReport report;
      if (outcome.ok()) outcome = update.add(std::move(file), info, files[i].name, report, directory.get());
    }
    if (outcome.ok()) outcome = update.commit();
    EXPECT_TRUE(outcome.ok()) << outcome.detail;
    return outcome.ok() ? update.reports() : std::vector<pc::zip::EntryReport>{};
  }

  // unzip -t and Python's zipfile both read back every file byte for byte,
  // deflated (`deflated`) or stored, with the stored size reported.
  void expectReadBack(const std::string& archive, const std::vector<File>& files,
                      const std::vector<pc::zip::EntryReport>& reports, const std::vector<bool>& deflated) {
    ASSERT_EQ(reports.size(), files.size()) << "the update failed";
    std::string output;
    EXPECT_TRUE(testing_support::unzipTests(dir / archive, &output)) << output;
    std::vector<testing_support::ZipEntry> entries = testing_support::readWithPython(dir / archive, &output);
    ASSERT_EQ(entries.size(), files.size()) << output;
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i].name);
      EXPECT_TRUE(entries[i].content == files[i].content) << "the entry's content differs from the file's";
      EXPECT_EQ(entries[i].method, deflated[i] ? 8 : 0);
      EXPECT_EQ(reports[i].deflated, deflated[i]);
      EXPECT_EQ(entries[i].compressedSize, reports[i].storedSize);
      if (deflated[i]) {
        EXPECT_LT(reports[i].storedSize, files[i].content.size()) << "deflated, yet no smaller";
      }
    }
  }

  TempDir dir;
};

// Files of chunks as they ship, text from the system's headers and noise:
// an incompressible chunk between compressible ones, an incompressible last
// chunk, whole or of every length near a multiple of the block limit. On one
// thread, on several, and on as many as the machine gives.
TEST_F(ShippedChunksArchiveTest, IncompressibleChunksBesideCompressibleOnesReadBack) {
  const size_t C = kChunkSize;
  std::vector<File> files = {
      {"noise-chunk-between", headers(0, C) + randomBytes(C, 1) + headers(C, C / 2)},
      {"noise-last-chunk", headers(C, C) + randomBytes(C, 2)},
      {"noise-chunk-and-a-byte", headers(2 * C, C) + randomBytes(C + 1, 3)},
      {"text-after-noise-then-noise", headers(3 * C, C) + randomBytes(C, 4) + headers(0, C) + randomBytes(kBlock, 5)},
  };
  for (size_t tail : {kBlock, kBlock + 1, 2 * kBlock, 2 * kBlock + 1, 2 * kBlock + 2, 8 * kBlock})
    files.push_back(
        {"noise-tail-" + std::to_string(tail), headers(tail, C) + randomBytes(tail, static_cast<unsigned>(tail))});
  for (pc::zip::Chunking chunking : {pc::zip::Chunking{C, 1}, pc::zip::Chunking{C, 4}, pc::zip::Chunking{}}) {
    SCOPED_TRACE(testing::Message() << chunking.threads << " threads (0: as many as there are)");
    std::vector<pc::zip::EntryReport> reports = archive("shipped.zip", files, chunking);
    expectReadBack("shipped.zip", files, reports, std::vector<bool>(files.size(), true));
  }
}

// A file of many more chunks than the workers hold at once, two of text to
// one of noise: its chunk buffers are mappings (as only chunks this large
// are), kept when freed and taken again for the next chunks.
TEST_F(ShippedChunksArchiveTest, AFileOfManyChunksReadsBackAsItsBuffersAreTakenAgain) {
  const size_t C = kChunkSize;
  std::string content;
  for (unsigned i = 0; i < 30; ++i) content += i % 3 == 1 ? randomBytes(C, 20 + i) : headers((i % 6) * C / 2, C);
  content += randomBytes(12345, 19);
  const std::vector<File> files = {{"many-chunks", content}};
  for (pc::zip::Chunking chunking : {pc::zip::Chunking{C, 4}, pc::zip::Chunking{}}) {
    SCOPED_TRACE(testing::Message() << chunking.threads << " threads (0: as many as there are)");
    std::vector<pc::zip::EntryReport> reports = archive("many.zip", files, chunking);
    expectReadBack("many.zip", files, reports, {true});
  }
}

// Chunks of exactly one block, one byte more, two blocks and two blocks and
// a byte: every chunk of noise is one stored run of that length, in the
// middle of the file and at its end.
TEST_F(ShippedChunksArchiveTest, ChunksOfTheBlockLimitAndAroundItReadBack) {
  for (size_t chunk : {kBlock, kBlock + 1, 2 * kBlock, 2 * kBlock + 1}) {
    SCOPED_TRACE(testing::Message() << chunk << " bytes a chunk");
    const std::vector<File> files = {
        {"alternating", headers(0, chunk) + randomBytes(chunk, 6) + headers(chunk, chunk) + randomBytes(chunk, 7)}};
    for (unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      std::vector<pc::zip::EntryReport> reports = archive("blocks.zip", files, {chunk, threads});
      expectReadBack("blocks.zip", files, reports, {true});
    }
  }
}

// The first chunk of a file saves S bytes; the rest is noise, whose stored
// blocks cost G bytes beyond it (5 a block). The entry is deflated only when
// S > G, and then one byte is saved when S = G + 1; at S = G and S = G - 1
// it is stored.
TEST_F(ShippedChunksArchiveTest, TheMethodFollowsTheSavingWhereItMeetsTheCostOfTheRest) {
  const size_t C = kChunkSize;
  // The first chunk: noise with `textBytes` of text at its end; what it saves.
  const std::string firstNoise = randomBytes(C, 8), text = headers(0, 4096);
  pc::zip::Compressor compressor = pc::zip::makeCompressor();
  auto firstChunk = [&](size_t textBytes) { return firstNoise.substr(0, C - textBytes) + text.substr(0, textBytes); };
  auto saving = [&](size_t textBytes) {
    const std::string chunk = firstChunk(textBytes);
    pc::zip::DeflatedChunk made;
    EXPECT_TRUE(pc::zip::deflateChunk(compressor.get(), chunk.data(), chunk.size(), false, made));
    return static_cast<long>(C) - static_cast<long>(made.bytes.size());
  };
  // Rests of noise: a last chunk of eight whole blocks, a whole chunk (nine
  // blocks, the last of 8 bytes), and a whole one and one of one or two blocks.
  struct Rest {
    std::string bytes;
    long cost = 0;  // beyond its bytes
  };
  std::vector<Rest> rests;
  for (const std::vector<size_t>& chunks :
       std::vector<std::vector<size_t>>{{8 * kBlock}, {C}, {C, kBlock}, {C, 2 * kBlock}}) {
    std::vector<std::string> pieces;
    Rest rest;
    for (size_t size : chunks) {
      pieces.push_back(randomBytes(size, static_cast<unsigned>(9 + pieces.size())));
      rest.bytes += pieces.back();
    }
    rest.cost = static_cast<long>(joinChunks(pieces).stream.size() - rest.bytes.size());
    rests.push_back(std::move(rest));
  }
  // Text lengths, from near the first that saves 30 bytes, one by one, until
  // three of them save one byte more, as much as and one byte less than a rest costs.
  std::map<long, size_t> textFor;  // saving -> text bytes
  const Rest* chosen = nullptr;
  size_t t = 0;
  while (t < text.size() && saving(t) < 30) t += 16;
  for (t = t >= 16 ? t - 16 : 0; t < text.size() && !chosen; ++t) {
    textFor.emplace(saving(t), t);
    for (const Rest& rest : rests)
      if (textFor.count(rest.cost - 1) && textFor.count(rest.cost) && textFor.count(rest.cost + 1)) chosen = &rest;
  }
  ASSERT_TRUE(chosen) << "no first chunk saves the three figures around what a rest costs";
  for (long delta : {1L, 0L, -1L}) {
    SCOPED_TRACE(testing::Message() << "the first chunk saves " << chosen->cost + delta << ", the rest costs "
                                    << chosen->cost);
    const std::vector<File> files = {{"first-chunk-saves", firstChunk(textFor[chosen->cost + delta]) + chosen->bytes}};
    std::vector<pc::zip::EntryReport> reports = archive("threshold.zip", files, {C, 4});
    expectReadBack("threshold.zip", files, reports, {delta > 0});
    if (delta > 0 && !reports.empty()) {
      EXPECT_EQ(reports[0].storedSize, files[0].content.size() - 1);
    }
  }
}

}  // namespace
