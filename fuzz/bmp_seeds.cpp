// Writes the seed corpus for bmp_fuzz: every valid file of the decoder tests, one per
// variant, so the fuzzer starts from each header, bit depth and compression.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bmp_cases.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  int n = 0;
  for (const auto& c : tavro::bmptest::ValidCases()) {
    std::ofstream out(dir / (c.name + ".bmp"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (dir / c.name).c_str());
      return 1;
    }
    ++n;
  }
  std::printf("%d seed files in %s\n", n, dir.c_str());
  return 0;
}
