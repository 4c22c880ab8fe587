// The built lx_orb, run as a user runs it.
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"
#include "temp_dir.h"

namespace {

using testing_support::ProgramOptions;
using testing_support::ProgramResult;

ProgramResult runIn(const testing_support::TempDir& dir, std::vector<std::string> arguments) {
  ProgramOptions options;
  options.directory = dir.path();
  options.arguments = std::move(arguments);
  return testing_support::runLxOrb(options);
}

TEST(LxOrbProgram, WithoutArgumentPrintsBannerAndUsage) {
  testing_support::TempDir dir;
  ProgramResult run = runIn(dir, {});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("LX_ORB  -  puts each matching file"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("USAGE:  LX_ORB <Filename.ext> Wild Cards (*) ok\n"), std::string::npos);
  EXPECT_EQ(run.output.find("\x1b["), std::string::npos) << "no colours when output is no terminal";
}

TEST(LxOrbProgram, WithArgumentAnnouncesTheRun) {
  testing_support::TempDir dir;
  ProgramResult run = runIn(dir, {"*.txt"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("Processing specified directory\n"), std::string::npos) << run.output;
}

// Every form of the host command line: what goes to standard output (a part
// of it, or nothing), what to standard error (all of it), the exit code.
TEST(LxOrbProgram, AnswersEveryFormOfTheCommandLine) {
  testing_support::TempDir dir;
  dir.write("A.TXT", "a\n");
  dir.write("B.TXT", "b\n");
  dir.write("docs/one.md", "1\n");
  dir.write("docs/two.md", "2\n");
  dir.makeDirectory("SUB");
  const std::string help = "Usage: lx_orb [OPTION] PATTERN\n";
  const std::string version = "lx_orb 1.0.0\n";
  const std::string usage = "USAGE:  LX_ORB <Filename.ext> Wild Cards (*) ok\n";
  auto unknown = [](const std::string& option) {
    return "lx_orb: unknown option '" + option + "'; lx_orb --help lists the options\n";
  };
  const std::string twoPatterns = "lx_orb: one pattern at a time, and 2 were given: ";
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string output;  // a part of standard output; empty: nothing at all
    std::string errors;  // the whole of standard error (a beginning, when it ends in "...")
  } cases[] = {
      {{}, 0, usage, ""},
      {{""}, 0, usage, ""},
      {{"--"}, 0, usage, ""},
      {{"--help"}, 0, help, ""},
      {{"-h"}, 0, help, ""},
      {{"--he"}, 0, help, ""},
      {{"--help", "x"}, 0, help, ""},
      {{"*.TXT", "--help"}, 0, help, ""},
      {{"--version"}, 0, version, ""},
      {{"-V"}, 0, version, ""},
      {{"--vers"}, 0, version, ""},
      {{"--bogus"}, 2, "", unknown("--bogus")},
      {{"-x"}, 2, "", unknown("-x")},
      {{"--HELP"}, 2, "", unknown("--HELP")},
      {{"-hV"}, 2, "", unknown("-hV")},
      {{"--help=x"}, 2, "", unknown("--help=x")},
      {{"*.TXT", "--bogus", "--help"}, 2, "", unknown("--bogus")},
      {{"-", "*.TXT"}, 2, "", twoPatterns + "'-' '*.TXT'; run lx_orb once for each\n"},
      {{"*.TXT", "*.md"}, 2, "", twoPatterns + "'*.TXT' '*.md'; run lx_orb once for each\n"},
      {{"*.TXT", "A.TXT"}, 2, "", twoPatterns + "'*.TXT' 'A.TXT'; run lx_orb once for each\n"},
      {{"A.TXT", "MISSING.TXT"}, 2, "", twoPatterns + "'A.TXT' 'MISSING.TXT'; run lx_orb once for each\n"},
      // Names that are all there: the shell expanded a pattern, which is quoted back.
      {{"A.TXT", "B.TXT"}, 2, "", "lx_orb: the shell expanded the pattern into 2 names; quote it: lx_orb '*.TXT'\n"},
      {{"A.TXT", "B.TXT", "SUB"}, 2, "", "lx_orb: the shell expanded the pattern into 3 names; quote it: lx_orb '*'\n"},
      {{"docs/one.md", "docs/two.md"},
       2,
       "",
       "lx_orb: the shell expanded the pattern into 2 names; quote it: lx_orb 'docs/*.md'\n"},
      {{"\xe6\x9d\xb1\xe4\xba\xac.txt"},
       2,
       "",
       "lx_orb: the pattern '\xe6\x9d\xb1\xe4\xba\xac.txt' holds characters that DOS cannot take (code page 437 "
       "lacks them); a ? in the place of each matches them: lx_orb '??.txt'\n"},
      // One pattern: the DOS program's one argument.
      {{"--", "*.TXT"}, 0, "\n 2 files processed\n", ""},
      {{"--", "--bogus"}, 0, "Processing specified directory\n\n 0 files processed\n", ""},
      {{"-"}, 0, "Processing specified directory\n\n 0 files processed\n", ""},
      {{"A.TXT"}, 0, "  A.TXT  up to date\n\n 1 files processed\n", ""},
      {{std::string(125, 'A')}, 0, "Processing specified directory\n", ""},
      // DOS passes 126 characters of command line: a blank and the argument.
      {{std::string(126, 'A')}, 2, "", "lx_orb: the command line is 127 characters long; DOS passes at most 126\n"},
      {{":x"}, 70, "", "lx_orb: Error stop: invalid argument (:X has no drive letter before its \":\")\n"},
      {{":caf\xc3\xa9"},
       70,
       "",
       "lx_orb: Error stop: invalid argument (:CAF\xc3\xa9 has no drive letter before its \":\")\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += " '" + argument + "'";
    SCOPED_TRACE(shown);
    ProgramOptions options;
    options.directory = dir.path();
    options.arguments = c.arguments;
    options.errorsApart = true;
    ProgramResult run = testing_support::runLxOrb(options);
    EXPECT_EQ(run.exitCode, c.exitCode);
    if (c.output.empty())
      EXPECT_EQ(run.output, "");
    else
      EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
    if (c.errors.ends_with("..."))
      EXPECT_TRUE(run.errors.starts_with(c.errors.substr(0, c.errors.size() - 3))) << run.errors;
    else
      EXPECT_EQ(run.errors, c.errors);
    if (c.output == help || c.output == version) {
      EXPECT_EQ(run.output.find("LX_ORB"), std::string::npos) << "no banner: the machine did not start";
    }
  }
}

}  // namespace
