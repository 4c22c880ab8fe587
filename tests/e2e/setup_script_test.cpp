// scripts/setup.sh with the package tools stubbed: what it would install on a
// machine that has none of the packages, for the program alone (run.sh) and
// with the tests (the test command).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <sstream>
#include <string>

#include "temp_dir.h"
#include "zip_readers.h"

namespace {

using testing_support::TempDir;

const std::set<std::string> kProgramPackages = {"build-essential", "cmake",          "pkg-config",
                                                "libzip-dev",      "libdeflate-dev", "zlib1g-dev"};

// A directory of stubs for the package tools: nothing is installed, and what
// apt-get is asked lands in a log.
class SetupScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stub("dpkg-query", "exit 1");
    stub("id", "echo 1000");
    stub("sudo", "exec \"$@\"");
    stub("apt-get", "echo \"$@\" >> '" + (stubs / "apt.log").string() + "'");
  }
  void stub(const std::string& name, const std::string& body) {
    stubs.write(name, "#!/bin/sh\n" + body + "\n");
    ::chmod((stubs / name).c_str(), 0755);
  }

  // The packages installed by `setup.sh arguments`, and its exit code.
  std::set<std::string> installed(const std::string& arguments, int* exitCode = nullptr) {
    std::filesystem::remove(stubs / "apt.log");
    auto run = testing_support::runShell("PATH=" + testing_support::shellQuote(stubs.path().string()) +
                                         ":/usr/bin:/bin bash '" LXORB_SOURCE_DIR "/scripts/setup.sh' " + arguments);
    if (exitCode) *exitCode = run.exitCode;
    std::set<std::string> packages;
    if (!std::filesystem::exists(stubs / "apt.log")) return packages;
    std::istringstream log(TempDir::read(stubs / "apt.log"));
    for (std::string line; std::getline(log, line);) {
      if (line.rfind("install ", 0) != 0) continue;
      std::istringstream words(line);
      for (std::string word; words >> word;)
        if (word[0] != '-' && word != "install") packages.insert(word);
    }
    return packages;
  }

  TempDir stubs;
};

TEST_F(SetupScriptTest, TheProgramAloneNeedsOnlyItsBuildPackages) {
  int exitCode = -1;
  EXPECT_EQ(installed("", &exitCode), kProgramPackages);
  EXPECT_EQ(exitCode, 0);
}

TEST_F(SetupScriptTest, TheTestsNeedTheirFrameworksAndToolsBeside) {
  std::set<std::string> packages = installed("--tests");
  for (const std::string& package : kProgramPackages) EXPECT_TRUE(packages.count(package)) << package;
  for (const char* package : {"libgtest-dev", "libgmock-dev", "libbenchmark-dev", "clang", "clang-format", "python3",
                              "unzip", "zip", "7zip", "libarchive-tools", "tmux", "attr", "groff-base", "doxygen"})
    EXPECT_TRUE(packages.count(package)) << package;
  int exitCode = -1;
  EXPECT_TRUE(installed("--bogus", &exitCode).empty());
  EXPECT_EQ(exitCode, 2);
}

}  // namespace
