// Writes the program's icon into a folder: tavro-48.png, tavro-128.png and tavro-256.png,
// each drawn at its own size, and tavro.svg from the same shapes.
//   tavro_make_icon OUTDIR
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "icon_scene.h"

namespace {

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tavro_make_icon OUTDIR\n");
    return 2;
  }
  using namespace tavro::icon;
  try {
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    for (int size : {48, 128, 256}) {
      auto pixels = Rasterise(BuildIcon(size, true), size);
      Write(dir / ("tavro-" + std::to_string(size) + ".png"), EncodePngRgba(pixels, size, size));
    }
    Write(dir / "tavro.svg", ToSvg(BuildIcon(kDesignSize, false), kDesignSize));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tavro_make_icon: %s\n", e.what());
    return 1;
  }
  return 0;
}
