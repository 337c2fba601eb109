#pragma once
// Whether a window is on the screen, and a call as it comes on the screen again. A window is on
// the screen when it and every window it lies in are shown: hiding a pane that holds it, or the
// top-level window, takes it off the screen as hiding the window itself does, though only the
// hidden window hears of its own show or hide.

#include <functional>

class wxWindow;

namespace orv::ui {

// True when the window and every window it lies in are shown (and the toolkit has put it on the
// screen).
bool IsOnScreen(const wxWindow& window);

// Calls `cameOnScreen` each time the window comes on the screen: shown itself, or a window it
// lies in shown again (a pane opened, the top-level window shown). The call comes as the toolkit
// puts the window on the screen; the watch ends with the window.
void CallWhenOnScreen(wxWindow& window, std::function<void()> cameOnScreen);

}  // namespace orv::ui
