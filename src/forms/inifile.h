// Reading an initialization (profile) file; the title never writes one.
#pragma once

#include <string>

namespace tavro::platform {

class TIniFile {
 public:
  explicit TIniFile(std::string path) : path_(std::move(path)) {}
  // The value of Key in Section, matched without regard to case, or Default when the file,
  // the section or the key is missing. Blanks around the value and one pair of enclosing
  // quotes are dropped; at most kMaxValue characters are returned. A leading UTF-8 byte-order
  // mark is skipped. A file that is not a regular file, or is larger than kMaxProfileBytes,
  // counts as missing.
  std::string ReadString(const std::string& Section, const std::string& Key, const std::string& Default) const;

  static constexpr size_t kMaxValue = 1023;

 private:
  std::string path_;
};

}  // namespace tavro::platform
