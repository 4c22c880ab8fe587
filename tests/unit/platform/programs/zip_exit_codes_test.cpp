// PKZIP.EXE's exit codes as a DOS program sees them: one case for each code
// that can be provoked, run by itself and through COMMAND.COM /C, whose exit
// code (21h 4Dh) is PKZIP's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <filesystem>
#include <functional>
#include <string>

#include "exec_fixture.h"
#include "platform/host/unique_fd.h"
#include "platform/programs/builtin_programs.h"
#include "platform/zip/zip_archive_replacement.h"

namespace {

using testing_support::TempDir;

class ZipExitCodesTest : public ExecTest {
 protected:
  // Every file of the drive removed.
  void emptyDrive() {
    for (const auto& entry : std::filesystem::directory_iterator(drive.path())) std::filesystem::remove_all(entry);
  }
};

TEST_F(ZipExitCodesTest, EachCodeAsItsProgramEndsAndAsTheCommandProcessorPassesItOn) {
  struct Case {
    const char* what;
    std::function<void()> prepare;  // on an empty drive
    const char* tail;
    int code;
    const char* said;       // the end of what is said on standard error (nothing for 0)
    const char* unchanged;  // a file that must stay byte for byte, or null
  };
  auto archiveOfInTxt = [this](const char* name) {
    drive.write("in.txt", "some text\n");
    ASSERT_EQ(pc::runZipProgram(*machine, std::string(name) + " IN.TXT"), 0);
  };
  pc::UniqueFd held;  // another program's hold on an archive
  const Case cases[] = {
      {"done", [this] { drive.write("in.txt", "some text\n"); }, "OUT IN.TXT", 0, "", nullptr},
      {"no ZIP archive",
       [this] {
         drive.write("in.txt", "x\n");
         drive.write("out.zip", "this is no archive\n");
       },
       "OUT IN.TXT", 2, "PKZIP: C:\\OUT.ZIP is not a ZIP archive; it is left as it was\n", "out.zip"},
      {"a damaged archive",
       [&] {
         archiveOfInTxt("OUT");
         std::string archive = TempDir::read(drive / "OUT.ZIP");
         archive[30] = 'j';  // the first letter of the name in the local header
         drive.write("OUT.ZIP", archive);
       },
       "OUT IN.TXT", 3,
       "PKZIP: C:\\OUT.ZIP is damaged (the local header of the entry in.txt names another file); it is left as it "
       "was\n",
       "OUT.ZIP"},
      {"nothing to add", [] {}, "OUT MISSING.TXT", 12, "  MISSING.TXT  not found\n", nullptr},
      {"the archive could not be written",
       [&] {
         archiveOfInTxt("OUT");
         drive.write("in.txt", "changed text\n");
         // Another program puts a file of its own in the archive's place just before it is replaced.
         pc::zip::beforeArchiveTakesName = [this](int, const std::string&) {
           pc::zip::beforeArchiveTakesName = nullptr;
           drive.write(".theirs", "another program's file\n");
           std::filesystem::rename(drive / ".theirs", drive / "OUT.ZIP");
         };
       },
       "OUT IN.TXT", 14,
       "PKZIP: C:\\OUT.ZIP not written, the archive was replaced by another program meanwhile; nothing was changed\n",
       nullptr},
      {"bad parameters", [] {}, "", 16, "Usage: PKZIP zipfile file...\n", nullptr},
      {"a file that cannot be read", [this] { drive.makeDirectory("folder"); }, "OUT FOLDER", 18,
       "  folder  cannot be read: not a regular file\n", nullptr},
      {"Esc typed while another program holds the archive",
       [&] {
         archiveOfInTxt("OUT");
         held.reset(::open((drive / "OUT.ZIP").c_str(), O_RDONLY | O_CLOEXEC));
         ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
         headless->type("\x1b");
       },
       "OUT IN.TXT", 255, "PKZIP: the wait for C:\\OUT.ZIP was stopped by Esc; nothing was changed\n", "OUT.ZIP"},
  };
  for (const Case& c : cases) {
    for (bool throughCommand : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (throughCommand ? ", through COMMAND /C" : ", by itself"));
      emptyDrive();
      c.prepare();
      const std::string before = c.unchanged ? TempDir::read(drive / c.unchanged) : "";
      headless->clearTranscript();
      int code = -1;
      if (throughCommand) {
        ASSERT_EQ(exec("Z:\\COMMAND.COM", std::string("/C PKZIP ") + c.tail), 0);
        code = lastExitCode();  // the termination type, in the high byte, is 0: a normal end
      } else {
        code = pc::runZipProgram(*machine, c.tail);
      }
      pc::zip::beforeArchiveTakesName = nullptr;
      held.reset();
      EXPECT_EQ(code, c.code) << headless->transcript();
      const std::string errors = headless->errorTranscript();
      if (c.code == 0) {
        EXPECT_EQ(errors, "");
        EXPECT_TRUE(std::filesystem::exists(drive / "OUT.ZIP"));
      } else {
        EXPECT_TRUE(errors.ends_with(c.said)) << errors;
      }
      if (c.unchanged) {
        EXPECT_EQ(TempDir::read(drive / c.unchanged), before);
      }
    }
  }
}

}  // namespace
