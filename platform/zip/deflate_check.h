#pragma once
// The check that a deflated entry reads back as the file it was made from,
// made before the archive that holds it replaces anything.
//
// Each chunk is inflated again by the thread that deflated it, exactly as it
// will be written (a chunk that continues the stream gets an empty final
// block behind it for the inflating, outside its bytes), by libdeflate's
// decompressor rather than by our own walk of its blocks; its output must be
// as long as its input and have the input's CRC, and it must take every byte
// of the chunk and end the stream only when it is the last.
//
// The writer then shows JoinedStreamCheck each chunk before it writes it and
// every byte it writes: they must be the checked chunks, unchanged, whole, in
// the file's order from its first, none after the last. Chunks that begin on
// a byte and block boundary and inflate alone to their input inflate joined
// to the file, so what a reader inflates from the archive is the file,
// whatever joined the chunks.
#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/zip/deflate_chunks.h"

namespace pc::zip {

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorFree>;

// Null when there is no memory for one.
Decompressor makeDecompressor();

// Inflates `chunk` into `scratch` (room for its input) and sets its
// `checked` and `streamCrc`; false when it does not give its input back.
bool checkChunk(libdeflate_decompressor* decompressor, DeflatedChunk& chunk, char* scratch);

// For tests: called with each chunk where it stands on its way to the writer,
// so that a test can damage one (flip a bit) there. The programs leave it empty.
enum class ChunkStage {
  Deflated,   // made, not yet checked
  HandedOut,  // checked, given to the writer
};
inline std::function<void(DeflatedChunk& chunk, ChunkStage stage)> chunkSeam;

class JoinedStreamCheck {
 public:
  // For a new write of the entry's data.
  void restart() { *this = JoinedStreamCheck(); }
  // The chunk whose bytes the writer writes next.
  void chunk(const DeflatedChunk& next);
  // Bytes of the entry's data, in the order written.
  void written(const char* data, size_t size);
  // Once all is written, for a file of `fileSize` bytes whose entry gives
  // `crc`: empty when the data is its checked chunks in order, else what is
  // wrong with it.
  std::string problem(uint64_t fileSize, uint32_t crc);

 private:
  void endChunk();
  void fail(std::string why);

  std::string problem_;
  bool started_ = false;
  bool ended_ = false;  // the chunk that ends the stream came
  uint64_t index_ = 0;  // of the chunk being written
  uint64_t chunkBytes_ = 0;
  uint32_t chunkStreamCrc_ = 0;
  uint64_t writtenBytes_ = 0;  // of the chunk being written
  uint32_t writtenCrc_ = 0;
  uint64_t input_ = 0;  // the file's bytes in the chunks so far
  uint32_t inputCrc_ = 0;
};

}  // namespace pc::zip
