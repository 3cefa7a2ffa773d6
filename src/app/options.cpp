/*
 * Turns the argument list into a CommandLine in one pass, then refuses combinations that make no
 * sense together. The first fault ends the parse with a message in error and no result; nothing is
 * printed or looked up on disk here.
 */
#include "app/options.h"

#include "app/settings.h"

namespace tavro::app {

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
  CommandLine cl;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value whatever it looks like, so "--root --demo" sets the
    // root to "--demo". It moves the loop's own index, which keeps the value from being read as an
    // option.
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
    } else if (a == "--video-shots") {
      if (!value(cl.video_shots)) return std::nullopt;
    } else if (a == "--map") {
      if (!value(cl.map)) return std::nullopt;
    } else if (a == "--export-web") {
      if (!value(cl.export_web)) return std::nullopt;
    } else if (a == "--scale") {
      std::string v;
      if (!value(v)) return std::nullopt;
      cl.scale = ParseScale(v);
      if (!cl.scale) {
        error = "--scale takes a whole number from 1 to 8, not " + v;
        return std::nullopt;
      }
    } else if (a == "--fullscreen") {
      // Set only when the option is given; left empty, it lets the saved setting decide.
      cl.fullscreen = true;
    } else if (a == "--speech") {
      cl.speech = true;
    } else if (a == "--demo") {
      cl.demo = true;
    } else if (a == "--save") {
      cl.save = true;
    } else if (a == "--force") {
      cl.force = true;
    } else if (a == "--check") {
      cl.check = CommandLine::Check::Quick;
    } else if (a == "--check=full") {
      // Shares one field with the plain form, so the later of the two wins.
      cl.check = CommandLine::Check::Full;
    } else if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if (a == "--version") {
      cl.version = true;
    } else {
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  // These tests wait until all arguments are read, so the order of options does not matter.
  if (cl.demo && !cl.root.empty()) {
    error = "--demo and --root name two different titles";
    return std::nullopt;
  }
  if (cl.force && cl.export_web.empty()) {
    error = "--force goes with --export-web";
    return std::nullopt;
  }
  if (cl.save && cl.root.empty() && cl.cd.empty() && !cl.scale && !cl.fullscreen && !cl.speech) {
    error = "--save saves --root, --cd, --scale, --fullscreen and --speech, and none of them is given";
    return std::nullopt;
  }
  return cl;
}

}  // namespace tavro::app
