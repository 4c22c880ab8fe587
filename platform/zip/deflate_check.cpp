/*
 * Inflates each deflated chunk alone and records a CRC of its compressed bytes, then holds the
 * bytes written to that record. checkChunk leaves its verdict and CRC in the chunk;
 * JoinedStreamCheck copies them when the chunk is announced and tallies the writes that follow. A
 * chunk's tally is compared when the next one arrives or problem() is called, so chunk() must
 * precede its written() calls.
 */
#include "platform/zip/deflate_check.h"

#include <cstring>

namespace pc::zip {

namespace {

// An empty stored block with the final bit: header bits, padding, LEN 0, NLEN FFFF.
constexpr unsigned char kFinalEmptyBlock[kStreamEndRoom] = {1, 0, 0, 0xFF, 0xFF};

}  // namespace

Decompressor makeDecompressor() { return Decompressor(libdeflate_alloc_decompressor()); }

bool checkChunk(libdeflate_decompressor* decompressor, DeflatedChunk& chunk, char* scratch) {
  chunk.checked = false;
  char* bytes = chunk.bytes.data();
  const size_t size = chunk.bytes.size();
  if (size == 0 || chunk.bytes.capacity() < size + kStreamEndRoom) return false;
  // Taken before the final block goes in behind the chunk, so it covers just the bytes to be
  // written.
  chunk.streamCrc = libdeflate_crc32(0, bytes, size);
  // A chunk that continues the stream ends on a byte boundary after a block
  // that is not final: the final block put behind it must be what ends it.
  size_t length = size;
  if (!chunk.last) {
    std::memcpy(bytes + size, kFinalEmptyBlock, kStreamEndRoom);
    length += kStreamEndRoom;
  }
  size_t taken = 0, made = 0;
  const libdeflate_result result =
      libdeflate_deflate_decompress_ex(decompressor, bytes, length, scratch, chunk.inputSize, &taken, &made);
  // Success alone is not enough: given `taken` and `made`, libdeflate also accepts a stream that
  // ends early or yields less than the room.
  chunk.checked = result == LIBDEFLATE_SUCCESS && taken == length && made == chunk.inputSize &&
                  libdeflate_crc32(0, scratch, made) == chunk.crc;
  return chunk.checked;
}

void JoinedStreamCheck::fail(std::string why) {
  // The first problem is kept, since later ones may merely follow from it.
  if (problem_.empty()) problem_ = std::move(why);
}

void JoinedStreamCheck::endChunk() {
  if (writtenBytes_ != chunkBytes_ || writtenCrc_ != chunkStreamCrc_)
    fail("chunk " + std::to_string(index_ + 1) + " was not written as it was checked");
}

void JoinedStreamCheck::chunk(const DeflatedChunk& next) {
  // Must run before the fields below are overwritten, as it judges the previous chunk by them.
  if (started_) endChunk();
  const uint64_t expected = started_ ? index_ + 1 : 0;
  if (!next.checked) fail("chunk " + std::to_string(next.index + 1) + " does not inflate to its input");
  if (ended_) fail("a chunk came after the end of the stream");
  // If index 2 follows index 0, expected is 1 and the message says chunk 3 came where chunk 2
  // belongs.
  if (next.index != expected)
    fail("chunk " + std::to_string(next.index + 1) + " came where chunk " + std::to_string(expected + 1) + " belongs");
  started_ = true;
  ended_ = next.last;
  index_ = next.index;
  chunkBytes_ = next.bytes.size();
  chunkStreamCrc_ = next.streamCrc;
  writtenBytes_ = 0;
  writtenCrc_ = 0;
  inputCrc_ = combineCrc(inputCrc_, next.crc, next.inputSize);
  input_ += next.inputSize;
}

void JoinedStreamCheck::written(const char* data, size_t size) {
  if (!started_) {
    if (size > 0) fail("data was written before its first chunk");
    return;
  }
  // The CRC runs on from call to call, so a chunk may be written in pieces of any size.
  writtenCrc_ = libdeflate_crc32(writtenCrc_, data, size);
  writtenBytes_ += size;
}

std::string JoinedStreamCheck::problem(uint64_t fileSize, uint32_t crc) {
  // No further chunk comes to close the last one.
  if (started_) endChunk();
  if (!ended_) fail("the stream does not end");
  if (input_ != fileSize)
    fail("its chunks hold " + std::to_string(input_) + " of its " + std::to_string(fileSize) + " bytes");
  if (inputCrc_ != crc) fail("the entry's CRC is not that of its chunks");
  return problem_;
}

}  // namespace pc::zip
