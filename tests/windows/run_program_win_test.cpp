// The Windows process runner: arguments as they are (blanks, quotes, backslashes), the
// environment on top of the test's, the working folder, the output apart or joined, a
// missing program and one past its limit.
#include <gtest/gtest.h>

#include "../support/run_program.h"
#include "../support/temp_dir.h"

namespace tavro::testing {
namespace {

TEST(RunProgramWindows, ArgumentsEnvironmentAndFolderReachTheProgramAsTheyAre) {
  const TempDir dir("tavro_run it's odd");
  ProgramRun run;
  const std::string arg = "a \"b\" c\\ d\\\\\"e\\";
  run.argv = {TAVRO_ECHO_PROGRAM, arg};
  run.env = {{"TAVRO_X", "x 'y'"}};
  run.dir = dir.path();
  const RunResult r = RunProgram(run);
  EXPECT_EQ(r.status, 3);
  EXPECT_FALSE(r.timed_out);
  const std::string want = arg + "|x 'y'|" + dir.path().string();
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(r.err, "oops\n");

  run.out_file = run.err_file = dir / "both.txt";
  EXPECT_EQ(RunProgram(run).status, 3);
  EXPECT_EQ(dir.Read("both.txt"), want + "oops\n");
}

TEST(RunProgramWindows, AMissingProgramIsReportedAndAStuckOneStoppedAtItsLimit) {
  ProgramRun missing;
  missing.argv = {"C:\\no\\such\\program.exe"};
  const RunResult m = RunProgram(missing);
  EXPECT_EQ(m.status, 127);
  EXPECT_NE(m.err.find("C:\\no\\such\\program.exe"), std::string::npos) << m.err;

  ProgramRun stuck;
  stuck.argv = {TAVRO_ECHO_PROGRAM, "hang"};
  stuck.limit = std::chrono::seconds(1);
  const RunResult s = RunProgram(stuck);
  EXPECT_TRUE(s.timed_out);
  EXPECT_EQ(s.status, -1);
}

}  // namespace
}  // namespace tavro::testing
