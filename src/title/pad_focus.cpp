// The focus by a game controller's direction pad: by the places of the buttons, and by
// rows inside the text panel.
#include "title/form1.h"

namespace tavro::app {

void TForm1::PadDirectionDown(int key) {
  using platform::FocusDirection;
  const FocusDirection direction = key == platform::kKeyPadUp     ? FocusDirection::Up
                                   : key == platform::kKeyPadDown ? FocusDirection::Down
                                   : key == platform::kKeyPadLeft ? FocusDirection::Left
                                                                  : FocusDirection::Right;
  const bool vertical = direction == FocusDirection::Up || direction == FocusDirection::Down;
  if (vertical && hotspots.PanelFocused()) {
    // Up and down pick the rows as the arrow keys do; past the first or the last row the
    // focus leaves the panel.
    const int before = panel.SelectedRow();
    panel.KeyDown(direction == FocusDirection::Up ? platform::kKeyUp : platform::kKeyDown);
    if (panel.SelectedRow() != before) return;
  }
  // Left and right leave the panel for the stops on that side of its middle: the list's
  // buttons lie below it, within its width.
  hotspots.MoveFocusToward(direction, !vertical && hotspots.PanelFocused());
}

}  // namespace tavro::app
