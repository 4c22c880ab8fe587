// Load and execute (21h 4Bh 00h), the exit code (4Dh) and COMMAND.COM, with a
// recording program of the test's own in the table of built-in programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "biosutil.h"
#include "pc_fixture.h"
#include "platform/programs/builtin_programs.h"
#include "platform/dos/dos_exec.h"
#include "platform/guest/placement.h"

using namespace lxorb;

namespace {

constexpr uint16_t kSpareSegment = 0x3000;  // free memory for an environment of the test's own

class ExecTest : public PcTest {
 protected:
  struct Call {
    std::string tail;
    std::string comspec;
  };

  void SetUp() override {
    PcTest::SetUp();
    machine->programs().add("ECHO.COM", [this](pc::Machine& m, const std::string& tail) {
      Call call{tail, ""};
      pc::environmentValue(m.memory(), m.dos().environmentSegment, "COMSPEC", call.comspec);
      calls.push_back(call);
      return exitCode;
    });
  }

  // 21h 4Bh with the parameter block as a DOS program builds it; the DOS error
  // or 0.
  int exec(const std::string& name, const std::string& tail, uint16_t environment = 0, uint8_t function = 0) {
    std::string block = std::string(1, static_cast<char>(tail.size())) + tail + "\r";
    pc::Placement nameText(name + '\0');
    pc::Placement tailText(block);
    std::string parameters(14, '\0');
    auto word = [&](size_t at, uint16_t value) {
      parameters[at] = static_cast<char>(value & 0xFF);
      parameters[at + 1] = static_cast<char>(value >> 8);
    };
    word(0, environment);
    word(2, tailText.offset());
    word(4, tailText.segment());
    pc::Placement parameterBlock(parameters);
    DosRegsX regs;
    regs.ax = static_cast<int16_t>(0x4B00 | function);
    regs.dx = static_cast<int16_t>(nameText.offset());
    regs.ds = static_cast<int16_t>(nameText.segment());
    regs.bx = static_cast<int16_t>(parameterBlock.offset());
    regs.es = static_cast<int16_t>(parameterBlock.segment());
    int16_t dos = 0x21;
    CallInterruptX(dos, regs, regs);
    return (regs.flags & 1) ? static_cast<uint16_t>(regs.ax) : 0;
  }

  uint16_t lastExitCode() {
    DosRegs regs;
    regs.ax = 0x4D00;
    int16_t dos = 0x21;
    CallInterrupt(dos, regs, regs);
    return static_cast<uint16_t>(regs.ax);
  }

  void writeEnvironment(uint16_t segment, const std::vector<std::string>& strings) {
    uint16_t at = 0;
    for (const std::string& s : strings) {
      machine->memory().writeBytes(segment, at, s + '\0');
      at = static_cast<uint16_t>(at + s.size() + 1);
    }
    machine->memory().write8(segment, at, 0);
  }

  std::vector<Call> calls;
  uint8_t exitCode = 0;
};

TEST_F(ExecTest, RunsABuiltInProgramWithItsTailAndKeepsTheExitCodeOnce) {
  exitCode = 7;
  ASSERT_EQ(exec("Z:\\ECHO.COM", "/C one  two "), 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].tail, "/C one  two ") << "blanks stay; count byte and carriage return do not";
  EXPECT_EQ(calls[0].comspec, "Z:\\COMMAND.COM") << "the caller's environment";
  EXPECT_EQ(lastExitCode(), 7);
  EXPECT_EQ(lastExitCode(), 0) << "read once";

  std::string longest(127, 'x');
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
  EXPECT_TRUE(calls.empty());
}

TEST_F(ExecTest, ProgramsNestedTooDeepFindNoMemory) {
  std::vector<pc::DosError> errors;
  machine->programs().add("SELF.COM", [&](pc::Machine& m, const std::string&) {
    errors.push_back(pc::executeProgram(m, "Z:\\SELF.COM", "", 0));
    return uint8_t{0};
  });
  ASSERT_EQ(exec("Z:\\SELF.COM", ""), 0);
  ASSERT_EQ(errors.size(), static_cast<size_t>(pc::kMaxProgramNesting));
  EXPECT_EQ(errors.front(), pc::DosError::NotEnoughMemory) << "the innermost call, first to return";
  EXPECT_EQ(errors.back(), pc::DosError::None);
  EXPECT_EQ(machine->dos().programDepth, 0);
}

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
