#pragma once
// Where the blocks of a raw deflate stream lie, found by decoding their
// codes without producing the data they stand for: enough to tell where the
// last block begins, at a fraction of the cost of inflating the stream.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace pc::zip {

struct StreamShape {
  uint64_t lastBlockBit = 0;  // where the last block's header begins, in bits
  unsigned paddingBits = 0;   // the bits of the final byte after the last block
};

// The shape of the complete stream that takes exactly the `size` bytes at
// `data`; nothing when they hold no such stream (a bad code, a block that
// runs past the end, bytes after the last block).
std::optional<StreamShape> walkDeflateStream(const unsigned char* data, size_t size);

}  // namespace pc::zip
