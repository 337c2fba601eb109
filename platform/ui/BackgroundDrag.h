#pragma once
// Dragging a top-level window by its background, as by its caption: a left press on the window
// itself (not on one of its controls) and a move of the pointer move the window with it.

class wxTopLevelWindow;

namespace orv::ui {

// The window follows the pointer from a left press on its background until the release, by the
// pointer's way on the screen since the press (the window's place then plus that way).
void EnableBackgroundDrag(wxTopLevelWindow* window);

}  // namespace orv::ui
