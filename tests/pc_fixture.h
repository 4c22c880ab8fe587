#pragma once
// A fresh virtual PC for each test: drive C: on a new temporary directory, the
// headless backend, console output captured.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/headless_backend.h"
#include "platform/machine.h"
#include "temp_dir.h"

class PcTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { machine.reset(); }

  // (Re)starts the machine with an environment and a command tail.
  void start(std::map<std::string, std::string> environment = {}, std::string commandTail = "") {
    machine.reset();
    pc::MachineConfig config;
    config.startDirectory = drive.path();
    config.environment = std::move(environment);
    config.commandTail = std::move(commandTail);
    auto backend = std::make_unique<pc::HeadlessBackend>();
    headless = backend.get();
    config.backend = std::move(backend);
    machine = std::make_unique<pc::Machine>(std::move(config));
  }

  // The characters of a screen row (1-based) as code page 437 bytes.
  std::string screenRow(int row) const {
    std::string out;
    for (int column = 1; column <= 80; ++column) out += static_cast<char>(machine->console().characterAt(row, column));
    return out;
  }
  uint8_t attributeAt(int row, int column) const { return machine->console().attributeAt(row, column); }

  testing_support::TempDir drive;  // the host directory of drive C:
  pc::HeadlessBackend* headless = nullptr;
  std::unique_ptr<pc::Machine> machine;
};
