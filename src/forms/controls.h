// The controls of the text panel: the row panels (TPanel), the read-only row memos (TMemo)
// and the scroll box that holds them (TScrollBox), a child window of the form with its
// own vertical scroll bar.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/events.h"
#include "backend/font.h"
#include "base/geometry.h"
#include "base/surface.h"
#include "forms/form.h"

namespace tavro::platform {

// The form library's colours that the panel uses.
inline constexpr uint32_t clBlack = kBlack;
inline constexpr uint32_t clNavy = kNavy;
inline constexpr uint32_t clSilver = kSilver;
inline constexpr uint32_t clWindow = kWhite;
inline constexpr uint32_t clBtnShadow = 0x808080;
inline constexpr uint32_t clBtnHighlight = kWhite;
inline constexpr uint32_t clDkGray = 0x808080;  // the scroll box's single border

enum class TBevelCut : uint8_t { bvNone, bvLowered, bvRaised };
enum class TBorderStyle : uint8_t { bsNone, bsSingle };

// A read-only memo: lines of 8-bit Windows text (code page 1252), as the files hold them,
// drawn converted to UTF-8, word-wrapped at the memo's width and cut off at its height.
// It keeps no caret and no highlighted text of its own. The text lies in one buffer, so
// that a row of a hundred thousand lines costs no allocation per line.
class TMemo {
 public:
  size_t LineCount() const { return starts_.size(); }
  // Line i as stored (code page 1252).
  std::string_view Line(size_t i) const;
  // Every line as shown (UTF-8).
  std::vector<std::string> Lines() const;
  void Clear();
  void AddLine(std::string_view line);
  // Removes every line that has no characters (a line of blanks stays).
  void DeleteEmptyLines();

  // The form's stored settings: a 3-D border in the window colour.
  bool Ctl3D = true;
  bool ReadOnly = true;
  TBorderStyle BorderStyle = TBorderStyle::bsSingle;
  uint32_t Color = clWindow;
  uint32_t FontColor = clBlack;
  bool FontBold = false;
  bool Visible = true;
  // The caret position and the length of the highlighted text.
  int32_t SelStart = 0;
  int32_t SelLength = 0;

  std::function<void(TMemo*)> OnClick;
  std::function<void(TMemo*)> OnEnter;
  std::function<void(TMemo*, MouseButton)> OnMouseDown;

  // The lines as shown at `width` pixels in `font`, at most `max_lines` of them (the
  // rest would be cut off anyway). Kept until the text, the width or the font changes.
  const std::vector<std::string>& ShownLines(const Font& font, int width, size_t max_lines) const;

 private:
  std::string text_;            // every line, one after another (code page 1252)
  std::vector<size_t> starts_;  // where each line begins in text_; it ends where the next begins
  uint64_t revision_ = 0;
  struct WrapCache {
    uint64_t revision = ~uint64_t{0};
    const Font* font = nullptr;
    int width = -1;
    size_t max_lines = 0;
    std::vector<std::string> lines;
  };
  mutable WrapCache cache_;
};

// A row panel: a one-pixel bevel around the memo that fills it. Top is in the scroll
// box's client coordinates, so it moves when the box scrolls, as a child window does.
class TPanel {
 public:
  TBevelCut BevelOuter = TBevelCut::bvRaised;
  int32_t Left = 0;
  int64_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool Visible = true;
  TMemo* Memo = nullptr;  // the memo lying on the panel (Align alClient)
};

// ScrollBox1: a single border, no colour of its own (the form's black shows where no
// row covers it), its rows as children, and a vertical scroll bar that appears when the
// shown rows reach beyond the box. The thumb tracks: the rows follow it while dragged.
class TScrollBox : public TControl {
 public:
  // Scroll steps in pixels: an arrow click, and a wheel notch.
  static constexpr int kLineStep = 8;
  static constexpr int kWheelStep = 48;
  static constexpr int kBarWidth = 16;
  static constexpr int kMinThumb = 8;
  // Auto-repeat of a held arrow or track: first delay, then each step.
  static constexpr uint32_t kRepeatDelayMs = 400;
  static constexpr uint32_t kRepeatMs = 50;
  // A finger that moves this far up or down from where it landed in the rows drags them
  // with it (and clicks no row when it lifts); less is a tap.
  static constexpr int kTouchSlop = 6;

  explicit TScrollBox(TForm& form);
  ~TScrollBox() override;
  TScrollBox(const TScrollBox&) = delete;
  TScrollBox& operator=(const TScrollBox&) = delete;

  // The rows, in order; the box draws and hit-tests them.
  void AddPanel(TPanel* panel) { panels_.push_back(panel); }
  const std::vector<TPanel*>& Panels() const { return panels_; }

  bool Visible() const override { return visible_; }
  void SetVisible(bool visible);
  TRect BoundsRect() const override;
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  int32_t Tag = 0;

  // VertScrollBar.Position: moving it moves every child by the difference. Clamped to
  // the range the shown rows give.
  int64_t VertPosition() const { return position_; }
  void SetVertPosition(int64_t position);
  // The height of what the shown rows cover, from the top of the scrolled content.
  int64_t VertRange() const;
  int64_t MaxVertPosition() const;
  bool VertBarVisible() const { return VertRange() > ViewHeight(); }

  // Window rectangles: inside the border; the part the rows show in (without the bar);
  // the bar and its parts (empty when there is no bar or no room for a thumb).
  TRect ClientRect() const;
  TRect ViewRect() const;
  TRect VertBarRect() const;
  TRect UpArrowRect() const;
  TRect DownArrowRect() const;
  TRect TrackRect() const;
  TRect ThumbRect() const;
  // The window rectangles of a panel and of the memo on it (unclipped).
  TRect PanelRect(const TPanel& panel) const;
  TRect MemoRect(const TPanel& panel) const;

  // Scrolling by keys: whole pages up (negative) or down; to the top or to the end; as
  // little as shows a row whole (its top, where it is taller than the box).
  void ScrollPages(int64_t pages);
  void ScrollToTop() { SetVertPosition(0); }
  void ScrollToEnd() { SetVertPosition(MaxVertPosition()); }
  void ScrollIntoView(const TPanel& panel);

  // Whether the keyboard's Tab has put its focus on the panel: the box then shows a dotted
  // focus frame on its border. Asked at each paint.
  std::function<bool()> ShowsKeyFocus;

  // Keyboard focus within the panel: the box itself, a memo, or nothing.
  void SetFocus();
  bool Focused() const { return focus_box_; }
  const TMemo* FocusedMemo() const { return focus_memo_; }

  void Paint(Surface& target, Backend& backend) override;
  void MouseDown(const Event& e) override;
  void MouseUp(const Event& e) override;
  void MouseMove(const Event& e) override;
  void MouseWheel(const Event& e) override;
  std::optional<TPoint> PrepareRowClick(int row) override;

 private:
  enum class Part : uint8_t { None, UpArrow, DownArrow, PageUp, PageDown, Thumb };

  int64_t ViewHeight() const;
  Part PartAt(TPoint p) const;
  TMemo* MemoAt(TPoint p) const;
  void FocusMemo(TMemo* memo);
  void StepPart(Part part);
  void RepeatStep();
  void StopPress();
  void DragThumbTo(int32_t y);
  void Changed() { form_.CanvasChanged(); }
  void PaintPanel(Surface& s, Backend& backend, const TPanel& panel, const TRect& view) const;
  void PaintBar(Surface& s) const;

  TForm& form_;
  std::vector<TPanel*> panels_;
  bool visible_ = false;
  int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  int64_t position_ = 0;
  bool focus_box_ = false;
  const TMemo* focus_memo_ = nullptr;

  // The press under way: a part of the bar, or a memo (for its click on release).
  Part pressed_ = Part::None;
  bool pressed_hot_ = false;  // the pointer is still over the pressed part
  int32_t grab_offset_ = 0;   // from the thumb's top to the pointer, while dragging
  TMemo* pressed_memo_ = nullptr;
  // A finger down in the rows: where it landed and the scroll position then; dragging once
  // it has moved kTouchSlop.
  bool touch_down_ = false;
  bool touch_drag_ = false;
  int32_t touch_y_ = 0;
  int64_t touch_position_ = 0;
  TPoint pointer_{};
  TTimer repeat_;
};

}  // namespace tavro::platform
