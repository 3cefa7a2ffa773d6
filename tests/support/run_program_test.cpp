// Running a program for the end-to-end tests: no shell stands between the test and the
// program, so paths reach it as they are.
#include "run_program.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace tavro::testing {
namespace {

TEST(RunProgram, ArgumentsEnvironmentAndFolderReachTheProgramAsTheyAre) {
  const TempDir dir("tavro_run it's \"odd\" $HOME");
  ProgramRun run;
  run.argv = {"sh", "-c", "printf '%s|%s|%s' \"$1\" \"$TAVRO_X\" \"$PWD\"; echo oops >&2; exit 3", "sh", "a 'b' $c"};
  run.env = {{"TAVRO_X", "x 'y'"}};
  run.dir = dir.path();
  const RunResult r = RunProgram(run);
  EXPECT_EQ(r.status, 3);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, "a 'b' $c|x 'y'|" + dir.string());
  EXPECT_EQ(r.err, "oops\n");

  run.out_file = run.err_file = dir / "both.txt";
  EXPECT_EQ(RunProgram(run).status, 3);
  EXPECT_EQ(dir.Read("both.txt"), "a 'b' $c|x 'y'|" + dir.string() + "oops\n");
}

TEST(RunProgram, AMissingProgramIsReportedAndAStuckOneStoppedAtItsLimit) {
  ProgramRun missing;
  missing.argv = {"/no/such/program"};
  const RunResult m = RunProgram(missing);
  EXPECT_EQ(m.status, 127);
  EXPECT_NE(m.err.find("/no/such/program"), std::string::npos) << m.err;

  // Past its limit the run counts as failed, even where the program quits cleanly on SIGTERM.
  ProgramRun stuck;
  stuck.argv = {"sh", "-c", "trap 'exit 0' TERM; sleep 60 & wait"};
  stuck.limit = std::chrono::seconds(1);
  const RunResult s = RunProgram(stuck);
  EXPECT_TRUE(s.timed_out);
  EXPECT_EQ(s.status, -1);
}

}  // namespace
}  // namespace tavro::testing
