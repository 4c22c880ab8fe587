// COMMAND.COM: /C runs the program its command line names, found in the
// current directory and then along PATH.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec_fixture.h"
#include "platform/programs/builtin_programs.h"

using namespace lxorb;

namespace {

class CommandProcessorTest : public ExecTest {
 protected:
  uint8_t command(const std::string& tail) {
    headless->clearTranscript();
    return pc::runCommandProcessor(*machine, tail);
  }
};

TEST_F(CommandProcessorTest, FindsTheProgramInTheCurrentDirectoryThenAlongPath) {
  exitCode = 5;
  struct Case {
    const char* tail;
    const char* childTail;
  } cases[] = {
      {"/C echo hello  world ", " hello  world "},  // found along PATH=Z:\, the rest of the line as its tail
      {" /c ECHO.COM x", " x"},
      {"/CZ:\\ECHO", ""},  // a drive given: only there
      {"/C z:/echo", ""},  // "/" separates as "\\" does
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    calls.clear();
    EXPECT_EQ(command(c.tail), 5) << "the program's exit code";
    ASSERT_EQ(calls.size(), 1u) << headless->transcript();
    EXPECT_EQ(calls[0].tail, c.childTail);
    EXPECT_EQ(headless->transcript(), "");
  }
}

TEST_F(CommandProcessorTest, ReportsACommandItCannotRun) {
  drive.write("SHADOW.COM", "not a DOS program");
  machine->programs().add("SHADOW.COM", [](pc::Machine&, const std::string&) { return uint8_t{0}; });
  struct Case {
    const char* tail;
    const char* said;
  } cases[] = {
      {"/C nothere a b", "Bad command or file name\n"},
      {"/C echo.bat", "Bad command or file name\n"},
      {"/C C:\\ECHO", "Bad command or file name\n"},                // with a path, PATH is not searched
      {"/C shadow", "Cannot run SHADOW.COM: not a DOS program\n"},  // the current directory comes first
      {"echo", "COMMAND runs one command line: COMMAND /C command\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(command(c.tail), 1);
    EXPECT_EQ(headless->transcript(), c.said);
    EXPECT_EQ(headless->errorTranscript(), c.said) << "on standard error";
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(command("/C   "), 0) << "an empty command line does nothing";
}

TEST_F(CommandProcessorTest, SearchesEveryPathDirectoryInOrder) {
  for (const char* path : {"PATH=C:\\NOWHERE;;Q:\\;Z:", "PATH=C:/NOWHERE/;Z:/"}) {
    SCOPED_TRACE(path);
    calls.clear();
    writeEnvironment(kSpareSegment, {path});
    ASSERT_EQ(exec("Z:\\COMMAND.COM", "/C echo found", kSpareSegment), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].tail, " found");
  }
}

}  // namespace
