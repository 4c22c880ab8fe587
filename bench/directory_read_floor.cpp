// The floor of the large-directory benchmark: a directory read by the kernel
// alone (getdents64 with a 32 KiB buffer, as readdir reads), its names
// neither copied nor looked at. Prints the seconds of the fastest of five
// readings and the entries read.
//   bench_directory_read_floor DIRECTORY
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_directory_read_floor DIRECTORY\n");
    return 2;
  }
  std::vector<char> buffer(32768);
  double best = 0;
  long entries = 0;
  for (int round = 0; round < 5; ++round) {
    auto start = std::chrono::steady_clock::now();
    int fd = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      std::perror("bench_directory_read_floor");
      return 1;
    }
    entries = 0;
    for (;;) {
      long got = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
      if (got < 0) {
        std::perror("bench_directory_read_floor");
        return 1;
      }
      if (got == 0) break;
      // Each record begins with its inode (8 bytes), offset (8) and length (2).
      for (long at = 0; at < got;) {
        unsigned short length = 0;
        std::copy_n(buffer.data() + at + 16, sizeof length, reinterpret_cast<char*>(&length));
        at += length;
        ++entries;
      }
    }
    ::close(fd);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = round == 0 ? seconds : std::min(best, seconds);
  }
  std::printf("%.6f %ld\n", best, entries);
  return 0;
}
