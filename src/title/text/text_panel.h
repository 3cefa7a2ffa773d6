// The text panel: the scroll box ScrollBox1 with its 45 text rows, the line buffer
// ListBox1, the reader of text panel files, and the selection of a row.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/controls.h"
#include "forms/form.h"

namespace tavro::platform {
class Trace;
}

namespace tavro::text {

// The form library's controls and colours the text panel is made of.
using platform::clBlack;
using platform::clNavy;
using platform::clSilver;
using platform::TBevelCut;
using platform::TBorderStyle;
using platform::TMemo;
using platform::TPanel;
using platform::TScrollBox;

// The form's hidden list box: the line buffer of both file readers.
class TListBox {
 public:
  // The longest line the buffer keeps: the files' lines are shorter than 4096
  // characters, and a longer one is cut to this length (the rest of it is dropped).
  static constexpr size_t kMaxLineLength = 4095;

  // Empties the buffer and reads a file into it, one item per line: lines end with CR LF,
  // a lone CR or a lone LF, a last line without an end counts, a NUL ends the text.
  // Throws EFOpenError "Cannot open file <path>" when it cannot be read.
  void LoadFromFile(const std::string& path);
  void Clear();
  size_t Count() const;
  const std::string& Item(size_t i) const;  // throws EListError when out of range
  void DeleteFirst();                       // throws EListError when empty
  // Item i without a copy, valid until the buffer is loaded or cleared again.
  std::string_view Line(size_t i) const;  // throws EListError when out of range

 private:
  struct Span {
    size_t offset, length;
  };
  // The file's bytes and where each line lies in them: reading a file costs no allocation
  // per line, and deleting the first item only moves `first_`, so a load stays linear in
  // the size of the file.
  std::vector<uint8_t> bytes_;
  std::vector<Span> lines_;
  size_t first_ = 0;
  // Items handed out by reference, made on demand.
  mutable std::vector<std::string> items_;
};

// A text panel file as the panel shows it, without a panel: the lines of each shown row
// (rows 0 to RowCount - 1, as the file's bytes, code page 1252), the layout header left out.
struct PanelText {
  std::vector<std::vector<std::string>> rows;
};
// Reads a text panel file by the panel's own rules, through `buffer`. Throws the errors a
// load throws ("Cannot open file %s", "'%s' is not a valid integer value", "List index out
// of bounds").
PanelText ReadPanelText(TListBox& buffer, const std::string& path);

// One of the 45 text rows: the row's panel, the memo lying on it, its selection value.
struct TextRow {
  TPanel* Panel = nullptr;
  TMemo* Memo = nullptr;
  int32_t Value = 0;
};

class TextPanel {
 public:
  static constexpr int kRows = 45;
  // The last row that receives text; later separator lines are ignored.
  static constexpr int kLastTextRow = 43;

  TextPanel(platform::TForm& form, platform::Trace& trace);
  ~TextPanel();
  TextPanel(const TextPanel&) = delete;
  TextPanel& operator=(const TextPanel&) = delete;

  // ScrollBox1.Visible.
  bool Visible() const;
  void SetVisible(bool visible);
  // ScrollBox1.Tag: the selection value, 0 at start-up, written only by SelectTextRow.
  int32_t Tag() const;

  // The folder of the text files (TextDir), set at start-up.
  std::string TextDir;

  // Load Name from TextDir into the rows, show the panel, then: nothing more / row 0 in
  // navy / row 0 in black and every row's look reset. Errors propagate (the panel stays
  // as the load left it, not made visible).
  void ShowText(const std::string& Name);
  void ShowTextNavy(const std::string& Name);
  void ShowTextList(const std::string& Name);

  // Start-up: the font colour of every row memo is set to black.
  void SetAllMemoColorsBlack();

  // Loads the text panel file at FileName (a full path) into the rows and lays them out;
  // leaves the visibility, the row looks and the selection value alone.
  void SetupScroller(const std::string& FileName);
  // Every row whose panel is not raised gets black text and a raised panel.
  void ResetRowLooks();

  // The row memos' handlers: OnClick of all 45, OnEnter of all 45, OnMouseDown of Memo1.
  void Memo1Click(TMemo* Sender);
  void Memo1Enter(TMemo* Sender);
  void Memo1MouseDown(TMemo* Sender, platform::MouseButton Button);
  // The index of the row whose memo is Memo (the last, were there several), or -1.
  int FindTextRow(const TMemo* Memo) const;
  // The selected look for row Index, the focus to ScrollBox1, its Value to the Tag.
  void SelectTextRow(int Index);

  // The keys of a visible panel: Up and Down select the row above or below the selected
  // one (the first row when none of the shown rows is selected) as a click on it does,
  // and scroll it into view; Page Up, Page Down, Home and End scroll. False for any other
  // key, or when the panel is hidden.
  bool KeyDown(int key);
  // The shown row in the selected look (the first, were there several), or -1.
  int SelectedRow() const;
  // Selects row Index as a click on it does and scrolls it into view (the arrows' step).
  void SelectRow(int Index);
  // The file the panel shows (the bare name), "" before the first load that succeeded.
  const std::string& FileName() const { return file_name_; }
  // The lines of shown row k as the panel shows them (UTF-8); none for a hidden row.
  std::vector<std::string> RowLines(int k) const;

  // Told when a panel has been shown (its file loaded, the panel visible) and when the
  // arrows have moved the selection onto a row.
  std::function<void()> OnShown;
  std::function<void(int row)> OnRowMoved;

  const std::array<TextRow, kRows>& TextRows() const { return TextRows_; }
  // LastRow (RowCount - 1) and CellHeight of the panel on display.
  int32_t LastRow() const { return LastRow_; }
  int32_t CellHeight() const { return CellHeight_; }

  TListBox ListBox1;

  // The form's controls: Panel2 to Panel46 are Panel(2) to Panel(46), Memo1 to Memo45
  // are Memo(1) to Memo(45).
  TPanel& Panel(int n) { return panels_.at(static_cast<size_t>(n - 2)); }
  TMemo& Memo(int n) { return memos_.at(static_cast<size_t>(n - 1)); }
  TScrollBox ScrollBox1;

 private:
  // The steps of a load, in the order SetupScroller runs them.
  void PrepareTextRows();
  void ClearTextRows();
  void LayOutTextRows();
  void AppendRowLine(int Row, std::string_view Line);
  void DropEmptyLines(int Row);
  void ShowUsedRows();

  platform::TForm& form_;
  platform::Trace& trace_;
  std::array<TMemo, kRows> memos_;
  std::array<TPanel, kRows> panels_;
  std::array<TextRow, kRows> TextRows_{};
  std::string file_name_;
  int32_t LastRow_ = -1;
  int32_t CellHeight_ = 700;
};

}  // namespace tavro::text
