// Modules (shared libraries) loaded while the program runs: the video library's.
#pragma once

#include <string>

namespace tavro::platform {

// The file name of the module `stem` on this system: "libSTEM.so", or "STEM.dll".
std::string ModuleFileName(const std::string& stem);

// Loads the module at `path` with every symbol resolved now, never to be unloaded (the
// libraries it brings are not made to go away before the process does). nullptr, with
// `error` set to the system's reason, when it cannot be loaded.
void* LoadModule(const std::string& path, std::string& error);

// The address of the entry `name` of a loaded module, or nullptr.
void* ModuleEntry(void* module, const char* name);

// Lets go of the handle (the module itself stays).
void ReleaseModule(void* module);

}  // namespace tavro::platform
