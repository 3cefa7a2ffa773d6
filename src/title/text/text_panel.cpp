#include "title/text/text_panel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "backend/events.h"
#include "base/cp1252.h"
#include "base/errors.h"
#include "forms/strtoint.h"
#include "replay/trace.h"
#include "system/files.h"

namespace tavro::text {

using platform::MouseButton;

namespace {

constexpr std::string_view kSeparator = "*****";

// A line that holds the five asterisks anywhere. Each asterisk is found with memchr: the
// body of a large file is mostly this test.
bool IsSeparator(std::string_view line) {
  for (size_t at = line.find('*'); at != std::string_view::npos && line.size() - at >= kSeparator.size();
       at = line.find('*', at + 1)) {
    if (line.compare(at, kSeparator.size(), kSeparator) == 0) return true;
  }
  return false;
}

// The header's settings, in the order a pass looks for them: the key's distinctive part,
// the length of the whole key, and the default.
struct HeaderKey {
  std::string_view part;
  size_t key_length;
  int32_t fallback;
};
enum Setting : size_t { kRowCount, kBoxWidth, kBoxHeight, kStartX, kStartY, kCellHeight, kSettings };
constexpr HeaderKey kHeaderKeys[kSettings] = {
    {"INES=", 6, 1},       // RowCount
    {"OXWIDTH=", 9, 566},  // BoxWidth
    {"OXHEIGHT=", 10, 231},  // BoxHeight
    {"ARTX=", 7, 38},      // StartX
    {"ARTY=", 7, 166},     // StartY
    {"ELLHEIGHT=", 11, 700},  // CellHeight
};

// Characters 0 to 32 removed at both ends.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

int32_t HeaderValue(std::string_view line, size_t key_length) {
  const std::string_view trimmed = Trim(line);
  const std::string value(trimmed.size() > key_length ? trimmed.substr(key_length) : std::string_view{});
  try {
    return platform::StrToInt(value);
  } catch (const platform::EConvertError&) {
    // The message box shows UTF-8; the file is code page 1252.
    throw platform::EConvertError::NotAnInteger(platform::Cp1252ToUtf8(value));
  }
}

int32_t ToInt32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// ---- TListBox

void TListBox::LoadFromFile(const std::string& path) {
  Clear();
  bytes_ = platform::ReadFileBytes(path, platform::kMaxTextBytes);
  const char* text = reinterpret_cast<const char*>(bytes_.data());
  size_t size = bytes_.size();
  if (size == 0) return;
  if (const void* nul = std::memchr(text, '\0', size)) size = static_cast<size_t>(static_cast<const char*>(nul) - text);
  const char* end = text + size;
  auto next = [end](const char* from, char c) {
    const void* hit = std::memchr(from, c, static_cast<size_t>(end - from));
    return hit ? static_cast<const char*>(hit) : end;
  };
  // The next CR and the next LF, each found by memchr and kept until the reader passes it.
  const char* cr = next(text, '\r');
  const char* lf = next(text, '\n');
  const char* p = text;
  while (p < end) {
    if (cr < p) cr = next(p, '\r');
    if (lf < p) lf = next(p, '\n');
    const char* stop = std::min(cr, lf);
    lines_.push_back(Span{static_cast<size_t>(p - text), std::min(static_cast<size_t>(stop - p), kMaxLineLength)});
    if (stop == end) break;
    p = stop + ((*stop == '\r' && stop + 1 < end && stop[1] == '\n') ? 2 : 1);
  }
}

void TListBox::Clear() {
  bytes_.clear();
  lines_.clear();
  items_.clear();
  first_ = 0;
}

size_t TListBox::Count() const { return lines_.size() - first_; }

std::string_view TListBox::Line(size_t i) const {
  if (i >= Count()) throw platform::EListError();
  const Span& span = lines_[first_ + i];
  return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + span.offset, span.length);
}

const std::string& TListBox::Item(size_t i) const {
  const std::string_view line = Line(i);
  if (items_.size() < lines_.size()) items_.resize(lines_.size());
  std::string& item = items_[first_ + i];
  item.assign(line);
  return item;
}

void TListBox::DeleteFirst() {
  if (Count() == 0) throw platform::EListError();
  ++first_;
}

// ---- TextPanel

TextPanel::TextPanel(platform::TForm& form, platform::Trace& trace) : ScrollBox1(form), form_(form), trace_(trace) {
  for (int k = 0; k < kRows; ++k) {
    TMemo& memo = memos_[static_cast<size_t>(k)];
    TPanel& panel = panels_[static_cast<size_t>(k)];
    // The form's stored font settings: bold in rows 0 to 9 and in row 19.
    memo.FontBold = k <= 9 || k == 19;
    memo.OnClick = [this](TMemo* m) { Memo1Click(m); };
    memo.OnEnter = [this](TMemo* m) { Memo1Enter(m); };
    panel.Memo = &memo;
    ScrollBox1.AddPanel(&panel);
  }
  memos_[0].OnMouseDown = [this](TMemo* m, MouseButton b) { Memo1MouseDown(m, b); };
  form.AddChild(&ScrollBox1);
}

TextPanel::~TextPanel() { form_.RemoveChild(&ScrollBox1); }

bool TextPanel::Visible() const { return ScrollBox1.Visible(); }
void TextPanel::SetVisible(bool visible) { ScrollBox1.SetVisible(visible); }
int32_t TextPanel::Tag() const { return ScrollBox1.Tag; }

void TextPanel::SetAllMemoColorsBlack() {
  for (TMemo& memo : memos_) memo.FontColor = clBlack;
  form_.CanvasChanged();
}

void TextPanel::ShowText(const std::string& Name) {
  trace_.Line("text " + Name);
  file_name_.clear();
  SetupScroller(platform::JoinPath(TextDir, Name));
  file_name_ = Name;
  SetVisible(true);
}

void TextPanel::ShowTextNavy(const std::string& Name) {
  ShowText(Name);
  TextRows_[0].Memo->FontColor = clNavy;
  form_.CanvasChanged();
  if (OnShown) OnShown();
}

void TextPanel::ShowTextList(const std::string& Name) {
  ShowText(Name);
  TextRows_[0].Memo->FontColor = clBlack;
  ResetRowLooks();
  if (OnShown) OnShown();
}

std::vector<std::string> TextPanel::RowLines(int k) const {
  if (k < 0 || k > LastRow_ || k >= kRows) return {};
  return TextRows_[static_cast<size_t>(k)].Memo->Lines();
}

PanelText ReadPanelText(TListBox& buffer, const std::string& path) {
  struct Empty {
    TListBox& b;
    ~Empty() { b.Clear(); }
  } empty{buffer};
  buffer.LoadFromFile(path);
  int32_t row_count = kHeaderKeys[kRowCount].fallback;
  // The header as SetupScroller reads it: every value must be a number the panel takes.
  while (!IsSeparator(buffer.Line(0))) {
    bool took = false;
    for (size_t s = 0; s < kSettings; ++s) {
      const std::string_view line = buffer.Line(0);
      if (line.find(kHeaderKeys[s].part) == std::string_view::npos) continue;
      const int32_t v = HeaderValue(line, kHeaderKeys[s].key_length);
      if (s == kRowCount) row_count = v;
      buffer.DeleteFirst();
      took = true;
    }
    if (!took) buffer.DeleteFirst();
  }
  buffer.DeleteFirst();
  std::vector<std::vector<std::string>> rows(TextPanel::kLastTextRow + 1);
  size_t row = 0;
  auto drop_empty = [](std::vector<std::string>& lines) {
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l.empty(); }), lines.end());
  };
  for (size_t i = 0; i < buffer.Count(); ++i) {
    const std::string_view line = buffer.Line(i);
    if (IsSeparator(line)) {
      if (row < static_cast<size_t>(TextPanel::kLastTextRow)) drop_empty(rows[row++]);
    } else {
      rows[row].emplace_back(line);
    }
  }
  // Only the rows the panel shows; row 44 never holds text.
  rows.resize(static_cast<size_t>(std::clamp<int32_t>(row_count, 0, TextPanel::kRows)));
  return PanelText{std::move(rows)};
}

void TextPanel::SetupScroller(const std::string& FileName) {
  // Whatever the load gets to, the window shows it.
  struct Repaint {
    platform::TForm& form;
    ~Repaint() { form.CanvasChanged(); }
  } repaint{form_};

  PrepareTextRows();
  ClearTextRows();
  ListBox1.Clear();
  ListBox1.LoadFromFile(FileName);

  int32_t settings[kSettings];
  for (size_t s = 0; s < kSettings; ++s) settings[s] = kHeaderKeys[s].fallback;

  // The header: passes over the settings in their order, each looking at the buffer's
  // first line as it is at that moment. A pass that takes nothing has a line with no
  // key before it; that line is dropped, or the passes would never end.
  while (!IsSeparator(ListBox1.Line(0))) {
    bool took = false;
    for (size_t s = 0; s < kSettings; ++s) {
      const std::string_view line = ListBox1.Line(0);
      if (line.find(kHeaderKeys[s].part) == std::string_view::npos) continue;
      settings[s] = HeaderValue(line, kHeaderKeys[s].key_length);
      ListBox1.DeleteFirst();
      took = true;
    }
    if (!took) ListBox1.DeleteFirst();
  }

  // A row count outside 0 to 45 is clamped to that range.
  LastRow_ = std::clamp<int32_t>(settings[kRowCount], 0, kRows) - 1;
  CellHeight_ = settings[kCellHeight];
  ScrollBox1.SetBounds(settings[kStartX], settings[kStartY], settings[kBoxWidth], settings[kBoxHeight]);
  LayOutTextRows();
  ListBox1.DeleteFirst();  // the separator line that ended the header

  int row = 0;
  const size_t count = ListBox1.Count();
  for (size_t i = 0; i < count; ++i) {
    const std::string_view line = ListBox1.Line(i);
    if (IsSeparator(line)) {
      if (row < kLastTextRow) {
        DropEmptyLines(row);
        ++row;
      }
    } else {
      AppendRowLine(row, line);
    }
  }
  ListBox1.Clear();
  ShowUsedRows();
}

void TextPanel::PrepareTextRows() {
  for (size_t k = 0; k < kRows; ++k) TextRows_[k] = TextRow{&panels_[k], &memos_[k], 0};
  for (size_t k = 0; k < kRows - 1; ++k) {
    TextRow& row = TextRows_[k];
    row.Panel->Top = 0;
    row.Memo->Ctl3D = false;
    row.Memo->ReadOnly = true;
    row.Memo->BorderStyle = TBorderStyle::bsNone;
    row.Memo->Color = clSilver;
    row.Value = static_cast<int32_t>(k);
  }
}

void TextPanel::ClearTextRows() {
  for (TextRow& row : TextRows_) row.Memo->Clear();
}

void TextPanel::LayOutTextRows() {
  ScrollBox1.SetVertPosition(0);
  const int32_t width = ToInt32(int64_t{ScrollBox1.Width()} - 20);
  int64_t top = 1;
  for (size_t k = 0; k < kRows; ++k) {
    TPanel& panel = *TextRows_[k].Panel;
    if (k > 0) top = TextRows_[k - 1].Panel->Top + CellHeight_ + 1;
    panel.Top = top;
    panel.Left = 0;
    panel.Width = width;
    panel.Height = CellHeight_;
  }
}

void TextPanel::AppendRowLine(int Row, std::string_view Line) { TextRows_[static_cast<size_t>(Row)].Memo->AddLine(Line); }

void TextPanel::DropEmptyLines(int Row) { TextRows_[static_cast<size_t>(Row)].Memo->DeleteEmptyLines(); }

void TextPanel::ShowUsedRows() {
  ScrollBox1.SetVertPosition(0);
  for (int k = LastRow_ + 1; k < kRows; ++k) {
    TextRow& row = TextRows_[static_cast<size_t>(k)];
    row.Panel->Top = 0;
    row.Panel->Visible = false;
    row.Memo->Visible = false;
  }
  for (int k = 0; k <= LastRow_; ++k) {
    TextRow& row = TextRows_[static_cast<size_t>(k)];
    row.Panel->Visible = true;
    row.Memo->Visible = true;
  }
}

void TextPanel::ResetRowLooks() {
  for (TextRow& row : TextRows_) {
    if (!row.Panel || row.Panel->BevelOuter == TBevelCut::bvRaised) continue;
    row.Memo->FontColor = clBlack;
    row.Panel->BevelOuter = TBevelCut::bvRaised;
  }
  form_.CanvasChanged();
}

// ---- selection

void TextPanel::Memo1Click(TMemo* Sender) {
  const int index = FindTextRow(Sender);
  if (index == -1) return;
  ResetRowLooks();
  SelectTextRow(index);
}

void TextPanel::Memo1Enter(TMemo* /*Sender*/) {
  // A row never keeps the focus, so no caret shows and nothing can be typed into it.
  ScrollBox1.SetFocus();
}

void TextPanel::Memo1MouseDown(TMemo* /*Sender*/, MouseButton /*Button*/) {
  // Bound to Memo1 and empty: a press on a row has no effect of its own.
}

int TextPanel::FindTextRow(const TMemo* Memo) const {
  int found = -1;
  if (!Memo) return found;
  for (int k = 0; k < kRows; ++k) {
    if (TextRows_[static_cast<size_t>(k)].Memo == Memo) found = k;
  }
  return found;
}

int TextPanel::SelectedRow() const {
  for (int k = 0; k <= LastRow_ && k < kRows; ++k) {
    const TextRow& row = TextRows_[static_cast<size_t>(k)];
    if (row.Panel && row.Panel->Visible && row.Panel->BevelOuter == TBevelCut::bvLowered) return k;
  }
  return -1;
}

bool TextPanel::KeyDown(int key) {
  if (!Visible()) return false;
  switch (key) {
    case platform::kKeyUp:
    case platform::kKeyDown: {
      if (LastRow_ < 0) return true;
      const int from = SelectedRow();
      int to = from < 0 ? 0 : from + (key == platform::kKeyUp ? -1 : 1);
      to = std::clamp(to, 0, static_cast<int>(LastRow_));
      if (to == from) return true;  // already the first or the last row
      SelectRow(to);
      if (OnRowMoved) OnRowMoved(to);
      return true;
    }
    case platform::kKeyPageUp: ScrollBox1.ScrollPages(-1); return true;
    case platform::kKeyPageDown: ScrollBox1.ScrollPages(1); return true;
    case platform::kKeyHome: ScrollBox1.ScrollToTop(); return true;
    case platform::kKeyEnd: ScrollBox1.ScrollToEnd(); return true;
    default: return false;
  }
}

void TextPanel::SelectRow(int Index) {
  if (Index < 0 || Index > LastRow_ || Index >= kRows) return;
  Memo1Click(TextRows_[static_cast<size_t>(Index)].Memo);
  ScrollBox1.ScrollIntoView(*TextRows_[static_cast<size_t>(Index)].Panel);
}

void TextPanel::SelectTextRow(int Index) {
  if (Index < 0 || Index >= kRows || !TextRows_[static_cast<size_t>(Index)].Panel) throw platform::EListError();
  TextRow& row = TextRows_[static_cast<size_t>(Index)];
  row.Panel->BevelOuter = TBevelCut::bvLowered;
  row.Memo->FontColor = clNavy;
  row.Memo->SelStart = 0;
  row.Memo->SelLength = 0;
  ScrollBox1.SetFocus();
  ScrollBox1.Tag = row.Value;
  form_.CanvasChanged();
}

}  // namespace tavro::text
