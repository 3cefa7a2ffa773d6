// The --trace output: one line per event of the title, in a fixed form tools read.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tavro::platform {

class Trace {
 public:
  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // "-" writes to standard output; anything else is a file (created or truncated).
  bool Open(const std::string& target);
  // Keeps every line in memory too (tests read them).
  void KeepLines(bool keep) { keep_ = keep; }
  const std::vector<std::string>& Lines() const { return lines_; }
  void ClearLines() { lines_.clear(); }

  void Line(const std::string& line);

 private:
  std::FILE* out_ = nullptr;
  bool own_ = false;
  bool keep_ = false;
  std::vector<std::string> lines_;
};

}  // namespace tavro::platform
