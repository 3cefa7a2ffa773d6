// Runs a program as the tests' user would, without a shell: an argument vector, an
// environment of its own on top of the test's, a working folder and a time limit.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tavro::testing {

struct ProgramRun {
  // argv[0] is the program: a path, or a name looked up in PATH.
  std::vector<std::string> argv;
  // Set in the program's environment on top of the test's own.
  std::map<std::string, std::string> env;
  // The working folder; empty for the test's own.
  std::filesystem::path dir;
  // Past this the program is sent SIGTERM (SDL makes it a quit), and SIGKILL 10 s later.
  std::chrono::seconds limit{120};
  // When set, the output goes to these files (the same file for both joins them) instead of
  // the result's strings.
  std::filesystem::path out_file, err_file;
};

struct RunResult {
  // The exit status; -1 when a signal ended the program or it ran past its limit.
  int status = -1;
  bool timed_out = false;
  std::string out, err;
};

RunResult RunProgram(const ProgramRun& run);

}  // namespace tavro::testing
