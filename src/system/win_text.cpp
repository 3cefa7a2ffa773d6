/*
 * Converts text between UTF-8 and UTF-16 and prepares paths for the wide system calls. Both
 * conversions call the system twice, first for the length and then for the text; WidePath builds
 * on Utf8ToWide.
 */
#include "system/win_text.h"

#include <windows.h>

#include <vector>

namespace tavro::platform {

std::wstring Utf8ToWide(const std::string& text) {
  if (text.empty()) return {};
  // The length is passed explicitly, so n counts no terminating null and the string gets exactly
  // the converted characters.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string WideToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring WidePath(const std::string& path) {
  std::wstring w = Utf8ToWide(path);
  for (wchar_t& c : w)
    if (c == L'/') c = L'\\';
  if (w.size() < MAX_PATH || w.rfind(L"\\\\?\\", 0) == 0) return w;
  // The prefix turns off the system's own clean-up of the path, so it must be whole first.
  const DWORD n = ::GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return w;
  // When only asked for the size, the system counts the terminating null too, so the buffer holds
  // the whole path.
  std::vector<wchar_t> full(n);
  if (::GetFullPathNameW(w.c_str(), n, full.data(), nullptr) == 0) return w;
  std::wstring abs(full.data());
  if (abs.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + abs.substr(2);  // \\server\share
  return L"\\\\?\\" + abs;
}

}  // namespace tavro::platform
