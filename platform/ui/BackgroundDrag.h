#pragma once
// Dragging a top-level window by its background, as by its caption: a left press on the window
// itself (not on one of its controls) hands the move to the window manager, which then moves
// the window with the pointer until the button is released, exactly as a press on the caption
// does.

class wxTopLevelWindow;

namespace orv::ui {

// Binds the window's left press on its background to a window-manager move. Without a toolkit
// that offers one the press does nothing more than before.
void EnableBackgroundDrag(wxTopLevelWindow* window);

}  // namespace orv::ui
