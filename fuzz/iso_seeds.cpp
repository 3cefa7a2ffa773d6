// Writes the seed corpus for iso_fuzz: images genisoimage makes of a small title disc (plain
// names, Joliet, Rock Ridge, both; folders, a name long enough for a Rock Ridge continuation
// area), and the hand-built images of the reader's tests (Rock Ridge continuation areas, a
// file in pieces, a folder that holds itself). Each without its first 16 sectors, which the
// fuzz target supplies as zeros.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "iso_builder.h"

namespace fs = std::filesystem;
using namespace tavro::test;

namespace {

constexpr size_t kSystemArea = 16 * kIsoSector;

bool WriteSeed(const fs::path& out, const std::string& image) {
  if (image.size() <= kSystemArea) return false;
  std::ofstream f(out, std::ios::binary);
  f.write(image.data() + kSystemArea, static_cast<std::streamsize>(image.size() - kSystemArea));
  return static_cast<bool>(f);
}

void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string Ucs2(std::string_view s) {
  std::string out;
  for (char c : s) out += std::string{'\0', c};
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const fs::path dir = argv[1];
  fs::create_directories(dir);
  int n = 0;

  // genisoimage's images of a folder like a title's disc.
  const fs::path src = dir.string() + "-src";  // beside the corpus, not in it
  fs::remove_all(src);
  WriteFile(src / "intro.avi", std::string(3000, 'v'));
  WriteFile(src / "sub" / "deep.txt", "deep");
  WriteFile(src / "Sub2" / "Deeper" / "File.txt", "deeper");
  std::string long_name;
  for (int i = 0; i < 50; ++i) long_name += "Long";
  WriteFile(src / (long_name + ".avi"), "long");
  const struct {
    const char* name;
    const char* options;
  } kinds[] = {{"plain", ""}, {"joliet", "-J"}, {"rockridge", "-R"}, {"both", "-J -R"}};
  for (const auto& k : kinds) {
    const fs::path iso = dir / (std::string(k.name) + ".full");
    const std::string cmd = std::string("genisoimage -quiet -no-pad ") + k.options + " -o '" + iso.string() + "' '" +
                            src.string() + "'";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "%s failed (genisoimage is in scripts/tavro's packages)\n", cmd.c_str());
      return 1;
    }
    std::ifstream in(iso, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), {});
    if (!WriteSeed(dir / (std::string(k.name) + ".iso"), image)) return 1;
    fs::remove(iso);
    ++n;
  }
  fs::remove_all(src);

  // Hand-built images.
  const std::string sp_root = SuspEntry("SP", std::string("\xBE\xEF\0", 3)) + SuspEntry("RR", "\x89");
  IsoBuilder small = SmallIso();
  IsoBuilder rock = SmallIso(sp_root, SuspEntry("NM", std::string("\1Intro")) + SuspContinuation(21, 100, 9));
  rock.PutSector(21, 100, SuspEntry("NM", std::string(1, '\0') + ".avi"));
  IsoBuilder pieces = SmallIso();
  pieces.Folder(18, kIsoSector, 18, {IsoRecord("INTRO.AVI;1", 20, 2048, 0x80), IsoRecord("INTRO.AVI;1", 21, 100),
                                     IsoRecord("SUB", 19, kIsoSector, 2)});
  IsoBuilder loop = SmallIso();
  loop.Folder(19, kIsoSector, 18, {IsoRecord("SUB", 19, kIsoSector, 2), IsoRecord("DEEP.TXT;1", 23, 4)});
  IsoBuilder joliet = SmallIso();
  joliet.Bytes().resize(25 * kIsoSector, '\0');
  joliet.Descriptor(17, 2, 24, kIsoSector, "%/E");
  joliet.Folder(24, kIsoSector, 24, {IsoRecord(Ucs2("intro.avi"), 20, 5000)});
  const struct {
    const char* name;
    IsoBuilder& iso;
  } built[] = {{"small", small}, {"rock-continued", rock}, {"pieces", pieces},
               {"loop", loop},                         {"joliet-built", joliet}};
  for (const auto& b : built) {
    if (!WriteSeed(dir / (std::string(b.name) + ".iso"), b.iso.Bytes())) return 1;
    ++n;
  }
  std::printf("%d seed files in %s\n", n, dir.c_str());
  return 0;
}
