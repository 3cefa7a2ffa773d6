// The modal message boxes, drawn inside the window: a caption bar, the icon, the wrapped text
// and the buttons, on the face colour of the time.
#include "forms/application.h"
#include "forms/box_chrome.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tavro::platform {
namespace {

constexpr int kBoxWidth = 360;
constexpr int kBoxMinHeight = 140;
constexpr int kButtonWidth = 76;
constexpr int kButtonHeight = 24;
constexpr int kFocusInset = 3;  // the focus frame, this far inside a button's edge

// Splits text into lines that fit `width` pixels, breaking at spaces.
std::vector<std::string> Wrap(const Font& font, const std::string& text, int width) {
  // Here line holds the words already placed and word the one being read. If only "ab" fits, the
  // text "ab cd" pushes "ab" at the second flush and leaves "cd" in line.
  std::vector<std::string> lines;
  std::string line, word;
  auto flush_word = [&] {
    // Runs of spaces flush an empty word, so they shrink to a single space, and leading ones
    // vanish.
    if (word.empty()) return;
    std::string candidate = line.empty() ? word : line + " " + word;
    // A word wider than the limit gets a line to itself, uncut; without the test for an empty line
    // it would push a blank line before it.
    if (!line.empty() && font.MeasureText(candidate) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    word.clear();
  };
  // A newline pushes the line even when it is empty, so "a\n\nb" keeps its blank line in the
  // middle.
  for (char c : text) {
    if (c == ' ') flush_word();
    else if (c == '\n') { flush_word(); lines.push_back(line); line.clear(); }
    else word += c;
  }
  flush_word();
  // An empty text still yields one line, while a newline at the very end adds none.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

// Runs its own event loop, so the caller stands still until a key, a button, an answer or the end
// of the application yields a result.
MsgResult Application::MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                                  MsgButtons buttons) {
  trace_.Line("message " + text);
  const Font& font = backend_.GetFont(false);
  // DrawBox wraps again with the same font and the same 270 pixels; the two must agree, or the
  // height reserved below would not match the lines drawn.
  std::vector<std::string> lines = Wrap(font, text, kBoxWidth - 90);
  int height = std::max(kBoxMinHeight, kBoxCaptionHeight + 24 + static_cast<int>(lines.size()) * font.LineHeight() + 24 + kButtonHeight + 16);
  Box box;
  box.text = text;
  box.caption = caption;
  box.icon = icon;
  box.buttons = buttons;
  // Centred in the window: 140 to 500 across and, at the minimum height, 170 to 310 down.
  box.rect = {(kWindowWidth - kBoxWidth) / 2, (kWindowHeight - height) / 2, (kWindowWidth + kBoxWidth) / 2,
              (kWindowHeight - height) / 2 + height};
  int by = box.rect.Bottom - 12 - kButtonHeight;
  int cx = (box.rect.Left + box.rect.Right) / 2;
  if (buttons == MsgButtons::OK) {
    box.ok = {cx - kButtonWidth / 2, by, cx + kButtonWidth / 2, by + kButtonHeight};
  } else {
    // Around the centre at 320, OK spans 238 to 314 and Cancel 326 to 402.
    box.ok = {cx - kButtonWidth - 6, by, cx - 6, by + kButtonHeight};
    box.cancel = {cx + 6, by, cx + 6 + kButtonWidth, by + kButtonHeight};
  }
  auto saved = std::move(box_);  // a box inside a box (an error while one shows) stacks
  box_ = box;
  // With a single button there is nothing to refuse, so Escape, closing the window and termination
  // all answer OK.
  const MsgResult escape = buttons == MsgButtons::OK ? MsgResult::OK : MsgResult::Cancel;
  std::optional<MsgResult> result;
  // The button the left press began on, as a pointer into box_, or null when no press is held.
  TRect* pressed = nullptr;
  Present();
  RefreshPointer();
  if (OnBoxShown) OnBoxShown(*box_);
  while (!result) {
    if (terminated_) {
      result = escape;
      break;
    }
    std::optional<Event> e = NextModalEvent(LoopKind::MessageBox);
    // The wait can end without an event; going round again rechecks terminated_.
    if (!e) continue;
    switch (e->type) {
      case EventType::Key:
        if (e->key == kKeyEnter || e->key == kKeySpace) {
          result = box_->focus;
        } else if (e->key == kKeyEscape) {
          result = escape;
        } else if ((e->key == kKeyTab || e->key == kKeyShiftTab) && buttons == MsgButtons::OKCancel) {
          // Two buttons: either way round is the other one.
          box_->focus = box_->focus == MsgResult::OK ? MsgResult::Cancel : MsgResult::OK;
        }
        break;
      case EventType::Answer:
        // Any number other than 2 means OK, and so does 2 on a box that has no Cancel button.
        result = (e->answer == 2 && buttons == MsgButtons::OKCancel) ? MsgResult::Cancel : MsgResult::OK;
        break;
      case EventType::Quit:
        // Closing the window closes the box first; the close request then reaches the title.
        result = escape;
        quit_reposted_ = true;
        break;
      case EventType::Expose:
        if (form_) form_->InvalidateAll();
        break;
      case EventType::MouseMove:
        // The position is recorded but not passed to DispatchMouse, so this loop gives Image1 and
        // the children no mouse input.
        if (form_) form_->TrackPointer({e->x, e->y});
        break;
      case EventType::MouseDown:
        if (form_) form_->TrackPointer({e->x, e->y});
        if (e->button != MouseButton::Left) break;
        if (box_->ok.ContainsPixel(e->x, e->y)) pressed = &box_->ok;
        else if (buttons == MsgButtons::OKCancel && box_->cancel.ContainsPixel(e->x, e->y)) pressed = &box_->cancel;
        break;
      case EventType::MouseUp:
        if (form_) form_->TrackPointer({e->x, e->y});
        // Only a release on the button first pressed counts, so dragging off it backs out of the
        // choice.
        if (pressed && pressed->ContainsPixel(e->x, e->y)) result = pressed == &box_->ok ? MsgResult::OK : MsgResult::Cancel;
        pressed = nullptr;
        break;
      default:
        break;
    }
  }
  // Copied first, because the next line replaces box_ with the outer box or with nothing.
  TRect covered = box_->rect;
  box_ = std::move(saved);
  // The window system repaints what the box covered.
  if (form_) form_->Invalidate(covered);
  return *result;
}

// The caller must make sure that box_ holds a box.
void Application::DrawBox(Surface& out) {
  const Box& b = *box_;
  const Font& font = backend_.GetFont(false);
  const Font& bold = backend_.GetFont(true);
  const TRect bar = DrawBoxFrame(out, b.rect, bold, b.caption);
  // The icon: a yellow warning triangle or a red error disc, 32 pixels.
  int ix = b.rect.Left + 20, iy = bar.Bottom + 16;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      bool inside;
      if (b.icon == MsgIcon::Warning) {
        // The triangle widens by two pixels every second row: row 0 has half 1 and fills x 15 and
        // 16, row 31 has half 16 and fills all 32.
        int half = y / 2 + 1;
        inside = x >= 16 - half && x < 16 + half;
      } else {
        // Doubled coordinates put the centre between pixels 15 and 16 without fractions. At y =
        // 15, x = 0 gives 961 + 1 and stays out, while x = 1 gives 841 + 1 and is filled.
        int dx = 2 * x - 31, dy = 2 * y - 31;
        inside = dx * dx + dy * dy <= 31 * 31;
      }
      if (inside) out.Set(ix + x, iy + y, b.icon == MsgIcon::Warning ? 0xFFD800 : 0xD00000);
    }
  }
  const char* mark = b.icon == MsgIcon::Warning ? "!" : "X";
  uint32_t mark_color = b.icon == MsgIcon::Warning ? kBlack : kWhite;
  bold.DrawText(out, ix + 16 - bold.MeasureText(mark) / 2, iy + 18 - bold.LineHeight() / 2, mark, mark_color, b.rect);
  std::vector<std::string> lines = Wrap(font, b.text, kBoxWidth - 90);
  int ty = bar.Bottom + 20;
  // The clip is 288 pixels wide, more than the 270 used for wrapping, so only an overlong word is
  // cut at the right.
  TRect text_clip{b.rect.Left + 64, bar.Bottom, b.rect.Right - 8, b.ok.Top - 4};
  for (const auto& line : lines) {
    font.DrawText(out, text_clip.Left, ty, line, kBlack, text_clip);
    ty += font.LineHeight();
  }
  auto button = [&](const TRect& r, const char* label, bool focused) {
    // The black edge lies one pixel outside r, so the face keeps its full size and matches the
    // rectangle tested for clicks.
    out.FillRect(r, kBoxFace);
    out.FillRect({r.Left - 1, r.Top - 1, r.Right + 1, r.Top}, kBlack);
    out.FillRect({r.Left - 1, r.Bottom, r.Right + 1, r.Bottom + 1}, kBlack);
    out.FillRect({r.Left - 1, r.Top, r.Left, r.Bottom}, kBlack);
    out.FillRect({r.Right, r.Top, r.Right + 1, r.Bottom}, kBlack);
    Bevel(out, r, true);
    font.DrawText(out, (r.Left + r.Right - font.MeasureText(label)) / 2, r.Top + (r.Height() - font.LineHeight()) / 2,
                  label, kBlack, r);
    // The focus: a dotted frame inside the bevel, around the label.
    if (focused) out.DottedFrame({r.Left + kFocusInset, r.Top + kFocusInset, r.Right - kFocusInset, r.Bottom - kFocusInset});
  };
  button(b.ok, "OK", b.focus == MsgResult::OK);
  if (b.buttons == MsgButtons::OKCancel) button(b.cancel, "Cancel", b.focus == MsgResult::Cancel);
}

}  // namespace tavro::platform
