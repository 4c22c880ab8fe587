// Whole reads at an offset: every byte asked for where the file has them,
// fewer where it ends, the file offset left alone, and errors as -1 with
// errno; and the file identity of two status records.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/host/descriptor_io.h"
#include "platform/host/file_identity.h"
#include "platform/host/unique_fd.h"
#include "temp_dir.h"

namespace {

using namespace pc;

TEST(ReadAt, ReadsWhatTheFileHoldsFromTheOffsetAndLeavesTheFileOffset) {
  testing_support::TempDir dir;
  std::string content(300000, '\0');
  // The term i * 31 alone would repeat every 256 bytes; i / 251 shifts each repetition, so data
  // read from an offset wrong by 256 would not match.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 + i / 251);
  UniqueFd fd(::open(dir.write("data", content).c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(fd);
  // The offset 7 is a mark: the check after the loop finds it unchanged only if no read moved it.
  ASSERT_EQ(::lseek(fd.get(), 7, SEEK_SET), 7);
  struct Case {
    uint64_t offset;
    size_t length;
    size_t expected;
  };
  // Ten bytes before the end, a request for 100 gives 10. At the end or beyond it the result is 0,
  // not an error.
  for (Case c : {Case{0, content.size(), content.size()}, Case{1000, 5000, 5000}, Case{content.size() - 10, 100, 10},
                 Case{content.size(), 100, 0}, Case{content.size() + 5, 1, 0}, Case{20, 0, 0}}) {
    SCOPED_TRACE(c.offset);
    std::string out(c.length, '?');
    ASSERT_EQ(readAt(fd.get(), out.data(), c.length, c.offset), static_cast<ssize_t>(c.expected));
    // substr throws when its start lies past the end of the string, so the offset 300005 is cut to
    // 300000.
    EXPECT_EQ(out.substr(0, c.expected), content.substr(std::min<size_t>(c.offset, content.size()), c.expected));
  }
  EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), 7);
}

TEST(ReadAt, AFailedReadGivesMinusOneWithErrno) {
  char byte = 0;
  // Cleared first, so that an EBADF left by an earlier call cannot pass for this one's.
  errno = 0;
  EXPECT_EQ(readAt(-1, &byte, 1, 0), -1);
  EXPECT_EQ(errno, EBADF);
  int ends[2];
  // A pipe has no offsets, so a read at one fails with ESPIPE at once, although the pipe is empty
  // and its writing end open.
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd reading(ends[0]), writing(ends[1]);
  errno = 0;
  EXPECT_EQ(readAt(reading.get(), &byte, 1, 0), -1);
  EXPECT_EQ(errno, ESPIPE);
}

TEST(SameFile, TellsALinkFromACopy) {
  testing_support::TempDir dir;
  auto original = dir.write("original", "text");
  // The copy has the same bytes and length as the original, so only the identity of the file can
  // tell them apart, while the hard link is a second name for the original itself.
  auto copy = dir.write("copy", "text");
  ASSERT_EQ(::link(original.c_str(), (dir / "link").c_str()), 0);
  struct stat a {
  }, b{}, c{};
  ASSERT_EQ(::stat(original.c_str(), &a), 0);
  ASSERT_EQ(::stat((dir / "link").c_str(), &b), 0);
  ASSERT_EQ(::stat(copy.c_str(), &c), 0);
  EXPECT_TRUE(sameFile(a, b));
  EXPECT_FALSE(sameFile(a, c));
}

}  // namespace
