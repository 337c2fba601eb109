#include "platform/ui/BackgroundDrag.h"

#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <memory>

namespace orv::ui {

namespace {

// How often a dragged window looks where the pointer is.
constexpr int kFollowMs = 15;

}  // namespace

void EnableBackgroundDrag(wxTopLevelWindow* window) {
  if (!window) return;
  struct Drag {
    bool on = false;
    wxPoint pointerAtPress;
    wxPoint windowAtPress;
    wxTimer follow;
  };
  auto drag = std::make_shared<Drag>();
  auto end = [window, drag] {
    if (!drag->on) return;
    drag->on = false;
    drag->follow.Stop();
    if (window->HasCapture()) window->ReleaseMouse();
  };
  // The window goes where the pointer's way since the press takes it. The toolkit hands the
  // program a moving pointer's place only now and then (a drag's last motion may wait for the
  // next event), so the window also looks for the pointer itself while the button is down.
  auto follow = [window, drag] {
    // The drag ends with the button's release as the window receives it (the pointer state may
    // show the button up before that).
    if (!drag->on || !wxGetMouseState().LeftIsDown()) return;
    const wxPoint to = drag->windowAtPress + (wxGetMousePosition() - drag->pointerAtPress);
    if (to != window->GetPosition()) window->Move(to);
  };
  drag->follow.Bind(wxEVT_TIMER, [follow](wxTimerEvent&) { follow(); });
  window->Bind(wxEVT_LEFT_DOWN, [window, drag](wxMouseEvent& event) {
    // A press on a control is the control's: only the window's own background drags.
    if (event.GetEventObject() != window) {
      event.Skip();
      return;
    }
    drag->on = true;
    drag->pointerAtPress = window->ClientToScreen(event.GetPosition());
    drag->windowAtPress = window->GetPosition();
    if (!window->HasCapture()) window->CaptureMouse();
    drag->follow.Start(kFollowMs);
  });
  window->Bind(wxEVT_MOTION, [drag, follow](wxMouseEvent& event) {
    if (!drag->on) {
      event.Skip();
      return;
    }
    follow();
  });
  window->Bind(wxEVT_LEFT_UP, [end](wxMouseEvent& event) {
    event.Skip();
    end();
  });
  window->Bind(wxEVT_MOUSE_CAPTURE_LOST, [drag](wxMouseCaptureLostEvent&) {
    drag->on = false;
    drag->follow.Stop();
  });
  window->Bind(wxEVT_DESTROY, [window, drag](wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() == window) {
      drag->on = false;
      drag->follow.Stop();
    }
  });
}

}  // namespace orv::ui
