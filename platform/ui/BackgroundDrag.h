#pragma once
// Dragging a top-level window by its background, as by its caption: a left press on the window
// itself (not on one of its controls) and a move of the pointer beyond the drag distance hand
// the move to the window manager, which then moves the window with the pointer until the button
// is released, exactly as a drag on the caption does.

class wxTopLevelWindow;

namespace orv::ui {

// Binds a left-button drag on the window's background to a window-manager move. Without a
// toolkit that offers one the drag does nothing.
void EnableBackgroundDrag(wxTopLevelWindow* window);

}  // namespace orv::ui
