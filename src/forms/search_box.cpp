// The search box, drawn inside the window as the message boxes are: a caption bar, the line
// typed into, the count and the list of hits, each with its heading and its line, the found
// part marked.
#include "forms/search_box.h"

#include <algorithm>
#include <string>

#include "forms/application.h"
#include "forms/box_chrome.h"

namespace tavro::platform {
namespace {

constexpr TRect kBoxRect{40, 40, 600, 440};
constexpr int kFieldHeight = 22;
constexpr int kHitHeight = 36;
constexpr int kHitsShown = 8;
// Typing beyond this many bytes is ignored: no heading or line is longer.
constexpr size_t kMaxQueryBytes = 256;
constexpr uint32_t kSelected = 0x000080;
constexpr uint32_t kMark = 0xFFFF00;
constexpr const char* kCaption = "Search";

// Every UTF-8 byte after a character's first has the top bits 10: 0xA9 masks to 0x80, while the
// lead byte 0xC3 masks to 0xC0.
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The start of the character before `at` (UTF-8).
size_t PreviousChar(const std::string& s, size_t at) {
  while (at > 0 && Continuation(s[--at])) {
  }
  return at;
}

SearchBoxState Layout() {
  SearchBoxState s;
  s.rect = kBoxRect;
  const int top = s.rect.Top + 3 + kBoxCaptionHeight + 10;
  s.field = {s.rect.Left + 12, top, s.rect.Right - 12, top + kFieldHeight};
  // Leaves a 15 pixel strip for the count between the field and the list, with 6 pixels above it
  // and 4 below.
  const int list_top = s.field.Bottom + 6 + 15 + 4;
  s.list = {s.rect.Left + 12, list_top, s.rect.Right - 12, list_top + kHitsShown * kHitHeight + 4};
  return s;
}

}  // namespace

int SearchBoxState::RowsShown() { return kHitsShown; }

TRect SearchBoxState::HitRect(int i) const {
  // A hit scrolled out of view or an index past the last hit gets an empty rectangle, so SearchBox
  // can try all eight rows even when fewer are filled.
  if (i < first_shown || i >= first_shown + kHitsShown || i >= static_cast<int>(hits.size())) return {};
  const int top = list.Top + 2 + (i - first_shown) * kHitHeight;
  return {list.Left + 2, top, list.Right - 2, top + kHitHeight};
}

// Returns the index of the chosen hit within the last search's results, or -1 when the box is
// closed without a choice.
int Application::SearchBox(SearchBoxClient& client) {
  search_ = Layout();
  // Refers into search_, so search_ must stay set until the loop and its callbacks are done.
  SearchBoxState& s = *search_;
  auto changed = [&](SearchBoxClient::Change what) {
    if (client.OnChange) client.OnChange(s, what);
  };
  // Every edit of the query searches afresh and selects the first hit. An empty query skips the
  // search but still reports Found, with no hits and -1 selected.
  auto find = [&] {
    s.hits.clear();
    if (!s.query.empty() && client.Find) s.hits = client.Find(s.query);
    s.selected = s.hits.empty() ? -1 : 0;
    s.first_shown = 0;
    changed(SearchBoxClient::Change::Found);
  };
  auto select = [&](int to) {
    if (s.hits.empty()) return;
    // Steps beyond either end stop at it: with 20 hits, Page Down from 17 lands on 19.
    to = std::clamp(to, 0, static_cast<int>(s.hits.size()) - 1);
    if (to == s.selected) return;
    s.selected = to;
    // Scrolls no further than needed: with hits 0 to 7 in view, moving to 8 makes first_shown 1.
    if (to < s.first_shown) s.first_shown = to;
    if (to >= s.first_shown + kHitsShown) s.first_shown = to - kHitsShown + 1;
    changed(SearchBoxClient::Change::Moved);
  };
  // Stays on for the whole loop; all ways out of it lead to the matching call below.
  backend_.SetTextInput(true);
  Present();
  RefreshPointer();
  changed(SearchBoxClient::Change::Opened);
  std::optional<int> result;
  // An index into hits, not a row on screen, so it still names the same hit after the list
  // scrolls.
  int pressed = -1;
  while (!result) {
    if (terminated_) {
      result = -1;
      break;
    }
    std::optional<Event> e = NextModalEvent(LoopKind::SearchBox);
    if (!e) continue;
    switch (e->type) {
      case EventType::Text: {
        // Control characters are nothing one searches for (nor anything a line could show).
        std::string typed;
        // The cast matters where char is signed: bytes of 0x80 and up, which make up accented
        // letters, would compare as negative and be dropped.
        for (char c : e->text)
          if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) typed += c;
        // Input that would pass the limit is dropped whole, so no character is cut in half: at 255
        // bytes a two-byte letter is refused, a plain one still fits.
        if (typed.empty() || s.query.size() + typed.size() > kMaxQueryBytes) break;
        s.query += typed;
        find();
        break;
      }
      case EventType::Key:
        switch (e->key) {
          case kKeyBackspace:
            if (s.query.empty()) break;
            // Removes all bytes of the last character, not just one.
            s.query.erase(PreviousChar(s.query, s.query.size()));
            find();
            break;
          case kKeyUp: select(s.selected - 1); break;
          case kKeyDown: select(s.selected + 1); break;
          case kKeyPageUp: select(s.selected - kHitsShown); break;
          case kKeyPageDown: select(s.selected + kHitsShown); break;
          case kKeyHome: select(0); break;
          case kKeyEnd: select(static_cast<int>(s.hits.size()) - 1); break;
          case kKeyEnter:
            // Without hits selected is -1, and Enter leaves the box open.
            if (s.selected >= 0) result = s.selected;
            break;
          case kKeyEscape: result = -1; break;
          default: break;  // the letters come as text
        }
        break;
      case EventType::Quit:
        // Closing the window closes the box first; the close request then reaches the title.
        result = -1;
        quit_reposted_ = true;
        break;
      case EventType::Expose:
        if (form_) form_->InvalidateAll();
        break;
      case EventType::MouseMove:
        if (form_) form_->TrackPointer({e->x, e->y});
        break;
      case EventType::MouseWheel: {
        if (form_) form_->TrackPointer({e->x, e->y});
        const int last_first = std::max(0, static_cast<int>(s.hits.size()) - kHitsShown);
        // The wheel moves the view but not the selection, which may go out of sight until a key
        // moves it. With 20 hits first_shown stops at 12, so the last page stays full.
        s.first_shown = std::clamp(s.first_shown - e->wheel, 0, last_first);
        break;
      }
      case EventType::MouseDown:
        if (form_) form_->TrackPointer({e->x, e->y});
        pressed = -1;
        if (e->button != MouseButton::Left) break;
        for (int i = s.first_shown; i < s.first_shown + kHitsShown; ++i)
          if (s.HitRect(i).ContainsPixel(e->x, e->y)) pressed = i;
        if (pressed >= 0) select(pressed);
        break;
      case EventType::MouseUp:
        if (form_) form_->TrackPointer({e->x, e->y});
        // The rectangle is worked out anew, so if the list scrolled since the press, the release
        // must be where the hit lies now.
        if (pressed >= 0 && s.HitRect(pressed).ContainsPixel(e->x, e->y)) result = pressed;
        pressed = -1;
        break;
      default:
        break;
    }
  }
  backend_.SetTextInput(false);
  // Drawn over the window's picture only: closing it leaves the screen exactly as it was.
  search_.reset();
  // Asks for a new presentation, without which the closed box could stay on show.
  if (form_) form_->CanvasChanged();
  return *result;
}

// Needs search_ to be set, and draws only from that state without changing it.
void Application::DrawSearch(Surface& out) {
  const SearchBoxState& s = *search_;
  const Font& font = backend_.GetFont(false);
  const Font& bold = backend_.GetFont(true);
  DrawBoxFrame(out, s.rect, bold, kCaption);

  // The line typed into, with its caret at the end.
  out.FillRect(s.field, kWhite);
  Bevel(out, s.field, false);
  const TRect inside{s.field.Left + 4, s.field.Top + 2, s.field.Right - 4, s.field.Bottom - 2};
  const int text_y = s.field.Top + (kFieldHeight - font.LineHeight()) / 2;
  // A text longer than the line shows its end, where the typing is.
  const int overflow = std::max(0, font.MeasureText(s.query) - inside.Width() + 3);
  // For a text of 600 pixels in the 528 of the field, overflow is 75 and caret_x is 56 - 75 + 600
  // = 581; the bar at 582 still falls inside the edge at 584.
  const int caret_x = inside.Left - overflow + font.MeasureText(s.query);
  font.DrawText(out, inside.Left - overflow, text_y, s.query, kBlack, inside);
  out.FillRect(Intersect({caret_x + 1, inside.Top + 1, caret_x + 2, inside.Bottom - 1}, inside), kBlack);

  std::string count;
  // Before anything is typed the line stays blank rather than claiming that nothing was found.
  if (!s.query.empty()) count = s.hits.empty() ? "Nothing found" : std::to_string(s.hits.size()) + " found";
  font.DrawText(out, s.field.Left, s.field.Bottom + 5, count, kBlack, s.rect);

  out.FillRect(s.list, kWhite);
  Bevel(out, s.list, false);
  for (int i = s.first_shown; i < s.first_shown + kHitsShown && i < static_cast<int>(s.hits.size()); ++i) {
    // A hit's mark_begin must not exceed its line's length, since substr throws beyond the end; a
    // mark_length that runs over is cut just below.
    const SearchHit& hit = s.hits[static_cast<size_t>(i)];
    const TRect r = s.HitRect(i);
    const bool selected = i == s.selected;
    if (selected) out.FillRect(r, kSelected);
    const uint32_t ink = selected ? kWhite : kBlack;
    const TRect clip{r.Left + 4, r.Top, r.Right - 4, r.Bottom};
    bold.DrawText(out, clip.Left, r.Top + 2, hit.heading, ink, clip);
    // The line from far enough on that its mark is in view.
    const size_t mark_end = std::min(hit.line.size(), hit.mark_begin + hit.mark_length);
    size_t from = 0;
    std::string lead;
    // Keeps the width of "MM" free, so that something of the text after the mark shows too.
    if (font.MeasureText(hit.line.substr(0, mark_end)) > clip.Width() - font.MeasureText("MM")) {
      // Goes back up to eight whole characters before the mark, so that it appears with some
      // context.
      size_t at = hit.mark_begin;
      for (int k = 0; k < 8 && at > 0; ++k) at = PreviousChar(hit.line, at);
      from = at;
      lead = "\u2026";
    }
    const std::string before = lead + hit.line.substr(from, hit.mark_begin - from);
    const std::string marked = hit.line.substr(hit.mark_begin, mark_end - hit.mark_begin);
    const std::string after = hit.line.substr(mark_end);
    const int y = r.Top + 2 + bold.LineHeight() + 2;
    int x = clip.Left;
    font.DrawText(out, x, y, before, ink, clip);
    x += font.MeasureText(before);
    const int w = font.MeasureText(marked);
    // The mark keeps its own ground in a selected row as well, which is why its text is drawn in
    // black rather than in ink.
    out.FillRect(Intersect({x, y, x + w, y + font.LineHeight()}, clip), kMark);
    font.DrawText(out, x, y, marked, kBlack, clip);
    font.DrawText(out, x + w, y, after, ink, clip);
  }
}

}  // namespace tavro::platform
