// A folder of a test's own, new and empty, removed with everything in it when the test ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavro::testing {

class TempDir {
 public:
  // `name` begins the folder's name, which mkdtemp makes unique; `parent` holds it.
  explicit TempDir(std::string_view name = "tavro",
                   const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    std::filesystem::create_directories(parent);
#ifdef _WIN32
    // No mkdtemp: a random name, made only if it is new.
    std::random_device seed;
    for (int tries = 0; path_.empty(); ++tries) {
      const auto candidate = parent / (std::string(name) + "_" + std::to_string(seed()));
      if (std::filesystem::create_directory(candidate)) path_ = candidate;
      else if (tries > 100) throw std::runtime_error("cannot make a folder like " + candidate.string());
    }
#else
    std::string pattern = (parent / (std::string(name) + "_XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder like " + pattern);
    path_ = pattern;
#endif
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }
  // The full path of `rel`, as a string.
  std::string P(const std::filesystem::path& rel) const { return (path_ / rel).string(); }

  // Writes `bytes` to `rel` as they are, making the folders on the way; returns its path.
  std::filesystem::path Write(const std::filesystem::path& rel, std::string_view bytes) const {
    const std::filesystem::path p = path_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
    return p;
  }
  // Removes everything in the folder, which stays.
  void Clear() const {
    for (const auto& e : std::filesystem::directory_iterator(path_)) std::filesystem::remove_all(e.path());
  }
  // What `rel` holds; empty when it cannot be read.
  std::string Read(const std::filesystem::path& rel) const {
    std::ifstream in(path_ / rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace tavro::testing
