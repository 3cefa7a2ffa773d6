// The text panel: the scroll box ScrollBox1 with its 45 text rows, the line buffer
// ListBox1, the reader of text panel files, and the selection of a row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/form.h"

namespace tavro::platform {
class Trace;
}

namespace tavro::text {

// The form's hidden list box: the line buffer of both file readers.
class TListBox {
 public:
  // Empties the buffer and reads a file into it, one item per line: lines end with CR LF,
  // a lone CR or a lone LF, a last line without an end counts, a NUL ends the text.
  // Throws EFOpenError "Cannot open file <path>" when it cannot be read.
  void LoadFromFile(const std::string& path);
  void Clear();
  size_t Count() const;
  const std::string& Item(size_t i) const;  // throws EListError when out of range
  void DeleteFirst();                       // throws EListError when empty
  // (the rest as the implementation needs; deleting the first item is O(1))
};

class TextPanel {
 public:
  TextPanel(platform::TForm& form, platform::Trace& trace);
  ~TextPanel();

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

  TListBox ListBox1;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavro::text
