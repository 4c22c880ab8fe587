// Load and execute (21h 4Bh 00h) and the exit code (4Dh), with a recording
// program of the test's own in the table of built-in programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "biosutil.h"
#include "exec_fixture.h"
#include "platform/dos/dos_exec.h"

using namespace lxorb;

namespace {

// Starts programs through the DOS call and looks at what the recording program noted in calls: its
// command tail and the COMSPEC it saw. The exit code it returns is set beforehand in exitCode and
// fetched afterwards with lastExitCode, which also clears it.
TEST_F(ExecTest, RunsABuiltInProgramWithItsTailAndKeepsTheExitCodeOnce) {
  exitCode = 7;
  ASSERT_EQ(exec("Z:\\ECHO.COM", "/C one  two "), 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].tail, "/C one  two ") << "blanks stay; count byte and carriage return do not";
  EXPECT_EQ(calls[0].comspec, "Z:\\COMMAND.COM") << "the caller's environment";
  EXPECT_EQ(lastExitCode(), 7);
  EXPECT_EQ(lastExitCode(), 0) << "read once";

  std::string longest(127, 'x');
  // The name is also found in lower case and without the backslash after the drive.
  ASSERT_EQ(exec("z:echo.com", longest), 0);
  EXPECT_EQ(calls.back().tail, longest);
}

TEST_F(ExecTest, GivesTheChildTheEnvironmentItIsHanded) {
  writeEnvironment(kSpareSegment, {"PATH=C:\\", "COMSPEC=C:\\OTHER.COM"});
  ASSERT_EQ(exec("Z:\\ECHO.COM", "", kSpareSegment), 0);
  EXPECT_EQ(calls.back().comspec, "C:\\OTHER.COM");
  EXPECT_EQ(machine->dos().environmentSegment, pc::layout::kEnvironmentSegment) << "the caller's is back";
}

TEST_F(ExecTest, AnswersWithTheDosErrorOfWhatCannotRun) {
  drive.write("HOST.EXE", "a host program is no DOS program");
  drive.makeDirectory("SUB");
  struct Case {
    const char* name;
    uint8_t function;
    int error;
  } cases[] = {
      {"Z:\\NONE.COM", 0, 2},  {"C:\\MISSING.EXE", 0, 2}, {"C:\\NODIR\\X.EXE", 0, 3}, {"Q:\\X.EXE", 0, 15},
      {"C:\\HOST.EXE", 0, 11}, {"C:\\SUB", 0, 5},         {"Z:\\ECHO.COM", 1, 1},  // load without executing is not
                                                                                   // offered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(exec(c.name, "", 0, c.function), c.error);
  }
  // None of the refused calls may have started the program, not even the last one, whose name is
  // valid.
  EXPECT_TRUE(calls.empty());
}

TEST_F(ExecTest, ProgramsNestedTooDeepFindNoMemory) {
  std::vector<pc::DosError> errors;
  machine->programs().add("SELF.COM", [&](pc::Machine& m, const std::string&) {
    // The program starts itself again and notes the result after that call returns, so the deepest
    // call comes first in errors.
    errors.push_back(pc::executeProgram(m, "Z:\\SELF.COM", "", 0));
    return uint8_t{0};
  });
  ASSERT_EQ(exec("Z:\\SELF.COM", ""), 0);
  // Each running copy makes one call. With the limit at N, N copies run and note N results, of
  // which the deepest is the refusal.
  ASSERT_EQ(errors.size(), static_cast<size_t>(pc::kMaxProgramNesting));
  EXPECT_EQ(errors.front(), pc::DosError::NotEnoughMemory) << "the innermost call, first to return";
  EXPECT_EQ(errors.back(), pc::DosError::None);
  EXPECT_EQ(machine->dos().programDepth, 0);
}

}  // namespace
