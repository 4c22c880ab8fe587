// The floor of the archiving benchmark: the given files deflated at level 6
// by libdeflate in one process, nothing else done. Prints the seconds the
// deflating took (reading excluded), the bytes in and the bytes out.
//   bench_deflate_floor FILE...
#include <libdeflate.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> contents;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "bench_deflate_floor: cannot read %s\n", argv[i]);
      return 1;
    }
    contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  if (!compressor) return 1;
  std::vector<char> out;
  size_t bytesIn = 0, bytesOut = 0;
  auto start = std::chrono::steady_clock::now();
  for (const std::string& content : contents) {
    out.resize(libdeflate_deflate_compress_bound(compressor, content.size()));
    bytesIn += content.size();
    bytesOut += libdeflate_deflate_compress(compressor, content.data(), content.size(), out.data(), out.size());
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  libdeflate_free_compressor(compressor);
  std::printf("%.6f %zu %zu\n", seconds, bytesIn, bytesOut);
  return 0;
}
