/*
 * Wraps dlopen, dlsym and dlclose behind plain void* handles; RTLD_NODELETE keeps a loaded module
 * mapped, so addresses taken from it stay good after its handle is released.
 */
#include <dlfcn.h>

#include "system/module.h"

namespace tavro::platform {

std::string ModuleFileName(const std::string& stem) { return "lib" + stem + ".so"; }

void* LoadModule(const std::string& path, std::string& error) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!module) {
    const char* why = dlerror();
    error = why ? why : "unknown error";
  }
  return module;
}

void* ModuleEntry(void* module, const char* name) { return dlsym(module, name); }

void ReleaseModule(void* module) {
  if (module) dlclose(module);
}

}  // namespace tavro::platform
