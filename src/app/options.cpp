#include "app/options.h"

namespace tavro::app {

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
  CommandLine cl;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    if (a == "--root") {
      if (!value(cl.root)) return std::nullopt;
    } else if (a == "--cd") {
      if (!value(cl.cd)) return std::nullopt;
    } else if (a == "--script") {
      if (!value(cl.script)) return std::nullopt;
    } else if (a == "--trace") {
      if (!value(cl.trace)) return std::nullopt;
    } else if (a == "--export-web") {
      if (!value(cl.export_web)) return std::nullopt;
    } else if (a == "--scale") {
      std::string v;
      if (!value(v)) return std::nullopt;
      if (v.size() != 1 || v[0] < '1' || v[0] > '8') {
        error = "--scale takes a whole number from 1 to 8, not " + v;
        return std::nullopt;
      }
      cl.scale = v[0] - '0';
    } else if (a == "--fullscreen") {
      cl.fullscreen = true;
    } else if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if (a == "--version") {
      cl.version = true;
    } else {
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  return cl;
}

}  // namespace tavro::app
