#pragma once
// A fresh virtual PC for each test: drive C: on a new temporary directory, the
// headless backend, console output captured.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/backends/headless_backend.h"
#include "platform/machine/machine_assembly.h"
#include "temp_dir.h"

class PcTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { machine.reset(); }

  // (Re)starts the machine with an environment and a command tail, on a
  // headless backend of the test's own when one is given.
  void start(std::map<std::string, std::string> environment = {}, std::string commandTail = "",
             std::unique_ptr<pc::HeadlessBackend> backend = nullptr) {
    machine.reset();
    pc::MachineConfig config;
    config.startDirectory = drive.path();
    config.environment = std::move(environment);
    config.commandTail = std::move(commandTail);
    if (!backend) backend = std::make_unique<pc::HeadlessBackend>();
    headless = backend.get();
    config.backend = std::move(backend);
    machine = std::make_unique<pc::AssembledMachine>(std::move(config));
  }

  // The characters of a screen row (1-based) as code page 437 bytes.
  std::string screenRow(int row) const {
    std::string out;
    for (int column = 1; column <= 80; ++column) out += static_cast<char>(machine->console().characterAt(row, column));
    return out;
  }
  uint8_t attributeAt(int row, int column) const { return machine->console().attributeAt(row, column); }

  // How many warning chimes (1000, 1500 and 600 Hz in a row) the speaker played.
  int chimes() const {
    const auto& tones = headless->tones();
    int count = 0;
    for (size_t i = 0; i + 2 < tones.size(); ++i)
      if (tones[i].frequency == 1000 && tones[i + 1].frequency == 1500 && tones[i + 2].frequency == 600) ++count;
    return count;
  }

  testing_support::TempDir drive;  // the host directory of drive C:
  pc::HeadlessBackend* headless = nullptr;
  std::unique_ptr<pc::Machine> machine;
};
