#include "replay/trace.h"

namespace tavro::platform {

Trace::~Trace() {
  if (own_ && out_) std::fclose(out_);
}

bool Trace::Open(const std::string& target) {
  if (target == "-") {
    out_ = stdout;
    own_ = false;
    return true;
  }
  out_ = std::fopen(target.c_str(), "w");
  own_ = out_ != nullptr;
  return out_ != nullptr;
}

void Trace::Line(const std::string& line) {
  if (keep_) lines_.push_back(line);
  if (out_) {
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);  // a reader may follow the file while the title runs
  }
}

}  // namespace tavro::platform
