// A machine is the current one only while it is whole: one whose start fails
// leaves the machine that was current before, and machines ended out of order
// never leave a dangling current machine.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "platform/backends/headless_backend.h"
#include "platform/machine/machine_assembly.h"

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

}  // namespace
