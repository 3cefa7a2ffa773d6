/*
 * Loads DLLs by wide path, turns the system's reason for a failure into UTF-8, and asks for each
 * loaded module to be pinned, so that entry addresses outlast the handle.
 */
#include <windows.h>

#include "system/module.h"
#include "system/win_text.h"

namespace tavro::platform {

std::string ModuleFileName(const std::string& stem) { return stem + ".dll"; }

void* LoadModule(const std::string& path, std::string& error) {
  // The module's own libraries (FFmpeg's DLLs) are looked for in its folder first.
  HMODULE module = ::LoadLibraryExW(WidePath(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    // Taken before any other call, which could overwrite the thread's last error.
    const DWORD code = ::GetLastError();
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // The pointer stays null when the system has no text for the code; the number then stands in,
    // as in "error 126". Trailing line breaks and full stops are trimmed below.
    error = text ? WideToUtf8(text) : "error " + std::to_string(code);
    ::LocalFree(text);
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r' || error.back() == '.')) error.pop_back();
    return nullptr;
  }
  // Pinned: never unloaded, as on other systems.
  HMODULE pinned = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, WidePath(path).c_str(), &pinned);
  return module;
}

void* ModuleEntry(void* module, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

void ReleaseModule(void* module) {
  if (module) ::FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace tavro::platform
