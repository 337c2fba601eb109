#include "platform/ui/BackgroundDrag.h"

#include <dlfcn.h>
#include <wx/event.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace orv::ui {

namespace {

// The toolkit's own "move this window with the pointer" request, the one its client-side
// captions use: the window manager takes the pointer from then on and ends the move at the
// release, so the toolkit keeps no grab and no button state of its own behind. The build has no
// GTK headers; the toolkit is loaded in the process, so the function is looked up there.
using BeginMoveDrag = void (*)(void* gtkWindow, int button, int rootX, int rootY,
                               uint32_t timestamp);

BeginMoveDrag MoveDragCall() {
  static const BeginMoveDrag call =
      reinterpret_cast<BeginMoveDrag>(dlsym(RTLD_DEFAULT, "gtk_window_begin_move_drag"));
  return call;
}

// A press on the background waiting for the pointer to move far enough to be a drag.
struct PendingDrag {
  bool armed = false;
  wxPoint pressed;  // screen place of the press
};

}  // namespace

void EnableBackgroundDrag(wxTopLevelWindow* window) {
  if (!window) return;
  auto pending = std::make_shared<PendingDrag>();
  // A press soon after a click comes as a double click: it starts a drag the same way.
  auto press = [window, pending](wxMouseEvent& event) {
    event.Skip();
    // Presses on the window's controls are theirs; only the background moves the window.
    pending->armed = event.GetEventObject() == window && !window->IsMaximized();
    pending->pressed = window->ClientToScreen(event.GetPosition());
  };
  window->Bind(wxEVT_LEFT_DOWN, press);
  window->Bind(wxEVT_LEFT_DCLICK, press);
  window->Bind(wxEVT_LEFT_UP, [pending](wxMouseEvent& event) {
    pending->armed = false;
    event.Skip();
  });
  // The move is handed over only once the pointer has gone the toolkit's drag distance with
  // the button held, as a caption does: a plain click on the background moves nothing, and the
  // window manager is never asked to move with a button already let go.
  window->Bind(wxEVT_MOTION, [window, pending](wxMouseEvent& event) {
    event.Skip();
    if (!pending->armed) return;
    if (!event.LeftIsDown()) {
      pending->armed = false;
      return;
    }
    const wxPoint at = window->ClientToScreen(event.GetPosition());
    const int dx = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_X, window));
    const int dy = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_Y, window));
    if (std::abs(at.x - pending->pressed.x) < dx && std::abs(at.y - pending->pressed.y) < dy)
      return;
    pending->armed = false;
    const BeginMoveDrag begin = MoveDragCall();
    void* handle = static_cast<void*>(window->GetHandle());
    if (!begin || !handle) return;
    // From the pressed point: the window keeps that point under the pointer.
    begin(handle, 1, pending->pressed.x, pending->pressed.y,
          static_cast<uint32_t>(event.GetTimestamp()));
  });
}

}  // namespace orv::ui
