#include "backend/web/web_font.h"

#include <emscripten.h>

#include <algorithm>

// The pen positions of a string's characters, laid out as the desktop lays it out: from
// the desktop's own metrics where the page has them (font-metrics.json, written by the
// export: each character's width and the correction for each pair), else from the canvas,
// each advance rounded to a whole pixel as hinting does. Returns the width.
EM_JS(int, tavro_text_layout, (const char* utf8, int bold, int size), {
  const t = Module.tavroText || (Module.tavroText = {
    ctx: document.createElement("canvas").getContext("2d", {willReadFrequently: true}),
    advances: new Map(), layouts: new Map()
  });
  const s = UTF8ToString(utf8);
  const font = (bold ? "bold " : "") + size + "px TavroSans";
  const key = font + "\u0000" + s;
  let l = t.layouts.get(key);
  if (!l) {
    const metrics = Module.tavroFontMetrics && Module.tavroFontMetrics.size === size
        ? Module.tavroFontMetrics[bold ? "bold" : "regular"] : null;
    t.ctx.font = font;
    const adv = c => {
      if (metrics && metrics.adv[c] !== undefined) return metrics.adv[c];
      const k = font + c;
      let a = t.advances.get(k);
      if (a === undefined) { a = Math.round(t.ctx.measureText(c).width); t.advances.set(k, a); }
      return a;
    };
    const kern = (a, b) => (metrics && metrics.kern[a + b]) || 0;
    const chars = Array.from(s);
    const xs = [];
    let pen = 0;
    for (let i = 0; i < chars.length; ++i) {
      xs.push(pen);
      pen += adv(chars[i]);
      if (i + 1 < chars.length) pen += kern(chars[i], chars[i + 1]);
    }
    l = {chars: chars, xs: xs, width: Math.max(0, pen)};
    if (t.layouts.size > 4096) t.layouts.clear();
    t.layouts.set(key, l);
  }
  Module.tavroLastLayout = l;
  return l.width;
});

// Draws the last laid-out string in white into a w x h canvas with the pen starting at
// `left`, and copies its coverage (alpha) into out.
EM_JS(void, tavro_text_render, (int bold, int size, int ascent, int w, int h, int left, unsigned char* out), {
  const l = Module.tavroLastLayout;
  const c = Module.tavroTextCanvas || (Module.tavroTextCanvas = document.createElement("canvas"));
  if (c.width < w) c.width = w;
  if (c.height < h) c.height = h;
  const ctx = c.getContext("2d", {willReadFrequently: true});
  ctx.clearRect(0, 0, c.width, c.height);
  ctx.font = (bold ? "bold " : "") + size + "px TavroSans";
  ctx.fillStyle = "#fff";
  ctx.textBaseline = "alphabetic";
  for (let i = 0; i < l.chars.length; ++i) ctx.fillText(l.chars[i], left + l.xs[i], ascent);
  const data = ctx.getImageData(0, 0, w, h).data;
  for (let i = 0, n = w * h; i < n; ++i) HEAPU8[out + i] = data[4 * i + 3];
});

namespace tavro::platform::web {
namespace {

// Room for glyphs that reach past the pen's start or the last advance (italic-like
// overhangs, the bold face's wider strokes).
constexpr int kOverhang = 3;
constexpr size_t kMaxMaskBytes = size_t{8} << 20;
constexpr size_t kMaxWidths = 8192;

}  // namespace

int WebFont::MeasureText(std::string_view utf8) const {
  if (utf8.empty()) return 0;
  std::string key(utf8);
  if (auto it = widths_.find(key); it != widths_.end()) return it->second;
  const int w = tavro_text_layout(key.c_str(), bold_ ? 1 : 0, kFontPixelSize);
  if (widths_.size() >= kMaxWidths) widths_.clear();
  widths_.emplace(std::move(key), w);
  return w;
}

const WebFont::Mask& WebFont::Render(const std::string& text) const {
  if (auto it = masks_.find(text); it != masks_.end()) return it->second;
  Mask mask;
  const int width = tavro_text_layout(text.c_str(), bold_ ? 1 : 0, kFontPixelSize);
  mask.left = kOverhang;
  mask.width = width + 2 * kOverhang;
  mask.height = kLineHeight;
  mask.alpha.resize(static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height));
  tavro_text_render(bold_ ? 1 : 0, kFontPixelSize, kAscent, mask.width, mask.height, mask.left, mask.alpha.data());
  if (mask_bytes_ + mask.alpha.size() > kMaxMaskBytes) {
    masks_.clear();
    mask_bytes_ = 0;
  }
  mask_bytes_ += mask.alpha.size();
  return masks_.emplace(text, std::move(mask)).first->second;
}

void WebFont::DrawText(Surface& target, int x, int y, std::string_view utf8, uint32_t color, const TRect& clip) const {
  if (utf8.empty()) return;
  if (Intersect(clip, target.Bounds()).Empty()) return;
  const Mask& mask = Render(std::string(utf8));
  BlendMask(target, int64_t{x} - mask.left, y, mask.alpha.data(), mask.width, mask.height, color, clip);
}

}  // namespace tavro::platform::web
