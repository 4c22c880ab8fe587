// A machine is the current one only while it is whole: one whose start fails
// leaves the machine that was current before, and machines ended out of order
// never leave a dangling current machine; what the host cannot read reaches
// the program's own sink as values; the command tail is made as DOS passes it.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backends/headless_backend.h"
#include "platform/machine/machine_assembly.h"
#include "temp_dir.h"

namespace {

class FailingStartBackend : public pc::HeadlessBackend {
 public:
  void start(pc::Hardware&) override { throw std::runtime_error("no terminal"); }
};

pc::MachineConfig configWith(std::unique_ptr<pc::Backend> backend) {
  pc::MachineConfig config;
  config.startDirectory = ::testing::TempDir();
  config.backend = std::move(backend);
  return config;
}

TEST(MachineAssembly, AMachineWhoseStartFailsIsNeverCurrent) {
  EXPECT_THROW(pc::Machine::current(), std::logic_error);
  EXPECT_THROW(pc::AssembledMachine(configWith(std::make_unique<FailingStartBackend>())), std::runtime_error);
  EXPECT_THROW(pc::Machine::current(), std::logic_error);

  pc::AssembledMachine outer(configWith(nullptr));
  EXPECT_THROW(pc::AssembledMachine(configWith(std::make_unique<FailingStartBackend>())), std::runtime_error);
  EXPECT_EQ(&pc::Machine::current(), &outer);
}

TEST(MachineAssembly, TheMachineBeforeIsCurrentAgainWhenOneEnds) {
  auto first = std::make_unique<pc::AssembledMachine>(configWith(nullptr));
  {
    pc::AssembledMachine second(configWith(nullptr));
    EXPECT_EQ(&pc::Machine::current(), &second);
  }
  EXPECT_EQ(&pc::Machine::current(), first.get());
  first.reset();
  EXPECT_THROW(pc::Machine::current(), std::logic_error);
}

// Drive C: that cannot be opened is told; a mapping to a directory that is
// not there gives no drive without a word.
TEST(MachineAssembly, ADriveThatCannotBeOpenedIsToldToTheProgram) {
  std::vector<pc::HostProblem> told;
  pc::MachineConfig config;
  config.startDirectory = std::string(::testing::TempDir()) + "/not-there";
  config.environment = {{"DOS_DRIVE_D", "/not-there-either"}};
  config.hostProblem = [&told](const pc::HostProblem& problem) { told.push_back(problem); };
  pc::AssembledMachine machine(std::move(config));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].error.number(), ENOENT);
  EXPECT_EQ(told[0].text(), "drive C: (the start directory) cannot be read: No such file or directory");
}

// A directory is told once, and only for a reason DOS has no words for.
TEST(MachineAssembly, ADirectoryThatCannotBeReadIsToldOnce) {
  std::vector<std::string> told;
  pc::MachineConfig config = configWith(nullptr);
  config.hostProblem = [&told](const pc::HostProblem& problem) { told.push_back(problem.text()); };
  pc::AssembledMachine machine(std::move(config));
  pc::DosFileSystem& files = machine.dos().fileSystem;
  pc::DosPath path;
  ASSERT_EQ(files.parse("C:\\DOCS\\NOTES\\A.TXT", pc::LastComponent::Name, path), pc::DosError::None);
  files.tellUnreadable(path, 1, pc::HostError(ENOENT));
  files.tellUnreadable(path, 1, pc::HostError(EACCES));
  files.tellUnreadable(path, 1, pc::HostError(EMFILE));
  files.tellUnreadable(path, 1, pc::HostError(EIO));
  files.tellUnreadable(path, 2, pc::HostError(EIO));
  EXPECT_EQ(told, (std::vector<std::string>{"C:\\DOCS cannot be read: Too many open files",
                                            "C:\\DOCS\\NOTES cannot be read: Input/output error"}));
}

TEST(CommandTail, JoinsArgumentsAsDosPassesThem) {
  EXPECT_EQ(pc::commandTailFor({}), "");
  EXPECT_EQ(pc::commandTailFor({"*.TXT"}), " *.TXT");
  EXPECT_EQ(pc::commandTailFor({"A", "B C"}), " A B C");
}

TEST(CommandTail, LongerThanDosHoldsIsRefused) {
  testing_support::TempDir dir;
  pc::MachineConfig config;
  config.startDirectory = dir.path();
  config.commandTail = std::string(127, 'X');
  EXPECT_THROW(pc::AssembledMachine machine(std::move(config)), std::length_error);
}

}  // namespace
