/*
 * Finds a DejaVu face on disk, measures and draws UTF-8 strings with it, and writes its advances
 * and pair corrections out as JSON. Drawing turns a string into a coverage mask, caches it, and
 * blends it in the wanted colour; measuring keeps widths in a cache of its own. Both caches change
 * inside const methods without a lock, so one font must not be used from two threads at once.
 */
#include "backend/sdl/sdl_font.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/sdl/sdl_backend.h"
#include "backend/sdl/ttf_library.h"
#include "base/cp1252.h"
#include "base/errors.h"

namespace tavro::platform::sdl {

namespace {

constexpr std::array<const char*, 5> kFontFolders = {
    "/usr/share/fonts/truetype/dejavu/",  // Debian and Ubuntu (fonts-dejavu-core)
    "/usr/share/fonts/dejavu/",           // Fedora
    "/usr/share/fonts/TTF/",              // Arch
    "/usr/local/share/fonts/",
    "/usr/share/fonts/truetype/",
};
constexpr const char* kRegularFile = "DejaVuSans.ttf";
constexpr const char* kBoldFile = "DejaVuSans-Bold.ttf";

constexpr size_t kMaxMaskBytes = size_t{8} << 20;
constexpr size_t kMaxWidths = 8192;

// The folder "fonts" beside the program (where the Windows zip has them), then the system's.
std::vector<std::string> FontFolders() {
  std::vector<std::string> folders;
  // SDL allocates this string and ends it with a separator, so "fonts/" follows directly; on null
  // only the system's folders are searched.
  if (char* base = SDL_GetBasePath()) {
    folders.push_back(std::string(base) + "fonts/");
    SDL_free(base);
  }
  folders.insert(folders.end(), kFontFolders.begin(), kFontFolders.end());
  return folders;
}

FontPtr OpenFace(const char* file) {
  for (const std::string& folder : FontFolders()) {
    const std::string path = folder + file;
    // With an error code the check returns false instead of throwing, so an unreadable folder just
    // moves the search on, as does a file that SDL_ttf cannot open.
    std::error_code ec;
    // The path is UTF-8 (SDL's base path is), whatever the system's code page.
    if (!std::filesystem::is_regular_file(std::filesystem::path(std::u8string(path.begin(), path.end())), ec)) continue;
    if (TTF_Font* font = Ttf().OpenFont(path.c_str(), kFontPointSize)) return FontPtr(font);
  }
  return nullptr;
}

}  // namespace

void FontDeleter::operator()(TTF_Font* font) const {
  if (font) Ttf().CloseFont(font);
}

SdlFont::SdlFont(bool bold) {
  if (bold) font_ = OpenFace(kBoldFile);
  // Reached by each regular font, and by a bold one whose own file did not open; only the latter
  // needs the bold style set.
  if (!font_) {
    font_ = OpenFace(kRegularFile);
    if (!font_) throw EFOpenError(std::string(kFontFolders[0]) + kRegularFile);
    if (bold) Ttf().SetFontStyle(font_.get(), TTF_STYLE_BOLD);
  }
}

int SdlFont::LineHeight() const { return Ttf().FontHeight(font_.get()); }

int SdlFont::MeasureText(std::string_view utf8) const {
  if (utf8.empty()) return 0;
  std::string key(utf8);
  if (auto it = widths_.find(key); it != widths_.end()) return it->second;
  int w = 0;
  int h = 0;
  // A string that cannot be measured counts as 0 wide, and that 0 is cached like other widths.
  if (Ttf().SizeUTF8(font_.get(), key.c_str(), &w, &h) != 0) w = 0;
  if (widths_.size() >= kMaxWidths) widths_.clear();
  widths_.emplace(std::move(key), w);
  return w;
}

// The reference holds only until a later call empties the cache, so use it at once and do not keep
// it. A failed render yields a 0 x 0 mask, which is cached too and not retried until the cache is
// dropped.
const SdlFont::Mask& SdlFont::Render(const std::string& text) const {
  if (auto it = masks_.find(text); it != masks_.end()) return it->second;
  Mask mask;
  // Rendered in white: its alpha is the glyphs' coverage, which any colour can use.
  SurfacePtr rendered(Ttf().RenderUTF8_Blended(font_.get(), text.c_str(), SDL_Color{255, 255, 255, 255}));
  if (rendered && rendered->format->format != SDL_PIXELFORMAT_ARGB8888)
    rendered.reset(SDL_ConvertSurfaceFormat(rendered.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (rendered) {
    mask.width = rendered->w;
    mask.height = rendered->h;
    mask.alpha.resize(static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height));
    SDL_LockSurface(rendered.get());
    for (int y = 0; y < mask.height; ++y) {
      // The pitch is in bytes and may exceed width * 4, so rows are found by bytes; the mask
      // itself has no padding.
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rendered->pixels) +
                                                          static_cast<ptrdiff_t>(y) * rendered->pitch);
      uint8_t* out = mask.alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(mask.width);
      for (int x = 0; x < mask.width; ++x) out[x] = static_cast<uint8_t>(row[x] >> 24);
    }
    SDL_UnlockSurface(rendered.get());
  }
  // With 8388000 bytes held, a 3000-byte mask would make 8391000, over the limit of 8388608, so
  // everything goes first and the count restarts at 3000. A single mask above the limit is still
  // stored.
  if (mask_bytes_ + mask.alpha.size() > kMaxMaskBytes) {
    masks_.clear();
    mask_bytes_ = 0;
  }
  mask_bytes_ += mask.alpha.size();
  return masks_.emplace(text, std::move(mask)).first->second;
}

void SdlFont::DrawText(Surface& target, int x, int y, std::string_view utf8, uint32_t color,
                       const TRect& clip) const {
  if (utf8.empty()) return;
  if (Intersect(clip, target.Bounds()).Empty()) return;
  const Mask& mask = Render(std::string(utf8));
  BlendMask(target, x, y, mask.alpha.data(), mask.width, mask.height, color, clip);
}

}  // namespace tavro::platform::sdl

namespace tavro::platform {

namespace {

std::string JsonKey(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string SdlFontMetricsJson() {
  if (sdl::Ttf().Init() != 0) throw PlatformError(std::string("Cannot start SDL_ttf: ") + SDL_GetError());
  struct TtfQuit {
    // Declared before the loop's fonts, so it runs after they are closed, also when opening a face
    // throws.
    ~TtfQuit() { sdl::Ttf().Quit(); }
  } quit;
  // Every character a text file of the title can hold (code page 1252 from the space on).
  std::vector<std::string> chars;
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x7F) continue;
    std::string c = Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
    if (c != "\xEF\xBF\xBD") chars.push_back(std::move(c));
  }
  std::string out = "{\"size\": " + std::to_string(sdl::kFontPointSize);
  for (bool bold : {false, true}) {
    sdl::SdlFont font(bold);
    std::vector<int> adv;
    out += bold ? ",\n \"bold\": {\"adv\": {" : ",\n \"regular\": {\"adv\": {";
    for (size_t i = 0; i < chars.size(); ++i) {
      adv.push_back(font.MeasureText(chars[i]));
      out += (i ? ", " : "") + JsonKey(chars[i]) + ": " + std::to_string(adv.back());
    }
    out += "},\n  \"kern\": {";
    bool first = true;
    for (size_t a = 0; a < chars.size(); ++a) {
      for (size_t b = 0; b < chars.size(); ++b) {
        // With "A" and "V" 9 wide each and "AV" 17, the correction is 17 - 9 - 9 = -1. Order
        // counts, so "VA" is measured by itself. The pairs outgrow the width cache; taking single
        // advances from adv avoids measuring them again.
        const int d = font.MeasureText(chars[a] + chars[b]) - adv[a] - adv[b];
        if (d == 0) continue;
        out += (first ? "" : ", ") + JsonKey(chars[a] + chars[b]) + ": " + std::to_string(d);
        first = false;
      }
    }
    out += "}}";
  }
  return out + "\n}\n";
}

}  // namespace tavro::platform
